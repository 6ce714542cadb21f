// The two small windows of loading a DVD: TForm_loaddvd asks whether to
// take the main movie or all titles, TForm_loaddvdprogress shows the
// progress and lets the user stop.
#pragma once

#include <QDialog>

namespace tess {

class TVornButton;
class TVornImage;
class WindowDragger;

// The shared frame of both: borderless, rounded, dragged by the background,
// with a close button at the top and an OK button at the bottom right.
class TLoadDvdFrame : public QDialog {
  Q_OBJECT
 public:
  TLoadDvdFrame(const QString& title, Qt::WindowFlags extra, QWidget* parent);

  TVornImage* MAIN_BACK = nullptr;
  TVornButton* Ok_button = nullptr;
  TVornButton* sys_max = nullptr;
  WindowDragger* Dragger = nullptr;
};

class TForm_loaddvd : public TLoadDvdFrame {
  Q_OBJECT
 public:
  explicit TForm_loaddvd(QWidget* parent = nullptr);
};

class TForm_loaddvdprogress : public TLoadDvdFrame {
  Q_OBJECT
 public:
  explicit TForm_loaddvdprogress(QWidget* parent = nullptr);
};

}  // namespace tess
