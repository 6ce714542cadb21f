// The settings panel below the item list: the window side of
// core/settings_panel.h.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <vector>

#include "app/main_window.h"
#include "widgets/vorn_button.h"

namespace tess {
namespace {

// The lists stand where the design puts them; the labels and widths are
// ours. Each label ends just before its list, each list ends a gap before
// whatever follows it in its row, and check boxes are centred on the row, so
// that nothing runs into a neighbour whatever the font's widths.
constexpr int kRowHeight = 20;        // a list's height; labels and boxes centre on it
constexpr int kLabelGap = 4;          // a label to its list
constexpr int kNeighbourGap = 7;      // a list to the next label or box of its row
constexpr int kMaxListWidth = 120;    // room for "2 Channels Stereo"
constexpr int kPanelRight = 858;      // inside the panel picture's right edge

// The list starts disabled and at full width; LayOutRow narrows it later. The label has no place
// of its own until then, and the buddy link is the one way LabelOf finds it again. A null label
// makes a list without one, for which LabelOf returns null.
QComboBox* MakeList(QWidget* parent, const char* label, int x, int y) {
  auto* box = new QComboBox(parent);
  box->setGeometry(x, y, kMaxListWidth, kRowHeight);
  box->setEnabled(false);
  if (label) {
    auto* l = new QLabel(QString::fromUtf8(label), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(box);
  }
  return box;
}

// The label of a control: the one whose buddy it is.
QLabel* LabelOf(QWidget* control) {
  for (QLabel* l : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (l->buddy() == control) return l;
  return nullptr;
}

// A check box at the design's point, as high as to centre it on its row.
void PlaceBox(QCheckBox* box, int x, int y, int rowTop) {
  // Applies the style first, since the size hint depends on it.
  box->ensurePolished();
  // The height is twice the distance from y to the row's middle. For y = 541 in the row at 538
  // that is 2 * (548 - 541) = 14, so the box spans 541 to 555 around 548. y has to lie above the
  // middle.
  box->setGeometry(x, y, box->sizeHint().width(), 2 * (rowTop + kRowHeight / 2 - y));
}

// Where a check box's own text would begin: a separate label there reads
// as the box's text.
int TextLeft(QCheckBox* box) {
  QStyleOptionButton opt;
  opt.initFrom(box);
  opt.text = QStringLiteral("x");
  return box->x() + box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).left();
}

// Lays out one row, given left to right: labels before their lists, lists
// up to the next neighbour (or the panel's edge), at most kMaxListWidth.
void LayOutRow(const std::vector<QWidget*>& row, int rowTop) {
  // The left edge of a neighbour with its label counted in, so that a list stops before the next
  // label and not before the next list.
  auto leftOf = [](QWidget* w) {
    QLabel* l = qobject_cast<QComboBox*>(w) ? LabelOf(w) : nullptr;
    return l ? l->x() : w->x();
  };
  // All labels are placed before any list is sized, because the second loop reads the x of the
  // next label, which is known only after this one.
  for (QWidget* w : row) {
    if (!qobject_cast<QComboBox*>(w)) continue;
    if (QLabel* l = LabelOf(w)) {
      l->ensurePolished();
      const int width = l->sizeHint().width();
      l->setGeometry(w->x() - kLabelGap - width, rowTop, width, kRowHeight);
    }
  }
  for (size_t i = 0; i < row.size(); ++i) {
    auto* box = qobject_cast<QComboBox*>(row[i]);
    if (!box) continue;
    // If the next label starts at 210, a list at 112 gets 210 - 7 - 112 = 91 pixels. The last list
    // at 782 runs to the panel's edge: 858 - 7 - 782 = 69. A list with more room than 120 stays at
    // 120.
    const int next = i + 1 < row.size() ? leftOf(row[i + 1]) : kPanelRight;
    box->resize(std::min(kMaxListWidth, next - kNeighbourGap - box->x()), kRowHeight);
  }
}

// Clearing, adding and selecting can each change the current text and so emit currentTextChanged.
// Call it before the signals are connected or inside an InternalChangeScope, or a half-filled
// panel is applied to the items.
void SetEntries(QComboBox* box, const std::vector<std::string>& entries, int selected) {
  box->clear();
  for (const std::string& e : entries) box->addItem(QString::fromStdString(e));
  box->setCurrentIndex(selected);
}

void SetList(QComboBox* box, const PanelList& list) { SetEntries(box, list.Entries, list.Selected); }

std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }

// Sets InternalChange around a fill and restores what it was.
struct InternalChangeScope {
  // The old value is saved rather than assumed false, so a scope opened inside another leaves the
  // flag set until the outer one ends.
  explicit InternalChangeScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~InternalChangeScope() { flag_ = saved_; }
  bool& flag_;
  bool saved_;
};

}  // namespace

// The order matters: lists with fixed entries are filled before the signals are connected, so that
// this does not count as a user's change, and check boxes are placed before LayOutRow, which
// measures the lists against them.
void TForm1::BuildSettingsPanel() {
  Video_size1 = MakeList(this, "Resolution:", 112, 538);
  Video_Encoder = MakeList(this, "Encoder:", 264, 538);
  video_quality1 = MakeList(this, "Bit Rate:", 416, 538);
  VBR_CHECK = new QCheckBox(QStringLiteral("VBR"), this);
  QFont underlined = VBR_CHECK->font();
  underlined.setUnderline(true);
  VBR_CHECK->setFont(underlined);
  VBR_CHECK->setEnabled(false);
  // Comes after the underlined font is set, as the width is taken from the size hint. Its x of 503
  // then limits the bit-rate list at 416 to 80 pixels.
  PlaceBox(VBR_CHECK, 503, 541, 538);
  Video_FrameRate = MakeList(this, "Frame Rate:", 619, 538);
  AspectRatio = MakeList(this, "Aspect Ratio:", 782, 538);
  SetEntries(AspectRatio, kAspectEntries, 0);
  LayOutRow({Video_size1, Video_Encoder, video_quality1, VBR_CHECK, Video_FrameRate, AspectRatio}, 538);
  // Shown over the video bit-rate list while VBR is checked, so as wide.
  Vbr_value = MakeList(this, nullptr, 416, 514);
  // Copies the width LayOutRow has just given the bit-rate list, so it cannot move above that
  // call.
  Vbr_value->resize(video_quality1->size());
  SetEntries(Vbr_value, kVbrEntries, 0);
  Vbr_value->hide();

  Channels = MakeList(this, "Channels:", 111, 589);
  Audio_Encoder = MakeList(this, "Encoder:", 290, 589);
  audio_quality1 = MakeList(this, "Bit Rate:", 439, 589);
  Audio_SampleRate = MakeList(this, "Sample Rate:", 586, 589);
  Audio_Volume = MakeList(this, "Volume:", 708, 589);
  SetEntries(Audio_Volume, kVolumeEntries, 0);
  LayOutRow({Channels, Audio_Encoder, audio_quality1, Audio_SampleRate, Audio_Volume}, 589);

  Norm = MakeList(this, "Norm:", 110, 638);
  SetEntries(Norm, kNormEntries, 0);
  Subtitle_item = MakeList(this, "Subtitle:", 282, 638);
  audiochannels_item = MakeList(this, "Language:", 456, 638);
  Deinterlace_check = new QCheckBox(this);
  PlaceBox(Deinterlace_check, 587, 640, 638);
  // A label of its own instead of the box's text, set at the point where that text would begin;
  // the box therefore has to be placed first.
  Label20 = new QLabel(QStringLiteral("Deinterlace"), this);
  Label20->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Greyed with its box: it stands for the box's text.
  Label20->setStyleSheet(QStringLiteral("QLabel:disabled { color: #9aa1ad; }"));
  Label20->ensurePolished();
  Label20->setGeometry(TextLeft(Deinterlace_check), 638, Label20->sizeHint().width(), kRowHeight);
  Join_check = new QCheckBox(QStringLiteral("Merge into one file"), this);
  PlaceBox(Join_check, 691, 640, 638);
  LayOutRow({Norm, Subtitle_item, audiochannels_item, Deinterlace_check, Join_check}, 638);
  // MakeList disables the lists itself; these are made without it and need it done here.
  for (QWidget* w : std::initializer_list<QWidget*>{Deinterlace_check, Label20, Join_check}) w->setEnabled(false);

  // One handler serves all eleven lists, as it reads the whole panel whichever of them changed.
  // This signal also fires when the program changes the text, which is why the handler tests
  // InternalChange.
  for (QComboBox* box : {Video_size1, video_quality1, Video_FrameRate, Norm, AspectRatio, Video_Encoder, Channels,
                         Audio_Encoder, Audio_Volume, Audio_SampleRate, audio_quality1})
    connect(box, &QComboBox::currentTextChanged, this, [this] { RunAction([this] { Video_size1Change(); }); });
  // clicked is sent for the user's clicks and not for setChecked, so FillTrackCombos can set
  // Deinterlace_check without running its handler. activated, used for the two track lists,
  // likewise ignores changes made by code.
  connect(VBR_CHECK, &QCheckBox::clicked, this, [this] { RunAction([this] { VBR_CHECKClick(); }); });
  connect(Join_check, &QCheckBox::clicked, this, [this] { RunAction([this] { Join_checkClick(); }); });
  connect(Deinterlace_check, &QCheckBox::clicked, this, [this] { RunAction([this] { Deinterlace_checkClick(); }); });
  connect(Subtitle_item, qOverload<int>(&QComboBox::activated), this,
          [this] { RunAction([this] { Subtitle_itemChange(); }); });
  connect(audiochannels_item, qOverload<int>(&QComboBox::activated), this,
          [this] { RunAction([this] { audiochannels_itemChange(); }); });

  // These hooks hold this window's pointer, so they must not be called after it is gone.
  ListHooks.FillSettingsPanel = [this] { FillSettingsPanel(); };
  ListHooks.FillTrackCombos = [this] { FillTrackCombos(); };
  ListHooks.EnableSettingsPanel = [this](bool on) { EnableSettingsPanel(on); };
}

// Shows the settings of the first item, not the selected one, against the current profile. With no
// items or no valid profile the lists keep what they had. AspectRatio and Audio_Volume are not
// refilled, since their entries are fixed.
void TForm1::FillSettingsPanel() {
  if (State.ItemList.empty() || !Catalogue.Valid(Catalogue.CurrentProfile)) return;
  // Without this the first SetList would run Video_size1Change, which would apply new and old
  // texts mixed together to the items.
  InternalChangeScope scope(State.InternalChange);
  TDVDItem& item = *State.ItemList.front();
  const SettingsPanelFill f =
      FillSettingsPanelLists(Catalogue.Profiles[static_cast<size_t>(Catalogue.CurrentProfile)], item);
  SetList(Video_size1, f.Resolution);
  SetList(video_quality1, f.VideoBitrate);
  SetList(Video_FrameRate, f.FrameRate);
  SetList(Video_Encoder, f.VideoEncoder);
  SetList(audio_quality1, f.AudioBitrate);
  SetList(Audio_SampleRate, f.SampleRate);
  SetList(Channels, f.Channels);
  SetList(Audio_Encoder, f.AudioEncoder);
  SetList(Norm, f.Norm);
}

// Label20 is listed with its box because it is a separate widget and would otherwise keep its grey
// text.
void TForm1::EnableSettingsPanel(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           Video_size1, video_quality1, Video_FrameRate, Video_Encoder, AspectRatio, audio_quality1,
           Audio_SampleRate, Channels, Audio_Encoder, Audio_Volume, Subtitle_item, audiochannels_item,
           Deinterlace_check, Label20, Join_check, VBR_CHECK, Vbr_value, Norm})
    w->setEnabled(on);
}

// Unlike FillSettingsPanel this follows the selected item; an index outside the list leaves both
// combos untouched.
void TForm1::FillTrackCombos() {
  const int n = static_cast<int>(State.ItemList.size());
  if (State.CurrentItem < 0 || State.CurrentItem >= n) return;
  InternalChangeScope scope(State.InternalChange);
  const TDVDItem& item = *State.ItemList[static_cast<size_t>(State.CurrentItem)];
  const TrackCombos c = FillTrackCombosLists(item, State.DvdMode);
  SetList(Subtitle_item, c.Subtitle);
  SetList(audiochannels_item, c.Audio);
  // Outside DVD mode the box keeps its state.
  if (State.DvdMode) Deinterlace_check->setChecked(c.Deinterlace);
}

void TForm1::Video_size1Change() {
  // Stands before the InternalChange test, so filling the panel enables the button too.
  if (RUN_Button) RUN_Button->setEnabled(true);
  if (State.InternalChange) return;
  // Texts are taken from all the lists, not just the changed one, so that ApplySettingsTexts gets
  // the panel as a whole.
  SettingsPanelTexts t;
  t.Resolution = Text(Video_size1);
  t.VideoBitrate = Text(video_quality1);
  t.FrameRate = Text(Video_FrameRate);
  t.Norm = Text(Norm);
  t.AspectRatio = Text(AspectRatio);
  t.VideoEncoder = Text(Video_Encoder);
  t.Channels = Text(Channels);
  t.AudioEncoder = Text(Audio_Encoder);
  t.Volume = Text(Audio_Volume);
  t.SampleRate = Text(Audio_SampleRate);
  t.AudioBitrate = Text(audio_quality1);
  ApplySettingsTexts(State, t);
  PaintBox1Paint();
}

void TForm1::VBR_CHECKClick() {
  if (VBR_CHECK->isChecked()) {
    // Built at y = 514, the list is brought down onto the video row and raised over the bit-rate
    // list. That list stays in place beneath, and its text is still the one read into
    // VideoBitrate.
    Vbr_value->move(416, 538);
    Vbr_value->show();
    Vbr_value->raise();
  } else {
    Vbr_value->hide();
  }
  // Called directly because the check box is not among the widgets connected to that handler.
  Video_size1Change();
}

void TForm1::Join_checkClick() {
  // Set before the tip is considered, so the merge mode holds whether or not the tip is shown.
  State.MergeMode = Join_check->isChecked();
  const bool due = TakeMergeTip(
      State.MergeMode, [this] { return Settings.ReadString ? Settings.ReadString("Setup", "Merge_Tip", "0") : "1"; },
      [this](const std::string& v) {
        if (Settings.WriteString) Settings.WriteString("Setup", "Merge_Tip", v);
      });
  if (!due) return;
  if (DvdLoadHooks.ShowInformation) {
    DvdLoadHooks.ShowInformation(QString::fromUtf8(kMergeTip));
  } else {
    QMessageBox::information(this, windowTitle(), QString::fromUtf8(kMergeTip));
  }
}

// Writes to the selected item alone and does not reopen the preview, unlike the two track
// handlers.
void TForm1::Deinterlace_checkClick() {
  const int n = static_cast<int>(State.ItemList.size());
  if (State.CurrentItem < 0 || State.CurrentItem >= n) return;
  State.ItemList[static_cast<size_t>(State.CurrentItem)]->OpenParams.Deinterlace = Deinterlace_check->isChecked();
}

namespace {

// The caller must have checked CurrentItem, as it is used here as an index without a test. The
// list is repainted in any case; the preview is reopened only if the player reports that it is not
// stopped.
void AfterTrackChange(TForm1& w) {
  w.PaintBox1Paint();
  TDVDItem& item = *w.State.ItemList[static_cast<size_t>(w.State.CurrentItem)];
  if (!w.PreviewPlayer.Stopped || w.PreviewPlayer.Stopped()) return;
  PreviewReopen r;
  {
    // The block ends the busy state before the message box below opens, so the user does not
    // answer it while the window is still marked busy.
    auto busy = w.EnterBusyState();
    r = ReopenPreview(w.State, item, w.State.DvdMode, w.PreviewPlayer);
  }
  if (r == PreviewReopen::Failed && w.State.DvdMode)
    QMessageBox::information(&w, w.windowTitle(), QString::fromUtf8(kPreviewReopenFailed));
}

}  // namespace

void TForm1::Subtitle_itemChange() {
  const int n = static_cast<int>(State.ItemList.size());
  // An empty combo has the current index -1, which must not reach ChooseSubtitle as a choice; the
  // remaining tests keep the item index inside the list for this call and for AfterTrackChange.
  if (State.InternalChange || Subtitle_item->count() == 0 || State.CurrentItem < 0 || State.CurrentItem >= n) return;
  ChooseSubtitle(*State.ItemList[static_cast<size_t>(State.CurrentItem)], Subtitle_item->currentIndex(),
                 State.DvdMode);
  AfterTrackChange(*this);
}

void TForm1::audiochannels_itemChange() {
  const int n = static_cast<int>(State.ItemList.size());
  if (State.InternalChange || audiochannels_item->count() == 0 || State.CurrentItem < 0 || State.CurrentItem >= n)
    return;
  ChooseAudioTrack(*State.ItemList[static_cast<size_t>(State.CurrentItem)], audiochannels_item->currentIndex());
  AfterTrackChange(*this);
}

}  // namespace tess
