// The after-conversion action: the button and menu that choose it, the
// action step at the end of a run and the close timer.
#include <QActionGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <array>

#include "core/after_action.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/option_window.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"

namespace tess {

namespace {

// The menu's items by list entry.
std::array<QAction*, kAfterActionCount> Items(const TForm1& f) {
  // The position in this array is the list entry, so the order must match the AfterAction values,
  // the captions and the tables in BuildAfterAction. The pointers are null until BuildAfterAction
  // has run, which is why the callers test each one.
  return {f.NoAction1, f.Exit1, f.OpenDestinationFolder1, f.ExitandOpenDestinaltionFolder1, f.RestartComputer1,
          f.ShutDown1};
}

// Lets the action code in core act on the window. Its users make one on the stack for a single
// call, so anything that may run later must not keep a pointer to it.
class WindowAfterActionTarget : public AfterActionTarget {
 public:
  explicit WindowAfterActionTarget(TForm1& form) : f(form) {}
  std::string OutputFolder() override { return f.OutputFolder().toStdString(); }
  // A folder with the output's name does not count as the file.
  bool FileExists(const std::string& file) override { return QFileInfo(QString::fromStdString(file)).isFile(); }
  // A desktop that cannot show the folder is not reported.
  void ShowFileSelected(const std::string& file) override {
    if (f.Services.ShowFileSelected) f.Services.ShowFileSelected(QString::fromStdString(file));
  }
  void OpenFolder(const std::string& folder) override {
    if (f.Services.OpenPath) f.Services.OpenPath(QString::fromStdString(folder));
  }
  // Closing is left to the timer because this is reached from inside the conversion control at the
  // end of a run. The window closes about a second later from the event loop, once those calls
  // have returned.
  void StartCloseTimer() override { f.Timer_close->start(); }
  void ShutdownOrRestart(bool restart) override {
    if (!f.Services.ShutdownOrRestart) return;
    // The answer may come after this target, and even the window, is gone. The callback therefore
    // captures copies: a QPointer that turns null with the window, and the flag.
    QPointer<TForm1> form(&f);
    f.Services.ShutdownOrRestart(restart, [form, restart](const QString& refusal) {
      // The program goes on running; the user learns why the computer did not.
      if (!form || refusal.isEmpty()) return;
      const QString text = (restart ? QStringLiteral("Unable to restart the computer: %1")
                                    : QStringLiteral("Unable to shut down the computer: %1"))
                               .arg(refusal);
      if (form->Services.ShowMessage) form->Services.ShowMessage(text);
    });
  }

 private:
  TForm1& f;
};

}  // namespace

void TForm1::BuildAfterAction() {
  VornButton3 = MakePictureButton(this, "btn_after_action.png", 649, 439);
  VornButton3->setToolTip(QStringLiteral("After conversion"));

  PopupMenu_done = new QMenu(this);
  // Checking one item clears the one checked before it.
  auto* group = new QActionGroup(PopupMenu_done);
  group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  // Index i ties together the member, the handler and the caption, so a new action needs its place
  // in both tables, in kAfterActionCaptions and in Items.
  QAction** items[kAfterActionCount] = {&NoAction1, &Exit1, &OpenDestinationFolder1,
                                        &ExitandOpenDestinaltionFolder1, &RestartComputer1, &ShutDown1};
  void (TForm1::*handlers[kAfterActionCount])() = {
      &TForm1::NoAction1Click,        &TForm1::Exit1Click,
      &TForm1::OpenDestinationFolder1Click, &TForm1::ExitandOpenDestinaltionFolder1Click,
      &TForm1::RestartComputer1Click, &TForm1::ShutDown1Click};
  for (int i = 0; i < kAfterActionCount; ++i) {
    QAction* a = PopupMenu_done->addAction(QString::fromLatin1(kAfterActionCaptions[i]));
    a->setCheckable(true);
    a->setChecked(i == kAfterActionStartEntry);
    group->addAction(a);
    *items[i] = a;
    // Copied for the lambda, since the table is local and gone by the time an item is clicked.
    const auto handler = handlers[i];
    // triggered comes from the user's choice, not from setChecked. CheckAfterActionItem can
    // therefore move the mark without running a handler and setting the entry again.
    connect(a, &QAction::triggered, this, [this, handler] { RunAction([&] { (this->*handler)(); }); });
  }

  Timer_close = new QTimer(this);
  Timer_close->setInterval(1000);
  connect(Timer_close, &QTimer::timeout, this, [this] { Timer_closeTimer(); });

  connect(VornButton3, &TVornButton::clicked, this, [this] { RunAction([this] { VornButton3Click(); }); });
  // A finished run reaches RunAfterConversionAction through this hook; while it is unset,
  // ConversionParts skips the action step.
  ConversionHooks.AfterConversion = [this] { RunAfterConversionAction(); };
}

// Opens the menu at about the middle of the 73 x 25 button. popup returns at once, and the choice
// arrives later through triggered.
void TForm1::VornButton3Click() { PopupMenu_done->popup(ScreenPointNow(VornButton3, QPoint(36, 12))); }

void TForm1::NoAction1Click() { SetAfterActionEntry(static_cast<int>(AfterAction::NoAction)); }
void TForm1::Exit1Click() { SetAfterActionEntry(static_cast<int>(AfterAction::Exit)); }
void TForm1::OpenDestinationFolder1Click() { SetAfterActionEntry(static_cast<int>(AfterAction::OpenDestinationFolder)); }
void TForm1::ExitandOpenDestinaltionFolder1Click() {
  SetAfterActionEntry(static_cast<int>(AfterAction::ExitAndOpenDestinationFolder));
}
void TForm1::RestartComputer1Click() { SetAfterActionEntry(static_cast<int>(AfterAction::RestartComputer)); }
void TForm1::ShutDown1Click() { SetAfterActionEntry(static_cast<int>(AfterAction::ShutDown)); }

void TForm1::SetAfterActionEntry(int entry) {
  // The choice lives in the options window's list; its change handler
  // moves the check mark. Without that window the menu keeps the choice.
  if (Form_option && Form_option->ComboBox1) Form_option->ComboBox1->setCurrentIndex(entry);
  // A click never checks an item of its own accord: the mark follows the
  // list, also when the list did not change.
  CheckAfterActionItem(Form_option && Form_option->ComboBox1 ? AfterActionEntry() : entry);
}

// The options list wins over the menu's marks. The result is -1 when the list has no current entry
// or, without the list, when no item is checked.
int TForm1::AfterActionEntry() const {
  if (Form_option && Form_option->ComboBox1) return Form_option->ComboBox1->currentIndex();
  const auto items = Items(*this);
  for (int i = 0; i < kAfterActionCount; ++i)
    if (items[i] && items[i]->isChecked()) return i;
  return -1;
}

// Entry 2 checks OpenDestinationFolder1 and clears the other five; -1 clears them all.
void TForm1::CheckAfterActionItem(int entry) {
  const auto items = Items(*this);
  for (int i = 0; i < kAfterActionCount; ++i)
    if (items[i]) items[i]->setChecked(i == entry);
}

// The entry is read when the run ends, so a choice changed since its start counts.
void TForm1::RunAfterConversionAction() {
  WindowAfterActionTarget target(*this);
  RunAfterAction(AfterActionEntry(), State.LastOutputFile, target);
}

void TForm1::OpenDestinationFolder() {
  WindowAfterActionTarget target(*this);
  OpenDestination(State.LastOutputFile, target);
}

void TForm1::Timer_closeTimer() {
  // The timer repeats, so it is stopped first: a further tick during a slow close would call
  // close() again.
  Timer_close->stop();
  close();
}

}  // namespace tess
