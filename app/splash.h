// TLOGO_FLASH: the splash picture that fades in, holds two seconds and
// fades out while the program starts. SplashFade is its behaviour without
// a window.
#pragma once

#include <QDialog>
#include <QTimer>

namespace tess {

class TVornImage;

class SplashFade {
 public:
  static constexpr int kFadeTickMs = 30;
  static constexpr int kHoldMs = 2000;

  // What the window has to do after a call.
  bool Timer1 = false;  // fade timer running
  bool Timer2 = false;  // hold timer running
  int Blend = 0;        // the window's opacity 0..255
  bool Closed = false;

  int Alpha() const { return alpha_; }
  bool FadingOut() const { return fadingOut_; }

  void Start();
  void Timer1Tick();
  void Timer2Tick();
  // Mouse down and mouse up follow the same rule.
  void Click();

 private:
  int alpha_ = 0;
  bool fadingOut_ = false;
};

class TLOGO_FLASH : public QDialog {
  Q_OBJECT
 public:
  explicit TLOGO_FLASH(QWidget* parent = nullptr);

  TVornImage* Image1 = nullptr;
  QTimer Timer1;
  QTimer Timer2;
  SplashFade Fade;

  // Closing gives the normal cursor back.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void Apply();
  bool cursorSet_ = false;
};

}  // namespace tess
