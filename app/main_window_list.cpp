// The item list of the main window: its paint box, scroll bar and popup
// menu, selection and check toggles, and the list commands (Clear, Delete,
// Select All, Deselect All).
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "core/dvd_title_loader.h"
#include "core/number_format.h"
#include "app/item_list_view.h"
#include "app/main_window.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"
#include "widgets/skin.h"

namespace tess {

// Builds the list from two separate widgets: a paint box that shows a ready-made picture of the
// rows, and a scroll area of which just the bar is used. They meet in PaintBox1Paint, which reads
// the bar's value and renders the rows at that offset. LOGO_panel must exist before this runs.
void TForm1::BuildItemList() {
  auto* box = new TPaintBox(this);
  box->setGeometry(315, 100, kListWidth, kListHeight);
  box->Picture = &ListBack;
  box->OnMouseDown = [this](Qt::MouseButton b, int x, int y) { PaintBox1MouseDown(b, x, y); };
  box->OnMouseUp = [this](Qt::MouseButton b, int x, int y) { PaintBox1MouseUp(b, x, y); };
  box->OnMouseMove = [this](int x, int y) { PaintBox1MouseMove(x, y); };
  box->OnDblClick = [this] { PaintBox1DblClick(); };
  PaintBox1 = box;

  ScrollBox1 = new QScrollArea(this);
  const int bar = ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The scroll area is only as wide as its bar and lies over the right edge of the paint box, so
  // it covers no more of the rows than that strip.
  ScrollBox1->setGeometry(315 + kListWidth - bar, 100, bar, 275);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ScrollBox1->setFocusPolicy(Qt::StrongFocus);
  Panel_temp = new QWidget;
  // This empty panel is never looked at; its height gives the bar its range. With the viewport 275
  // high, a panel of 600 lets the bar run from 0 to 325.
  Panel_temp->setFixedSize(1, kListHeight);
  ScrollBox1->setWidget(Panel_temp);
  ScrollBox1->verticalScrollBar()->setTracking(true);
  ScrollBox1->verticalScrollBar()->setSingleStep(30);
  ScrollBox1->hide();
  connect(ScrollBox1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PaintBox1Paint(); });
  FocusTarget = ScrollBox1;

  // The wheel over the list or its bar scrolls the list only; over the
  // rest of the window it scrolls the list and goes on as usual.
  auto* hook = new EventHook(this, [this](QObject* watched, QEvent* e) {
    if (e->type() != QEvent::Wheel) return false;
    ListWheel(static_cast<QWheelEvent*>(e)->angleDelta().y());
    // True consumes the event at the list or its bar, so it does not also travel up to the window
    // and scroll a second time.
    return watched != this;
  });
  for (QObject* o : std::initializer_list<QObject*>{this, PaintBox1, ScrollBox1->viewport(),
                                                    ScrollBox1->verticalScrollBar()})
    o->installEventFilter(hook);

  PopupMenu_list = new QMenu(this);
  Edit2 = PopupMenu_list->addAction(QStringLiteral("Edit"));
  Delete1 = PopupMenu_list->addAction(QStringLiteral("Delete"));
  SelectAll1 = PopupMenu_list->addAction(QStringLiteral("Select All"));
  ClearAllSelect1 = PopupMenu_list->addAction(QStringLiteral("Deselect All"));
  Clear1 = PopupMenu_list->addAction(QStringLiteral("Clear"));
  auto onAction = [this](QAction* a, void (TForm1::*handler)()) {
    // The member pointer is copied into the outer lambda because the local handler is gone when
    // the action fires.
    connect(a, &QAction::triggered, this, [this, handler] { RunAction([&] { (this->*handler)(); }); });
  };
  onAction(Edit2, &TForm1::Edit2Click);
  onAction(Delete1, &TForm1::Delete1Click);
  onAction(SelectAll1, &TForm1::SelectAll1Click);
  onAction(ClearAllSelect1, &TForm1::ClearAllSelect1Click);
  onAction(Clear1, &TForm1::Clear1Click);

  ADD_video = MakePictureButton(this, "btn_add_video.png", 150, 31);
  ADD_video->setToolTip(QStringLiteral("Add video or audio files"));
  Clear_button = MakePictureButton(this, "btn_clear.png", 270, 31);
  Clear_button->setToolTip(QStringLiteral("Clear the list"));
  connect(ADD_video, &TVornButton::clicked, this, [this] { RunAction([this] { ADD_videoClick(); }); });
  connect(Clear_button, &TVornButton::clicked, this, [this] { RunAction([this] { Clear_buttonClick(); }); });
  // Has to follow the addAction calls, since EnableListCommands uses the five actions without a
  // null test.
  EnableListCommands(false);
  ConversionHooks.RepaintList = [this] { PaintBox1Paint(); };

  // The list lies under the empty-list picture, which covers it until a load.
  LOGO_panel->raise();
  PaintBox1Paint();
}

// A running conversion is recognised by the cancel button being shown. isHidden reports the
// button's own state, so the answer stays right while the main window itself is not visible.
bool TForm1::ListConverting() const {
  return cancel_Button && !cancel_Button->isHidden();
}

int TForm1::ListScrollPos() const {
  return ScrollBox1 ? ScrollBox1->verticalScrollBar()->value() : 0;
}

// The two buttons may still be missing and are tested; the menu actions must exist.
void TForm1::EnableListCommands(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{Clear_button, Edit_button})
    if (w) w->setEnabled(on);
  for (QAction* a : {Edit2, Delete1, SelectAll1, ClearAllSelect1, Clear1}) a->setEnabled(on);
}

// Fits the bar to the number of items, then renders the rows anew. Call it after a change to the
// items, their check marks or the current row, because the paint box shows a stored picture and
// not the live list.
void TForm1::PaintBox1Paint() {
  if (!PaintBox1) return;
  const int n = static_cast<int>(State.ItemList.size());
  // A list that exactly fills the box already gets the bar.
  if (n * kListRowHeight >= kListHeight) {
    Panel_temp->setFixedHeight(n * kListRowHeight);
    ScrollBox1->show();
    ScrollBox1->raise();
  } else {
    Panel_temp->setFixedHeight(kListHeight);
    ScrollBox1->hide();
  }
  // Comes after the height change: a shorter panel lowers the bar's maximum and can pull its value
  // back, and the rows must be drawn at the position that results.
  ListBack = RenderItemList(State, ListScrollPos());
  PaintBox1->update();
}

void TForm1::PaintBox1MouseMove(int x, int y) {
  // Turns the window position into one in the whole list: y = 40 with the bar at 90 is 130. Below
  // the last row the cursor and listHand_ stay as they are.
  const int v = y + ListScrollPos();
  if (v > static_cast<int>(State.ItemList.size()) * kListRowHeight) return;
  listHand_ = InCheckArea(x, v);
  PaintBox1->setCursor(listHand_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Makes the pressed row current and points the preview at it. Check marks are left to the release.
// During a conversion the list still takes the focus, but the selection cannot move.
void TForm1::PaintBox1MouseDown(Qt::MouseButton, int x, int y) {
  FocusList();
  if (ListConverting()) return;
  listPress_ = QPoint(x, y);
  PaintBox1MouseMove(x, y);  // the press point decides, wherever the pointer was last
  const int r = (y + ListScrollPos()) / kListRowHeight;
  // The sign is tested apart from the row, because integer division rounds toward zero: a position
  // of -1 would give row 0 and pass as the first item.
  if (y + ListScrollPos() < 0 || r >= static_cast<int>(State.ItemList.size())) return;
  State.CurrentItem = r;
  const TDVDItem& it = *State.ItemList[static_cast<size_t>(r)];
  if (State.DvdMode) {
    State.PreviewUrl = DvdOpenUrl(State.DvdSourcePath, it.OpenParams, it.OpenParams.FromChapter);
    // Seconds become the microseconds the preview counts in, so 12.5 gives 12500000; when rounding
    // yields no value the duration is 0.
    State.CurrentDuration = RoundHalfEven(it.TitleInfo.Duration * 1000000.0).value_or(0);
  } else {
    State.PreviewUrl = it.InputName;
    State.CurrentDuration = it.Duration;
  }
  // Called once the address and duration are set, because the hook shows the new duration.
  if (ListHooks.PreviewSelected) ListHooks.PreviewSelected();
  if (ListHooks.StopPlay) ListHooks.StopPlay();
  PaintBox1Paint();
  if (ListHooks.FillTrackCombos) ListHooks.FillTrackCombos();
}

// Toggles the check mark when press and release belong to the same row: pressing on row 2 and
// letting go on row 3 changes nothing. The button matters only for the popup menu, which opens
// over empty space too.
void TForm1::PaintBox1MouseUp(Qt::MouseButton button, int x, int y) {
  if (ListConverting()) return;
  const int n = static_cast<int>(State.ItemList.size());
  const int v = y + ListScrollPos();
  // The release point must lie in the current row's own check area.
  if (State.CurrentItem >= 0 && State.CurrentItem < n && InCheckArea(x, v) &&
      v / kListRowHeight == State.CurrentItem) {
    TDVDItem& it = *State.ItemList[static_cast<size_t>(State.CurrentItem)];
    it.Checked = !it.Checked;
    PaintBox1Paint();
    if (RUN_Button) RUN_Button->setEnabled(true);
  }
  if (button == Qt::RightButton) PopupMenu_list->popup(ScreenPointNow(PaintBox1, QPoint(x, y)));
}

// Toggles the row wherever in it the double click falls, not just in the check area. The event
// brings no position, so the last press supplies it.
void TForm1::PaintBox1DblClick() {
  if (ListConverting()) return;
  // The second click's press, which made the row under it current.
  const QPoint at = listPress_;
  const int r = (at.y() + ListScrollPos()) / kListRowHeight;
  if (at.y() + ListScrollPos() >= 0 && r < static_cast<int>(State.ItemList.size())) {
    TDVDItem& it = *State.ItemList[static_cast<size_t>(r)];
    it.Checked = !it.Checked;
  }
  PaintBox1Paint();
}

void TForm1::ListWheel(int angleDelta) {
  // Whole notches scroll one step however far they turn; touchpads send
  // small deltas, which add up to a notch first.
  if (angleDelta >= 120 || angleDelta <= -120) {
    wheelRest_ = 0;
  } else {
    // Three deltas of 40 add up to 120 and scroll one step; 40 followed by -40 cancels out. A
    // single delta of 240 takes the branch above and also scrolls one step.
    wheelRest_ += angleDelta;
    if (wheelRest_ > -120 && wheelRest_ < 120) return;
    angleDelta = wheelRest_;
    wheelRest_ = 0;
  }
  QScrollBar* bar = ScrollBox1->verticalScrollBar();
  // A positive delta, the wheel turned away from the user, moves towards the top. QScrollBar keeps
  // the value inside its range, so the ends need no test.
  bar->setValue(bar->value() + (angleDelta > 0 ? -30 : 30));
  PaintBox1Paint();
}

// The window's state for an empty list, shared by Clear, Delete and the add-video button. It
// neither empties the list nor repaints it; callers do both.
void TForm1::ListBecameEmpty() {
  LOGO_panel->show();
  LOGO_panel->raise();
  EnableListCommands(false);
  if (RUN_Button) RUN_Button->setEnabled(false);
  if (ListHooks.EnableSettingsPanel) ListHooks.EnableSettingsPanel(false);
}

// Playback is stopped before the items go. State.CurrentItem keeps its old value, which is why
// other methods compare it with the list's size before using it.
void TForm1::Clear_buttonClick() {
  if (ListHooks.StopPlay) ListHooks.StopPlay();
  State.ItemList.clear();
  ListBecameEmpty();
  PaintBox1Paint();
}

void TForm1::Clear1Click() { Clear_buttonClick(); }

// Removes the current row, whether checked or not; other checked rows stay.
void TForm1::Delete1Click() {
  if (ListHooks.StopPlay) ListHooks.StopPlay();
  const int n = static_cast<int>(State.ItemList.size());
  if (State.CurrentItem < 0 || State.CurrentItem >= n) return;
  State.ItemList.erase(State.ItemList.begin() + State.CurrentItem);
  // n is the count before the removal. With 5 items, deleting row 4 moves the selection to 3,
  // while deleting row 1 keeps 1, which is now the item that followed.
  if (State.CurrentItem > n - 2) State.CurrentItem = n - 2;  // -1 when now empty
  if (State.ItemList.empty()) ListBecameEmpty();
  PaintBox1Paint();
}

// Sets the check marks only; the current row and the preview do not change.
void TForm1::SelectAll1Click() {
  for (auto& it : State.ItemList) it->Checked = true;
  PaintBox1Paint();
}

void TForm1::ClearAllSelect1Click() {
  for (auto& it : State.ItemList) it->Checked = false;
  PaintBox1Paint();
}

void TForm1::Edit2Click() { Edit_buttonClick(); }

}  // namespace tess
