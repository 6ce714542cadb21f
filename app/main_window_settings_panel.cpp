// The settings panel below the item list: the window side of
// app/core/settings_panel.h.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>

#include "app/main_window.h"
#include "app/widgets/vorn_button.h"

namespace tess {
namespace {

QComboBox* MakeList(QWidget* parent, const char* label, int x, int y) {
  auto* box = new QComboBox(parent);
  box->setGeometry(x, y, 90, 20);
  box->setEnabled(false);
  if (label) {
    auto* l = new QLabel(QString::fromUtf8(label), parent);
    l->adjustSize();
    l->move(x - l->width() - 4, y + 2);
  }
  return box;
}

void SetEntries(QComboBox* box, const std::vector<std::string>& entries, int selected) {
  box->clear();
  for (const std::string& e : entries) box->addItem(QString::fromStdString(e));
  box->setCurrentIndex(selected);
}

void SetList(QComboBox* box, const PanelList& list) { SetEntries(box, list.Entries, list.Selected); }

std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }

// Sets InternalChange around a fill and restores what it was.
struct InternalChangeScope {
  explicit InternalChangeScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~InternalChangeScope() { flag_ = saved_; }
  bool& flag_;
  bool saved_;
};

}  // namespace

void TForm1::BuildSettingsPanel() {
  Video_size1 = MakeList(this, "Resolution:", 112, 538);
  Video_Encoder = MakeList(this, "Encoder:", 264, 538);
  video_quality1 = MakeList(this, "Bit Rate:", 416, 538);
  Vbr_value = MakeList(this, nullptr, 416, 514);
  SetEntries(Vbr_value, kVbrEntries, 0);
  Vbr_value->hide();
  VBR_CHECK = new QCheckBox(QStringLiteral("VBR"), this);
  VBR_CHECK->move(503, 541);
  VBR_CHECK->setEnabled(false);
  Video_FrameRate = MakeList(this, "Frame Rate:", 619, 538);
  AspectRatio = MakeList(this, "Aspect Ratio:", 782, 538);
  SetEntries(AspectRatio, kAspectEntries, 0);
  Channels = MakeList(this, "Channels:", 111, 589);
  Audio_Encoder = MakeList(this, "Encoder:", 290, 589);
  audio_quality1 = MakeList(this, "Bit Rate:", 439, 589);
  Audio_SampleRate = MakeList(this, "Sample Rate:", 586, 589);
  Audio_Volume = MakeList(this, "Volume:", 708, 589);
  SetEntries(Audio_Volume, kVolumeEntries, 0);
  Norm = MakeList(this, "Norm:", 110, 638);
  SetEntries(Norm, kNormEntries, 0);
  Subtitle_item = MakeList(this, "Subtitle:", 282, 638);
  audiochannels_item = MakeList(this, "Language:", 456, 638);
  Deinterlace_check = new QCheckBox(this);
  Deinterlace_check->move(587, 640);
  Label20 = new QLabel(QStringLiteral("Deinterlace"), this);
  Label20->move(605, 640);
  Join_check = new QCheckBox(QStringLiteral("Merge into one file"), this);
  Join_check->move(691, 640);
  for (QWidget* w : std::initializer_list<QWidget*>{Deinterlace_check, Label20, Join_check}) w->setEnabled(false);

  for (QComboBox* box : {Video_size1, video_quality1, Video_FrameRate, Norm, AspectRatio, Video_Encoder, Channels,
                         Audio_Encoder, Audio_Volume, Audio_SampleRate, audio_quality1})
    connect(box, &QComboBox::currentTextChanged, this, [this] { RunAction([this] { Video_size1Change(); }); });
  connect(VBR_CHECK, &QCheckBox::clicked, this, [this] { RunAction([this] { VBR_CHECKClick(); }); });
  connect(Join_check, &QCheckBox::clicked, this, [this] { RunAction([this] { Join_checkClick(); }); });
  connect(Deinterlace_check, &QCheckBox::clicked, this, [this] { RunAction([this] { Deinterlace_checkClick(); }); });
  connect(Subtitle_item, qOverload<int>(&QComboBox::activated), this,
          [this] { RunAction([this] { Subtitle_itemChange(); }); });
  connect(audiochannels_item, qOverload<int>(&QComboBox::activated), this,
          [this] { RunAction([this] { audiochannels_itemChange(); }); });

  ListHooks.FillSettingsPanel = [this] { FillSettingsPanel(); };
  ListHooks.FillTrackCombos = [this] { FillTrackCombos(); };
  ListHooks.EnableSettingsPanel = [this](bool on) { EnableSettingsPanel(on); };
}

void TForm1::FillSettingsPanel() {
  if (State.ItemList.empty() || !Catalogue.Valid(Catalogue.CurrentProfile)) return;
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

void TForm1::EnableSettingsPanel(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           Video_size1, video_quality1, Video_FrameRate, Video_Encoder, AspectRatio, audio_quality1,
           Audio_SampleRate, Channels, Audio_Encoder, Audio_Volume, Subtitle_item, audiochannels_item,
           Deinterlace_check, Label20, Join_check, VBR_CHECK, Vbr_value, Norm})
    w->setEnabled(on);
}

void TForm1::FillTrackCombos() {
  const int n = static_cast<int>(State.ItemList.size());
  if (State.CurrentItem < 0 || State.CurrentItem >= n) return;
  InternalChangeScope scope(State.InternalChange);
  const TDVDItem& item = *State.ItemList[static_cast<size_t>(State.CurrentItem)];
  const TrackCombos c = FillTrackCombosLists(item, State.DvdMode);
  SetList(Subtitle_item, c.Subtitle);
  SetList(audiochannels_item, c.Audio);
  if (State.DvdMode) Deinterlace_check->setChecked(c.Deinterlace);
}

void TForm1::Video_size1Change() {
  if (RUN_Button) RUN_Button->setEnabled(true);
  if (State.InternalChange) return;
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
    Vbr_value->move(416, 538);
    Vbr_value->show();
    Vbr_value->raise();
  } else {
    Vbr_value->hide();
  }
  Video_size1Change();
}

void TForm1::Join_checkClick() {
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

void TForm1::Deinterlace_checkClick() {
  const int n = static_cast<int>(State.ItemList.size());
  if (State.CurrentItem < 0 || State.CurrentItem >= n) return;
  State.ItemList[static_cast<size_t>(State.CurrentItem)]->OpenParams.Deinterlace = Deinterlace_check->isChecked();
}

namespace {

void AfterTrackChange(TForm1& w) {
  w.PaintBox1Paint();
  TDVDItem& item = *w.State.ItemList[static_cast<size_t>(w.State.CurrentItem)];
  if (!w.PreviewPlayer.Stopped || w.PreviewPlayer.Stopped()) return;
  PreviewReopen r;
  {
    auto busy = w.EnterBusyState();
    r = ReopenPreview(w.State, item, w.State.DvdMode, w.PreviewPlayer);
  }
  if (r == PreviewReopen::Failed && w.State.DvdMode)
    QMessageBox::information(&w, w.windowTitle(), QString::fromUtf8(kPreviewReopenFailed));
}

}  // namespace

void TForm1::Subtitle_itemChange() {
  const int n = static_cast<int>(State.ItemList.size());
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
