// The preview under the main window's list: the picture panel, the play,
// pause and stop buttons, the sound pair with the volume bar, the position
// bar and the time texts, and the player's events.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/number_format.h"
#include "app/main_window.h"
#include "widgets/skin.h"
#include "widgets/skin_track_bar.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"

namespace tess {

namespace {

// After a drag of the position bar, the player's own positions leave the bar where it was dropped
// for this long. SeekHoldOff is the flag and seek_timer clears it.
constexpr int kSeekHoldOffMs = 5000;
constexpr int kShortItemFlashMs = 200;
constexpr int kSeekAnyFrame = 4;  // AVSEEK_FLAG_ANY

// The largest box of a display aspect (width / height) inside the panel,
// centred: bars above and below or left and right are the panel's black.
QRect PictureBox(QSize panel, double aspect) {
  if (!(aspect > 0) || panel.isEmpty()) return QRect(QPoint(0, 0), panel);
  int w = panel.width(), h = static_cast<int>(std::lround(panel.width() / aspect));
  if (h > panel.height()) {
    h = panel.height();
    w = std::min(panel.width(), static_cast<int>(std::lround(panel.height() * aspect)));
  }
  return QRect((panel.width() - w) / 2, (panel.height() - h) / 2, std::max(w, 1), std::max(h, 1));
}

// The black panel: the player's last picture in it at the shape it is seen
// in. Pictures are stored at their coded size (a DVD's 720 x 480 whether it
// is 4:3 or 16:9), so the shape comes from the display aspect, not from the
// bitmap's width and height.
class PreviewDisplay : public QWidget {
 public:
  PreviewDisplay(QWidget* parent, std::function<Bitmap()> frame, std::function<double()> aspect)
      : QWidget(parent), frame_(std::move(frame)), aspect_(std::move(aspect)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const Bitmap b = frame_ ? frame_() : Bitmap{};
    if (b.Empty()) return;
    const QImage image(b.Data(), b.Width(), b.Height(), b.Stride(),
                       b.BitsPerPixel() == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    const double shown = aspect_ ? aspect_() : 0;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(PictureBox(size(), shown > 0 ? shown : double(b.Width()) / b.Height()), image);
  }

 private:
  std::function<Bitmap()> frame_;
  std::function<double()> aspect_;
};

QLabel* TimeLabel(QWidget* parent, int x, int y) {
  auto* l = new QLabel(QStringLiteral("00:00:00"), parent);
  l->setGeometry(x, y, 60, 16);
  l->setFont(SkinFont(11));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, skin::kMutedInk);
  l->setPalette(pal);
  return l;
}

}  // namespace

void TForm1::BuildPlayer() {
  player_ = std::make_unique<media::TFFPlayer>();
  media::TFFPlayer& pl = *player_;

  Display = new PreviewDisplay(
      this, [this] { return player_ ? player_->CurrentFrameBitmap() : Bitmap{}; },
      [this] {
        // A DVD title's shape is the one its IFO gives; a file's is its
        // pictures' sample aspect.
        const int n = static_cast<int>(State.ItemList.size());
        if (State.DvdMode && State.CurrentItem >= 0 && State.CurrentItem < n) {
          const int32_t code = State.ItemList[size_t(State.CurrentItem)]->TitleInfo.AspectCode;
          if (code == 0) return 4.0 / 3.0;
          if (code == 1) return 16.0 / 9.0;
        }
        return player_ ? player_->CurrentDisplayAspect() : 0.0;
      });
  Display->setGeometry(13, 102, 290, 166);

  bsSkinTrackBar1 = new TSkinTrackBar(this);
  bsSkinTrackBar1->setGeometry(19, 274, 279, 20);
  bsSkinTrackBar1->MaxValue = 279;
  bsSkinTrackBar1->ThumbWidth = 13;
  bsSkinTrackBar1->setEnabled(false);
  Gauge1 = new TSkinGauge(this);
  Gauge1->setGeometry(20, 278, 0, 20);

  Label8 = TimeLabel(this, 20, 303);
  Label7 = TimeLabel(this, 86, 303);
  Label7->setText(QString());
  SOUND_button = MakePictureButton(this, "btn_sound.png", 161, 299);
  Mute_button = MakePictureButton(this, "btn_mute.png", 161, 299);
  SOUND_button->setToolTip(QStringLiteral("Sound off"));
  Mute_button->setToolTip(QStringLiteral("Sound on"));
  bsSkinTrackBar2 = new TSkinTrackBar(this);
  bsSkinTrackBar2->setGeometry(195, 304, 83, 20);
  bsSkinTrackBar2->MaxValue = 128;
  bsSkinTrackBar2->ThumbWidth = 12;
  bsSkinTrackBar2->JumpOnClick = true;
  bsSkinTrackBar2->SetValue(80);
  Gauge2 = new TSkinGauge(this);
  Gauge2->setGeometry(195, 308, 45, 20);

  Play_Button = MakePictureButton(this, "btn_play.png", 71, 334);
  Pause_Button = MakePictureButton(this, "btn_pause.png", 71, 334);
  Stop_Button = MakePictureButton(this, "btn_stop.png", 117, 334);
  snap_button = MakePictureButton(this, "btn_snap.png", 196, 334);
  Play_Button->setToolTip(QStringLiteral("Play"));
  Pause_Button->setToolTip(QStringLiteral("Pause"));
  Stop_Button->setToolTip(QStringLiteral("Stop"));
  snap_button->setToolTip(QStringLiteral("Snapshot"));
  Play_Button->setEnabled(false);
  Stop_Button->setEnabled(false);
  snap_button->setEnabled(false);
  Pause_Button->hide();
  SOUND_button->raise();

  // Under the list, the chooser and the empty-list picture, which cover
  // the preview at times.
  for (QWidget* w : std::initializer_list<QWidget*>{Display, bsSkinTrackBar1, Gauge1, Label8, Label7, Mute_button,
                                                    SOUND_button, bsSkinTrackBar2, Gauge2, Play_Button, Pause_Button,
                                                    Stop_Button, snap_button})
    w->stackUnder(LOGO_panel);

  seek_timer = new QTimer(this);
  seek_timer->setInterval(kSeekHoldOffMs);

  connect(Play_Button, &TVornButton::clicked, this, [this] { RunAction([this] { Play_ButtonClick(); }); });
  connect(Pause_Button, &TVornButton::clicked, this, [this] { Pause_ButtonClick(); });
  connect(Stop_Button, &TVornButton::clicked, this, [this] { Stop_ButtonClick(); });
  connect(SOUND_button, &TVornButton::clicked, this, [this] { SOUND_buttonClick(); });
  connect(Mute_button, &TVornButton::clicked, this, [this] { Mute_buttonClick(); });
  connect(bsSkinTrackBar1, &TSkinTrackBar::Changed, this, [this] { bsSkinTrackBar1Change(); });
  connect(bsSkinTrackBar1, &TSkinTrackBar::MouseUp, this, [this](Qt::MouseButton b) { bsSkinTrackBar1MouseUp(b); });
  connect(bsSkinTrackBar2, &TSkinTrackBar::Changed, this, [this] { bsSkinTrackBar2Change(); });
  connect(seek_timer, &QTimer::timeout, this, [this] { seek_timerTimer(); });

  pl.OnState = [this](media::PlayState s) { FFPlayerState(s); };
  pl.OnFileOpen = [this] { FFPlayerFileOpen(); };
  pl.OnPosition = [this](int64_t p) { FFPlayerPosition(p); };
  pl.OnFrame = [this] { Display->update(); };
  connect(this, &TForm1::Closed, this, [this] {
    player_->DetachEvents();
    player_->StopPlay(true);
  });

  ListHooks.StopPlay = [this] { player_->StopPlay(false); };
  ListHooks.PreviewSelected = [this] {
    Play_Button->setEnabled(true);
    Play_Button->show();
    Pause_Button->hide();
    Label7->setText(QString::fromStdString(MicrosecondsToTimeStr(State.CurrentDuration)));
  };
  auto before = std::move(ConversionHooks.PrepareRun);
  ConversionHooks.PrepareRun = [this, before] {
    if (before) before();
    player_->StopPlay(false);
  };

  PreviewPlayer.Stopped = [this] { return State.PlayerStopped; };
  PreviewPlayer.PlayPosition = [this] { return player_->PlayPosition(); };
  PreviewPlayer.StopAndWait = [this] { player_->StopPlay(true); };
  PreviewPlayer.SetStartPosition = [this](int64_t us) { player_->StartPosition = us; };
  PreviewPlayer.OpenAndPlay = [this](const std::string& url) { return player_->OpenAndPlay(url, false); };
  PreviewPlayer.ProcessEvents = [] { QApplication::processEvents(); };
}

void TForm1::Play_ButtonClick() {
  media::TFFPlayer& pl = *player_;
  if (RoundHalfEven(State.CurrentDuration / 1000000.0).value_or(0) <= 0) {
    // Too short to preview: the button only flashes. The flash ends on a
    // timer rather than by holding up the window.
    Pause_Button->show();
    Play_Button->hide();
    QApplication::processEvents();
    QTimer::singleShot(kShortItemFlashMs, this, [this] {
      if (!player_->IsPausedOrIdle()) return;
      Pause_Button->hide();
      Play_Button->show();
    });
    return;
  }
  pl.AudioVolume = bsSkinTrackBar2->Value();
  pl.Mute = SOUND_button->isHidden();
  if (pl.State() == media::PlayState::Pause) {
    pl.ResumePlay();
    return;
  }
  pl.StopPlay(true);
  if (State.DvdMode) pl.StartPosition = 0;
  pl.ScreenWidth = 0;
  pl.ScreenHeight = 0;

  const int n = static_cast<int>(State.ItemList.size());
  const TDVDItem* item =
      State.CurrentItem >= 0 && State.CurrentItem < n ? State.ItemList[size_t(State.CurrentItem)].get() : nullptr;
  bool opened = false;
  {
    auto busy = EnterBusyState();
    if (State.DvdMode && item) {
      opened = FirstChapterThatOpens(State.DvdSourcePath, item->OpenParams, 1, item->TitleInfo.ChapterCount,
                                     [&](const std::string& url) {
                                       State.PreviewUrl = url;
                                       QApplication::processEvents();
                                       return pl.OpenAndPlay(url, false);
                                     }) > 0;
    } else if (!State.DvdMode) {
      if (item) State.PreviewUrl = item->InputName;
      opened = pl.OpenAndPlay(State.PreviewUrl, false);
    }
    pl.BitmapBits = 32;
  }
  if (State.DvdMode && !opened) {
    const QString text = QString::fromUtf8(kPreviewReopenFailed);
    if (Services.ShowMessage)
      Services.ShowMessage(text);
    else
      QMessageBox::information(this, windowTitle(), text);
  }
}

void TForm1::Pause_ButtonClick() { player_->PausePlay(); }

void TForm1::Stop_ButtonClick() { player_->StopPlay(false); }

void TForm1::FFPlayerState(media::PlayState state) {
  using media::PlayState;
  // The flag is cleared for each state and set again only under Stop, so a paused or ended preview
  // still counts as open. AfterTrackChange relies on this to decide whether to reopen it.
  State.PlayerStopped = false;
  switch (state) {
    case PlayState::Play:
    case PlayState::Resume:
      Pause_Button->show();
      Play_Button->hide();
      Stop_Button->setEnabled(true);
      snap_button->setEnabled(true);
      bsSkinTrackBar1->setEnabled(true);
      break;
    // Stop, snapshot and the position bar keep their state here, so they stay usable while the
    // preview is paused.
    case PlayState::Pause:
    case PlayState::Step:
      Pause_Button->hide();
      Play_Button->show();
      break;
    case PlayState::Stop:
      State.PlayerStopped = true;
      Display->update();
      // With the list emptied there is nothing to play again.
      Play_Button->setEnabled(!State.ItemList.empty());
      Play_Button->show();
      Pause_Button->hide();
      Stop_Button->setEnabled(false);
      snap_button->setEnabled(false);
      bsSkinTrackBar1->setEnabled(false);
      bsSkinTrackBar1->SetValue(0);
      break;
    case PlayState::End:
      // An end overtaken by a seek or a stop (the event waited in the queue)
      // must not pull the preview back to its start.
      if (player_->State() != PlayState::End) break;
      Play_Button->setEnabled(true);
      Play_Button->show();
      Pause_Button->hide();
      // Ending leaves the preview paused at its start instead of stopped, so the next click on
      // Play can resume it without opening the source again.
      player_->PausePlay();
      player_->SeekPlay(0, false, 0);
      break;
  }
}

void TForm1::FFPlayerFileOpen() { bsSkinTrackBar1->SetValue(0); }

void TForm1::FFPlayerPosition(int64_t position) {
  Label8->setText(QString::fromStdString(MicrosecondsToTimeStr(position)));
  // The time text follows the player even during a drag, but the bar must not be pulled from under
  // the mouse or back to a position from before the seek. The last test also keeps the division
  // below from dividing by zero.
  if (bsSkinTrackBar1->LeftDown() || State.Dragging || SeekHoldOff || State.CurrentDuration <= 0) return;
  // The product is formed in 64 bits, since 279 times a time in microseconds soon exceeds an int.
  // At 30 s of 120 s the bar goes to 279 * 30 / 120 = 69, the fraction dropped.
  bsSkinTrackBar1->SetValue(static_cast<int>(int64_t(bsSkinTrackBar1->MaxValue) * position / State.CurrentDuration));
}

void TForm1::bsSkinTrackBar1Change() {
  const int value = bsSkinTrackBar1->Value();
  Gauge1->resize(static_cast<int>(std::lround(value * 0.9535)), Gauge1->height());
  if (!bsSkinTrackBar1->LeftDown()) return;
  media::TFFPlayer& pl = *player_;
  if (!pl.IsPausedOrIdle()) {
    pl.PausePlay();
    WasPlaying = true;
  }
  State.Dragging = true;
  SeekHoldOff = true;
  // To the key picture, and without waiting for it: on a long group of
  // pictures an exact picture is hundreds of milliseconds of decoding, and
  // the player serves only the latest of the steps that come meanwhile. The
  // release seeks exactly.
  pl.SeekPlay(0, false, State.CurrentDuration * value / bsSkinTrackBar1->MaxValue);
}

void TForm1::bsSkinTrackBar1MouseUp(Qt::MouseButton) {
  // Dragging is set only by a change made with the button down, so a release without such a change
  // causes no seek.
  if (!State.Dragging) return;
  media::TFFPlayer& pl = *player_;
  // The final seek may land on any frame and not just on a key frame, which brings the picture
  // closer to the chosen point than the seeks made during the drag.
  pl.SeekPlay(kSeekAnyFrame, false, State.CurrentDuration * bsSkinTrackBar1->Value() / bsSkinTrackBar1->MaxValue);
  if (WasPlaying) {
    pl.ResumePlay();
    WasPlaying = false;
  }
  // SeekHoldOff stays set after the drag until the timer runs out, so late positions do not move
  // the bar straight away.
  State.Dragging = false;
  if (!seek_timer->isActive()) seek_timer->start();
}

void TForm1::seek_timerTimer() {
  SeekHoldOff = false;
  // The timer repeats by itself, so it is stopped after one tick. The next release tests
  // isActive() and can then start it again.
  seek_timer->stop();
}

// The pair works as a switch whose visible button is the state. The bar is only disabled, so its
// value is still there when the sound comes back.
void TForm1::SOUND_buttonClick() {
  SOUND_button->hide();
  Mute_button->show();
  player_->Mute = true;
  bsSkinTrackBar2->setEnabled(false);
}

void TForm1::Mute_buttonClick() {
  SOUND_button->show();
  Mute_button->hide();
  player_->Mute = false;
  bsSkinTrackBar2->setEnabled(true);
}

void TForm1::bsSkinTrackBar2Change() {
  const int value = bsSkinTrackBar2->Value();
  // As with the position bar, the thumb is left out: the full 128 gives 71, which is the width 83
  // less the thumb's 12.
  Gauge2->resize(static_cast<int>(std::lround(value * 0.5585)), Gauge2->height());
  player_->AudioVolume = value;
}

}  // namespace tess
