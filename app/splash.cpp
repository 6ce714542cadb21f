/*
 * Fades a splash picture in, holds it, fades it out and then closes the dialog. SplashFade keeps
 * the state but touches no timer: its flags only say which one should run. After each tick or
 * click, TLOGO_FLASH::Apply carries those flags over to the real timers, the opacity and the
 * closing. Showing the dialog starts the sequence from zero.
 */
#include "app/splash.h"

#include <QApplication>
#include <QKeyEvent>

#include "widgets/vorn_image.h"

namespace tess {

void SplashFade::Start() {
  Timer1 = true;
  alpha_ = 0;
  fadingOut_ = false;
}

// Fading in, Blend goes 0, 15 and so on to 255, which leaves alpha_ at 270; the next tick sets it
// back to 255 and begins the hold. Fading out, Blend goes 255, 245 and so on to 5, where alpha_
// becomes -5 and Closed is set.
void SplashFade::Timer1Tick() {
  if (alpha_ > 255) {
    alpha_ = 255;
    Timer1 = false;
    Timer2 = true;
    return;
  }
  Blend = alpha_;
  alpha_ += fadingOut_ ? -10 : 15;
  if (alpha_ < 0) {
    Timer1 = false;
    Closed = true;
  }
}

void SplashFade::Timer2Tick() {
  fadingOut_ = true;
  Timer2 = false;
  Timer1 = true;
}

// A press during the fade-in jumps to the hold, and its release then begins the fade-out.
void SplashFade::Click() {
  if (Timer1 && !fadingOut_) {
    alpha_ = 255;
    Timer1 = false;
    Timer2 = true;
    Blend = 255;
  } else if (Timer2) {
    fadingOut_ = true;
    Timer2 = false;
    Timer1 = true;
  }
}

TLOGO_FLASH::TLOGO_FLASH(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("Tessaline"));
  setFixedSize(420, 160);
  setWindowOpacity(0.0);
  Image1 = new TVornImage(this);
  Image1->SetPicture(QStringLiteral(":/pictures/splash.png"));
  Image1->setGeometry(0, 0, 420, 160);
  Timer1.setInterval(SplashFade::kFadeTickMs);
  Timer2.setInterval(SplashFade::kHoldMs);
  connect(&Timer1, &QTimer::timeout, this, [this] {
    Fade.Timer1Tick();
    Apply();
  });
  connect(&Timer2, &QTimer::timeout, this, [this] {
    Fade.Timer2Tick();
    Apply();
  });
  auto click = [this](Qt::MouseButton, QPoint) {
    Fade.Click();
    Apply();
  };
  connect(Image1, &TVornImage::MouseDown, this, click);
  connect(Image1, &TVornImage::MouseUp, this, click);
}

void TLOGO_FLASH::Apply() {
  setWindowOpacity(Fade.Blend / 255.0);
  // Only a difference starts or stops a timer, since start() on a running QTimer would begin its
  // interval again.
  if (Fade.Timer1 != Timer1.isActive()) Fade.Timer1 ? Timer1.start() : Timer1.stop();
  if (Fade.Timer2 != Timer2.isActive()) Fade.Timer2 ? Timer2.start() : Timer2.stop();
  if (Fade.Closed) {
    Fade.Closed = false;
    accept();
  }
}

void TLOGO_FLASH::showEvent(QShowEvent* e) {
  // Override cursors stack, so cursorSet_ pairs one set with one restore in done().
  if (!cursorSet_) QApplication::setOverrideCursor(Qt::WaitCursor);
  cursorSet_ = true;
  Fade.Start();
  Apply();
  QDialog::showEvent(e);
}

void TLOGO_FLASH::done(int result) {
  Timer1.stop();
  Timer2.stop();
  if (cursorSet_) QApplication::restoreOverrideCursor();
  cursorSet_ = false;
  QDialog::done(result);
}

void TLOGO_FLASH::keyPressEvent(QKeyEvent* e) {
  // Escape would cut the fade short without the cursor coming back.
  if (e->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(e);
}

}  // namespace tess
