// The two small windows of loading a DVD: TForm_loaddvd asks whether to
// take the main movie or all titles, TForm_loaddvdprogress shows the
// progress and lets the user stop.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QRadioButton;

namespace tess {

class TVornButton;
class TVornImage;
class WindowDragger;
struct TSettingsAccess;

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
  // settings: [Setup] LoadDVDMode is read once here; OK writes both keys.
  explicit TForm_loaddvd(const TSettingsAccess* settings, QWidget* parent = nullptr);

  QRadioButton* RadioButton1 = nullptr;  // "Main Movie"
  QRadioButton* RadioButton2 = nullptr;  // "All Movies"
  QCheckBox* CheckBox1 = nullptr;
  QLabel* Label1 = nullptr;              // "Don't Show it Again"

  void FormCreate();
  void Ok_buttonClick();
  void sys_maxClick();

 private:
  const TSettingsAccess* settings_;
};

// True stops the loading loop before its next title; set only by the
// progress window's two buttons, cleared at the start of every loading.
inline bool LoadCancelled = false;

class TForm_loaddvdprogress : public TLoadDvdFrame {
  Q_OBJECT
 public:
  explicit TForm_loaddvdprogress(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;              // "Add: i / n"
  QProgressBar* ProgressBar1 = nullptr;

  void FormActivate();
  void Ok_buttonClick();
  void sys_maxClick();

 protected:
  void showEvent(QShowEvent* e) override;
};

}  // namespace tess
