// The edit window's frame, creation, opening of the current item, playback,
// closing and reset.
#include "edit/edit_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <cstring>

#include "core/number_format.h"
#include "edit/preview_view.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"

namespace tess {

namespace {

constexpr int64_t kSecond = 1000000;

QString TimeText(int64_t us) { return QString::fromStdString(MicrosecondsToTimeStr(us)); }

// The item strip's paint box: the window paints it and takes its clicks.
class StripBox final : public QWidget {
 public:
  explicit StripBox(TForm_EDIT* form, QWidget* parent) : QWidget(parent), form_(form) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    form_->file_samll_bmpPaint(p);
  }
  void mousePressEvent(QMouseEvent* e) override {
    form_->file_samll_bmpMouseDown(e->button(), static_cast<int>(e->position().x()));
  }

 private:
  TForm_EDIT* form_;
};

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->setFont(SkinFont(11));
  l->move(x, y);
  l->adjustSize();
  return l;
}

// The flip and mirror glyphs: two arrows head to head.
QIcon ArrowsIcon(bool vertical) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(skin::kInk, 1.6));
  if (vertical) {
    p.drawLine(8, 2, 8, 14);
    p.drawLine(8, 2, 5, 5), p.drawLine(8, 2, 11, 5);
    p.drawLine(8, 14, 5, 11), p.drawLine(8, 14, 11, 11);
  } else {
    p.drawLine(2, 8, 14, 8);
    p.drawLine(2, 8, 5, 5), p.drawLine(2, 8, 5, 11);
    p.drawLine(14, 8, 11, 5), p.drawLine(14, 8, 11, 11);
  }
  return QIcon(pm);
}

struct TabSpec {
  const char* Caption;
  int Min, Max;
  int32_t TDVDItem::*Field;
};
// In the order of the tabs.
constexpr TabSpec kTabs[TForm_EDIT::kEffects] = {
    {"Brightness", -255, 255, &TDVDItem::Brightness}, {"Contrast", -255, 255, &TDVDItem::Contrast},
    {"Saturation", -255, 255, &TDVDItem::Saturation}, {"Mosaic", 0, 30, &TDVDItem::Mosaic},
    {"Blur", 0, 10, &TDVDItem::Blur},                 {"Sharpen", 0, 10, &TDVDItem::Sharpen},
    {"Emboss", 0, 10, &TDVDItem::Emboss},             {"Noise", 0, 255, &TDVDItem::Noise},
    {"Old Film", 0, 30, &TDVDItem::OldFilm},          {"Red", -255, 255, &TDVDItem::Red},
    {"Green", -255, 255, &TDVDItem::Green},           {"Blue", -255, 255, &TDVDItem::Blue},
};
constexpr int kOldFilmTab = 8;

}  // namespace

TForm_EDIT::WaitGuard::WaitGuard(TForm_EDIT& form, bool busy) : f_(form), busy_(busy) {
  ++f_.waiting_;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (busy_) {
    // Disabling the window disables every control and gives each its own
    // state back afterwards.
    f_.setEnabled(false);
    if (f_.ShowBusyWindow) f_.ShowBusyWindow(true);
    // Lets the busy window paint; input waits until the work is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

TForm_EDIT::WaitGuard::~WaitGuard() {
  if (busy_) {
    f_.setEnabled(true);
    if (f_.ShowBusyWindow) f_.ShowBusyWindow(false);
  }
  QApplication::restoreOverrideCursor();
  if (--f_.waiting_ == 0 && f_.closeAsked_) {
    f_.closeAsked_ = false;
    QTimer::singleShot(0, &f_, [form = &f_] { form->close(); });
  }
}

TForm_EDIT::TForm_EDIT(ItemListState& state, QWidget* parent, std::unique_ptr<PreviewDecoder> decoder)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      state_(state),
      decoder_(decoder ? std::move(decoder) : MakeMediaPreviewDecoder()) {
  const BorderlessParts parts = MakeBorderless(this, QStringLiteral("Edit"), {750, 608}, "edit_back.png");
  MAIN_BACK = parts.Back;
  Dragger = parts.Dragger;
  setFont(SkinFont(11));

  sys_max = MakePictureButton(this, "btn_close.png", 677, 1);
  Play_Button = MakePictureButton(this, "btn_edit_play.png", 25, 426);
  pause_button = MakePictureButton(this, "btn_edit_pause.png", 25, 426);
  pause_button->hide();
  stop_button = MakePictureButton(this, "btn_edit_stop.png", 64, 426);
  stop_button->setEnabled(false);
  start_button = MakePictureButton(this, "btn_edit_start.png", 106, 426);
  end_button = MakePictureButton(this, "btn_edit_end.png", 145, 426);
  start_button->setEnabled(false);
  end_button->setEnabled(false);

  Image_clip = new QLabel(this);
  Image_clip->setStyleSheet(QStringLiteral("background: #2f7dd1;"));
  Image_clip->setGeometry(21, 380, 703, 5);
  Image_play = new QLabel(this);
  Image_play->setStyleSheet(QStringLiteral("background: #e0482f;"));
  Image_play->setGeometry(133, 392, 0, 1);
  VornButton_start = MakePictureButton(this, "btn_trim_start.png", 11, 386);
  VornButoon_end = MakePictureButton(this, "btn_trim_end.png", 722, 386);
  VornButton_start->installEventFilter(this);
  VornButoon_end->installEventFilter(this);

  Label1 = MakeLabel(this, QStringLiteral("Start time\uFF1A"), 184, 432);
  Label2 = MakeLabel(this, QStringLiteral("End time\uFF1A"), 304, 432);
  Label4 = MakeLabel(this, QStringLiteral("Cutted time\uFF1A"), 421, 432);
  Label3 = MakeLabel(this, QStringLiteral("00:00:00"), 482, 432);
  Label3->setStyleSheet(QStringLiteral("color: grey;"));
  Label8 = MakeLabel(this, QStringLiteral("00:00:00"), 627, 432);
  Label9 = MakeLabel(this, QStringLiteral("/"), 672, 432);
  Label7 = MakeLabel(this, QStringLiteral("00:00:00"), 680, 432);
  for (QLabel* l : {Label1, Label2, Label4}) l->move(l->x(), 430);
  Edit1 = new QLineEdit(QStringLiteral("00:00:00"), this);
  Edit1->setGeometry(237, 428, 57, 18);
  Edit2 = new QLineEdit(QStringLiteral("00:00:00"), this);
  Edit2->setGeometry(353, 428, 56, 18);
  for (QLineEdit* e : {Edit1, Edit2}) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    e->setFont(f);
    e->setStyleSheet(QStringLiteral("color: black;"));
  }

  SpeedButton1 = new QToolButton(this);
  SpeedButton2 = new QToolButton(this);
  SpeedButton1->setGeometry(543, 425, 25, 26);
  SpeedButton2->setGeometry(579, 425, 25, 26);
  SpeedButton1->setIcon(ArrowsIcon(true));
  SpeedButton2->setIcon(ArrowsIcon(false));
  SpeedButton1->setToolTip(QStringLiteral("Flip"));
  SpeedButton2->setToolTip(QStringLiteral("Mirror"));
  for (QToolButton* b : {SpeedButton1, SpeedButton2}) {
    b->setCheckable(true);
    b->setAutoRaise(true);
  }

  Image1 = QImage(QStringLiteral(":/pictures/edit_crop_mode.png"));
  Image2 = QImage(QStringLiteral(":/pictures/edit_effect_mode.png"));
  Crop_button = new TVornImage(this);
  Crop_button->move(7, 461);
  Effect_button = new TVornImage(this);
  Effect_button->move(7, 508);

  // The crop fields, under the effect page.
  MakeLabel(this, QStringLiteral("Left:"), 120, 472);
  NEdit1 = new QSpinBox(this);
  NEdit1->setGeometry(160, 469, 60, 20);
  MakeLabel(this, QStringLiteral("Top:"), 240, 472);
  NEdit3 = new QSpinBox(this);
  NEdit3->setGeometry(280, 469, 60, 20);
  MakeLabel(this, QStringLiteral("Right:"), 360, 472);
  NEdit2 = new QSpinBox(this);
  NEdit2->setGeometry(400, 469, 60, 20);
  MakeLabel(this, QStringLiteral("Bottom:"), 480, 472);
  NEdit4 = new QSpinBox(this);
  NEdit4->setGeometry(527, 469, 60, 20);
  MakeLabel(this, QStringLiteral("Width:"), 120, 498);
  nedit_x = new QSpinBox(this);
  nedit_x->setGeometry(160, 495, 60, 20);
  MakeLabel(this, QStringLiteral("Height:"), 240, 498);
  nedit_y = new QSpinBox(this);
  nedit_y->setGeometry(280, 495, 60, 20);
  for (QSpinBox* s : {nedit_x, nedit_y}) {
    s->setReadOnly(true);
    s->setButtonSymbols(QAbstractSpinBox::NoButtons);
  }
  for (QSpinBox* s : {NEdit1, NEdit2, NEdit3, NEdit4, nedit_x, nedit_y}) {
    s->setRange(0, 0);
    s->setEnabled(false);
  }
  bsSkinButton6 = new QPushButton(QStringLiteral("Restore"), this);
  bsSkinButton6->setGeometry(360, 494, 75, 22);

  VornButton3 = MakePictureButton(this, "btn_edit_reset.png", 506, 565);
  VornButton1 = MakePictureButton(this, "btn_edit_close.png", 628, 565);

  Image32 = new TPreviewView(this);
  Image32->setGeometry(12, 138, 362, 227);
  Image32->SetCropModel(&Crop);
  Image = new TPreviewView(this);
  Image->setGeometry(377, 138, 365, 227);

  // The item strip.
  bsSkinScrollBox2 = new QScrollArea(this);
  bsSkinScrollBox2->setGeometry(8, 46, 733, 53);
  bsSkinScrollBox2->setFrameShape(QFrame::Box);
  bsSkinScrollBox2->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  bsSkinScrollBox2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  bsSkinScrollBox2->setStyleSheet(QStringLiteral("QScrollArea { background: black; }"));
  file_samll_bmp = new StripBox(this, nullptr);
  file_samll_bmp->setGeometry(0, 0, 731, 51);
  bsSkinScrollBox2->setWidget(file_samll_bmp);
  bsSkinScrollBox2->setWidgetResizable(false);
  StripBitmap = QImage(733 + 100, 53, QImage::Format_RGB888);
  StripBitmap.fill(Qt::black);

  // The effect page.
  EFFECT_PAGE = new QTabWidget(this);
  EFFECT_PAGE->setGeometry(111, 465, 625, 85);
  EFFECT_PAGE->setUsesScrollButtons(true);
  for (int i = 0; i < kEffects; ++i) {
    auto* tab = new QWidget;
    auto* caption = new QLabel(QString::fromLatin1(kTabs[i].Caption) + QChar(0xFF1A), tab);
    caption->setGeometry(10, 14, 100, 20);
    SliderEdits[i] = new QSpinBox(tab);
    SliderEdits[i]->setGeometry(110, 14, 60, 20);
    SliderEdits[i]->setRange(-255, 255);
    Sliders[i] = new QSlider(Qt::Horizontal, tab);
    Sliders[i]->setGeometry(180, 14, 340, 20);
    Sliders[i]->setRange(kTabs[i].Min, kTabs[i].Max);
    SliderRestores[i] = new QPushButton(QStringLiteral("Restore"), tab);
    SliderRestores[i]->setGeometry(532, 13, 75, 22);
    EFFECT_PAGE->addTab(tab, QString::fromLatin1(kTabs[i].Caption));
    connect(Sliders[i], &QSlider::valueChanged, this, [this, i] { SliderChange(i); });
    connect(SliderEdits[i], &QSpinBox::valueChanged, this, [this, i] { SliderEditChange(i); });
    connect(SliderRestores[i], &QPushButton::clicked, this, [this, i] { SliderRestoreClick(i); });
  }

  Timer1.setInterval(33);
  Timer_SEEK.setInterval(500);
  connect(&Timer1, &QTimer::timeout, this, &TForm_EDIT::Timer1Timer);
  connect(&Timer_SEEK, &QTimer::timeout, this, &TForm_EDIT::Timer_SEEKTimer);

  connect(sys_max, &TVornButton::clicked, this, &TForm_EDIT::sys_maxClick);
  connect(VornButton1, &TVornButton::clicked, this, &TForm_EDIT::VornButton1Click);
  connect(VornButton3, &TVornButton::clicked, this, &TForm_EDIT::VornButton3Click);
  connect(Play_Button, &TVornButton::clicked, this, &TForm_EDIT::Play_ButtonClick);
  connect(pause_button, &TVornButton::clicked, this, &TForm_EDIT::pause_buttonClick);
  connect(stop_button, &TVornButton::clicked, this, &TForm_EDIT::stop_buttonClick);
  connect(start_button, &TVornButton::clicked, this, &TForm_EDIT::start_buttonClick);
  connect(end_button, &TVornButton::clicked, this, &TForm_EDIT::end_buttonClick);
  connect(Edit1, &QLineEdit::textChanged, this, &TForm_EDIT::Edit1Change);
  connect(Edit2, &QLineEdit::textChanged, this, &TForm_EDIT::Edit2Change);
  connect(SpeedButton1, &QToolButton::clicked, this, &TForm_EDIT::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TForm_EDIT::SpeedButton2Click);
  connect(Crop_button, &TVornImage::MouseDown, this, [this] { Crop_buttonMouseDown(); });
  connect(Effect_button, &TVornImage::MouseDown, this, [this] { Effect_buttonMouseDown(); });
  connect(Crop_button, &TVornImage::MouseEnter, this, [this] {
    if (!CropMode) Crop_button->SetPicture(Image1.copy(99, 0, 99, 46));
  });
  connect(Crop_button, &TVornImage::MouseLeave, this, [this] { SetModeLooks(); });
  connect(Effect_button, &TVornImage::MouseEnter, this, [this] {
    if (!EffectMode) Effect_button->SetPicture(Image2.copy(99, 0, 99, 46));
  });
  connect(Effect_button, &TVornImage::MouseLeave, this, [this] { SetModeLooks(); });
  connect(Image32, &TPreviewView::BandResizing, this, &TForm_EDIT::CropBandChange);
  connect(NEdit1, &QSpinBox::valueChanged, this, [this] { NEditChange(CropField::Left); });
  connect(NEdit2, &QSpinBox::valueChanged, this, [this] { NEditChange(CropField::Right); });
  connect(NEdit3, &QSpinBox::valueChanged, this, [this] { NEditChange(CropField::Top); });
  connect(NEdit4, &QSpinBox::valueChanged, this, [this] { NEditChange(CropField::Bottom); });
  connect(bsSkinButton6, &QPushButton::clicked, this, &TForm_EDIT::bsSkinButton6Click);

  // Creation ends in effect mode, with the old-film clip open.
  CropMode = false;
  EffectMode = true;
  SetModeLooks();
  EFFECT_PAGE->raise();
  std::string error;
  auto clip = effects::OpenOldFilmClip(QFile::encodeName(ProgramFolder()).toStdString(), &error);
  created_ = clip != nullptr;
  Pipeline.SetOldFilmClip(std::move(clip));
}

TForm_EDIT::~TForm_EDIT() {
  Timer1.stop();
  Timer_SEEK.stop();
}

TDVDItem* TForm_EDIT::CurrentItemPtr() const {
  const int i = state_.CurrentItem;
  if (i < 0 || i >= static_cast<int>(state_.ItemList.size())) return nullptr;
  return state_.ItemList[static_cast<size_t>(i)].get();
}

void TForm_EDIT::Message(const char* text) {
  if (ShowMessage) ShowMessage(QString::fromLatin1(text));
}

bool TForm_EDIT::TooShort() const { return !Timeline.Editable(); }

void TForm_EDIT::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// ---- opening ---------------------------------------------------------------

void TForm_EDIT::SetSlider(int tab, int value) { Sliders[static_cast<size_t>(tab)]->setValue(value); }

void TForm_EDIT::LoadItemValues() {
  const TDVDItem* it = CurrentItemPtr();
  TDVDItem none;
  const TDVDItem& from = it ? *it : none;
  // Copies first: each slider's change stores into the item as it goes.
  int values[kEffects];
  for (int i = 0; i < kEffects; ++i) values[i] = from.*(kTabs[i].Field);
  const int64_t start = from.StartTime, end = from.EndTime;
  for (int i = 0; i < kEffects; ++i) SetSlider(i, values[i]);
  Timeline.Load(state_.CurrentDuration, start, end);
  LayoutTimeline();
}

void TForm_EDIT::PlaceTimeline() {
  const TimelineLayout& p = Timeline.Places();
  VornButton_start->move(p.StartLeft, 386);
  VornButoon_end->move(p.EndLeft, 386);
  Image_clip->setGeometry(p.ClipLeft, 380, std::max(0, p.ClipWidth), 5);
  Label3->setText(TimeText(Timeline.CutLength()));
  Label3->adjustSize();
}

void TForm_EDIT::ShowTrimTimes() {
  SettingTimeText = true;
  Edit1->setText(TimeText(Timeline.TrimStart()));
  Edit2->setText(TimeText(Timeline.TrimEnd()));
  SettingTimeText = false;
}

void TForm_EDIT::LayoutTimeline() {
  ShowTrimTimes();
  Label7->setText(TimeText(Timeline.Duration()));
  Label7->adjustSize();
  PlaceTimeline();
  Image_play->setGeometry(Image_clip->x(), 392, 0, 1);
}

bool TForm_EDIT::OpenInput() {
  decoder_->CloseFile();
  TDVDItem* it = CurrentItemPtr();
  if (!it) return false;
  if (state_.DvdMode) {
    // The first chapter tried is always 1, whatever the item's range.
    FirstChapterThatOpens(state_.DvdSourcePath, it->OpenParams, 1, it->TitleInfo.ChapterCount,
                          [&](const std::string& url) {
                            state_.PreviewUrl = url;
                            decoder_->OpenFile(url);
                            return decoder_->VideoStreamCount() > 0;
                          });
  } else {
    state_.PreviewUrl = it->InputName;
    decoder_->OpenFile(state_.PreviewUrl);
  }
  return decoder_->VideoStreamCount() > 0;
}

bool TForm_EDIT::OpenInBusyState() {
  bool opened;
  {
    WaitGuard busy(*this, true);
    opened = OpenInput();
  }
  if (!opened) {
    // The views keep what they showed, but no crop is taken from a frame of
    // another item.
    FrameBitmap.Clear();
    CropGeometry(false);
    Message(kLoadFailed);
  }
  return opened;
}

bool TForm_EDIT::ShowFirstFrame() {
  decoder_->SeekTo(Timeline.StartSeekTarget());
  if (!decoder_->DecodeNextFrame()) return false;
  decoder_->FrameToBitmap(FrameBitmap);
  Image32->SetPicture(FrameBitmap);
  Image->SetPicture(FrameBitmap);
  return true;
}

void TForm_EDIT::CropGeometry(bool fromItem) {
  Crop.SetGeometry(FrameBitmap.Width(), FrameBitmap.Height(), Image32->width(), Image32->height());
  const TDVDItem* it = CurrentItemPtr();
  if (fromItem && it) Crop.SetBandFromItem(*it);
  else Crop.SetBand(Crop.WholeView());
  const bool picture = Crop.HasPicture();
  state_.InternalChange = true;
  NEdit1->setMaximum(FrameBitmap.Width());
  NEdit2->setMaximum(FrameBitmap.Width());
  NEdit3->setMaximum(FrameBitmap.Height());
  NEdit4->setMaximum(FrameBitmap.Height());
  nedit_x->setMaximum(FrameBitmap.Width());
  nedit_y->setMaximum(FrameBitmap.Height());
  state_.InternalChange = false;
  for (QSpinBox* s : {NEdit1, NEdit2, NEdit3, NEdit4, nedit_x, nedit_y}) s->setEnabled(picture);
  if (picture) {
    EditCrop = Crop.FromBand();
    ShowCropFields(EditCrop);
  }
  Image32->update();
}

void TForm_EDIT::FormActivate() {
  if (state_.CurrentItem < 0 || state_.CurrentItem >= static_cast<int>(state_.ItemList.size()))
    state_.CurrentItem = 0;
  if (state_.EditWindowClosed || EditWindowOpened || Waiting()) return;
  EditWindowOpened = true;
  Effect_buttonMouseDown();
  LoadItemValues();
  file_samll_bmp->resize(74 * static_cast<int>(state_.ItemList.size()) + 10, file_samll_bmp->height());
  file_samll_bmp->update();
  start_button->setEnabled(false);
  end_button->setEnabled(false);
  if (!CurrentItemPtr()) return;  // an empty list: nothing to open
  if (TooShort()) {
    Message(kTooShort);
    return;
  }
  if (!OpenInBusyState()) return;
  const bool picture = ShowFirstFrame();
  Pipeline.RewindOldFilmClip();
  CropGeometry(true);
  if (picture) RequestRender();
}

void TForm_EDIT::VornButton3Click() {
  TDVDItem* it = CurrentItemPtr();
  if (!it || Waiting()) return;
  for (int i = 0; i < kEffects; ++i) SetSlider(i, 0);
  it->EndTime = Timeline.Duration();
  it->StartTime = 0;
  Timeline.Load(Timeline.Duration(), it->StartTime, it->EndTime);
  LayoutTimeline();
  start_button->setEnabled(false);
  end_button->setEnabled(false);
  if (TooShort()) {
    Message(kTooShort);
    return;
  }
  if (!OpenInBusyState()) return;
  // The crop frame covers the whole view again, whatever the item stored.
  CropGeometry(false);
  if (ShowFirstFrame()) RequestRender();
  Pipeline.RewindOldFilmClip();
}

// ---- rendering -------------------------------------------------------------

effects::EffectStrengths TForm_EDIT::SliderStrengths() const {
  TDVDItem values;
  for (int i = 0; i < kEffects; ++i) values.*(kTabs[i].Field) = Sliders[static_cast<size_t>(i)]->value();
  return effects::EffectStrengths::FromItem(values);
}

void TForm_EDIT::RequestRender() {
  if (renderPending_) return;
  renderPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (renderPending_) RenderNow();
  });
}

void TForm_EDIT::RenderNow() {
  renderPending_ = false;
  if (FrameBitmap.Empty()) return;
  const TDVDItem* it = CurrentItemPtr();
  if (Crop.HasPicture()) {
    EditCrop = Crop.FromBand();
    ShowCropFields(EditCrop);
  }
  if (it && it->Cropped && Crop.HasPicture()) {
    // The preview shows the crop rectangle only; the conversion crops in the
    // transcoder before its hook sees the picture.
    Bitmap part(EditCrop.Width(), EditCrop.Height());
    for (int y = 0; y < part.Height(); ++y)
      std::memcpy(part.Row(y), FrameBitmap.Row(EditCrop.Top + y) + 3 * EditCrop.Left,
                  static_cast<size_t>(part.Width()) * 3);
    Pipeline.ApplyEffects(part, false, SliderStrengths(), this);
  } else {
    Bitmap whole = FrameBitmap;
    Pipeline.ApplyEffects(whole, false, SliderStrengths(), this);
  }
}

void TForm_EDIT::ShowResult(const Bitmap& result) { Image->SetPicture(result); }

// ---- playback --------------------------------------------------------------

void TForm_EDIT::Play_ButtonClick() {
  const int64_t d = decoder_->VideoDuration();
  if (RoundHalfEven(d / 1e6).value_or(0) >= 1) {
    Timer1.start();
    Play_Button->hide();
    pause_button->show();
    stop_button->setEnabled(true);
    return;
  }
  // Nothing to play: the pause picture flashes.
  pause_button->show();
  Play_Button->hide();
  QTimer::singleShot(200, this, [this] {
    if (Playing()) return;
    pause_button->hide();
    Play_Button->show();
  });
}

void TForm_EDIT::pause_buttonClick() {
  Timer1.stop();
  pause_button->hide();
  Play_Button->show();
}

void TForm_EDIT::stop_buttonClick() {
  Timer1.stop();
  const int64_t start = Timeline.StartSeekTarget();
  decoder_->SeekTo(start);
  Label8->setText(TimeText(start));
  pause_button->hide();
  Play_Button->show();
  stop_button->setEnabled(false);
  if (decoder_->DecodeNextFrame()) {
    decoder_->FrameToBitmap(FrameBitmap);
    Image32->SetPicture(FrameBitmap);
    RequestRender();
  }
  start_button->setEnabled(false);
  end_button->setEnabled(false);
  Image_play->resize(0, 1);
  Image_play->hide();
}

void TForm_EDIT::Timer1Timer() {
  if (Pipeline.Rendering() || Waiting()) return;
  if (!decoder_->DecodeNextFrame()) {
    // A clip played to its very end stops instead of staying "playing".
    if (decoder_->EndOfStream()) stop_buttonClick();
    return;
  }
  decoder_->FrameToBitmap(FrameBitmap);
  // Two pictures a tick: the first is shown, the second's time is the one
  // compared with the end.
  if (decoder_->DecodeNextFrame() && decoder_->FrameTime() < Timeline.TrimEnd()) {
    Image32->SetPicture(FrameBitmap);
    Label8->setText(TimeText(decoder_->FrameTime()));
    Label8->adjustSize();
    RenderNow();
    Image_play->setVisible(!state_.Dragging);
    Image_play->setGeometry(Timeline.PlayedLeft(), 392, Timeline.PlayedWidth(decoder_->FrameTime()), 1);
    start_button->setEnabled(true);
    end_button->setEnabled(true);
    return;
  }
  if (decoder_->FrameTime() > Timeline.TrimEnd() || decoder_->EndOfStream()) {
    stop_buttonClick();
    return;
  }
  // The second picture did not come, or it lies exactly at the end.
  for (int failed = 0; !decoder_->DecodeNextFrame(); ++failed) {
    if (decoder_->EndOfStream() || failed >= kMaxFailedDecodes) {
      stop_buttonClick();
      return;
    }
    decoder_->DecodeNextFrame();
  }
}

// ---- closing ---------------------------------------------------------------

void TForm_EDIT::StoreStrengths(TDVDItem& item) const {
  for (int i = 0; i < kEffects; ++i) item.*(kTabs[i].Field) = Sliders[static_cast<size_t>(i)]->value();
}

void TForm_EDIT::sys_maxClick() {
  Timer1.stop();
  state_.EditWindowClosed = true;
  close();
}

void TForm_EDIT::VornButton1Click() { close(); }

void TForm_EDIT::closeEvent(QCloseEvent* e) {
  if (Waiting()) {
    // Closed when the wait is over.
    closeAsked_ = true;
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void TForm_EDIT::done(int result) {
  if (Waiting()) {
    closeAsked_ = true;
    return;
  }
  state_.EditWindowClosed = true;
  EditWindowOpened = false;
  Timer1.stop();
  Timer_SEEK.stop();
  if (TDVDItem* it = CurrentItemPtr()) StoreStrengths(*it);
  QDialog::done(result);
}

}  // namespace tess
