// TForm_wait: the small window with a running bar that every long operation
// shows over the main or the edit window while it works. It stays over that
// window but under any question or message, and lets every click through.
#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

class QLabel;
class QMovie;

namespace tess {

class TVornImage;
class WindowDragger;

class TForm_wait : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_wait(QWidget* parent = nullptr);
  ~TForm_wait() override;

  // Show: centred over the main window, or over the edit window when that
  // shows; showing it while it shows already is harmless.
  void ShowBusy();
  // Where ShowBusy puts the window.
  QPoint CentrePosition() const;
  // The window it shows over: the edit window when that shows, else the
  // main window when that shows, else none.
  QWidget* Over() const;
  bool HasAnimation() const;

  TVornImage* MAIN_BACK = nullptr;
  QLabel* image_gif = nullptr;
  QTimer Timer1;
  WindowDragger* Dragger = nullptr;

 protected:
  void showEvent(QShowEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void hideEvent(QHideEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void Timer1Timer();
  std::unique_ptr<QMovie> WaitGif;
};

}  // namespace tess
