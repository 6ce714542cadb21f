// The installer's wizard: eight pages (welcome, licence, destination, Start
// menu, tasks, ready, installing, finish) in one fixed-size window, each with
// its own buttons and handlers. The install itself is RunInstall of
// install_step.h; the window reads its controls, calls it and reports.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QWidget>
#include <functional>

#include "setup/installer/install_step.h"
#include "setup/installer/payload.h"
#include "setup/widgets/setup_look.h"

namespace tess::setup::installer {

// Names the application and also titles the message box that main shows when the payload cannot be
// opened; the wizard window itself uses kCaption.
inline constexpr const char* kAppTitle = "Setup";
inline constexpr const char* kCaption = "Setup-Quellmark Tessaline";

// The line breaks in these messages are part of the text and shape the box that shows it.
inline constexpr const char* kExitQuestion =
    "Exit Setup is not complete,If you exit now, the program will not be installed.\n"
    "You may run setup again another time to complete the installation.\n"
    "Exit Setup?";
inline constexpr const char* kFolderQuestion =
    "Can not find this folder, do you want to create this folder\n"
    "and install it to this folder?";
inline constexpr const char* kFolderFailure =
    "Create folder failed ! \n"
    "Please check your system privileges,if you don't convinced that,you can setup to "
    "recommended directory.";
inline constexpr const char* kInstallFailure =
    "An installation error has occurred. This may be caused by\n"
    "corrupted/damaged setup file, or insufficient privileges.\n"
    "Software will auto choosing another installation directory\n"
    "to continue.\n"
    "\n"
    "If you still would like to install to original folder,\n"
    "please ensure you run the installer with administrator\n"
    "privileges (right click and select Run as administrator).";
inline constexpr const char* kMenuFailure = "Error! Can not create Start Menu Folder!";

// What the window needs from the system, as replaceable functions, so it can run with others than
// the real ones. Calling an empty std::function throws, so whoever fills this must set each one
// that will be used.
struct WizardServices {
  SetupDialogs Dialogs;
  std::function<bool()> IsUserAdmin;
  std::function<QString()> DocumentsFolder;
  std::function<InstallPlaces()> Places;
  // FolderBrowseDlg1: the chosen folder, empty when cancelled.
  std::function<QString(QWidget* parent, const QString& start)> ChooseFolder;
  std::function<bool(const QString& url)> OpenUrl;
  std::function<bool(const QString& program, const QString& folder)> StartProgram;
  std::function<void()> EndProgram;
  std::function<void(int ms)> Pause;
};
// The real services; payload is read from the running program's own file.
WizardServices DefaultWizardServices();

// Each button has its own connection to a handler, made once in BuildPages. The handlers are
// ordinary public methods, so code can call them directly without a click.
class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // services is moved into the window, but payload is only pointed to. In main the payload is
  // declared before the form and so is destroyed after it.
  TForm1(WizardServices services, const Payload* payload, QWidget* parent = nullptr);

  // Needs PageControl1, which is null until the constructor has run BuildPages.
  int CurrentPage() const { return PageControl1->currentIndex(); }
  const QString& InstallDir() const { return InstallDir_; }

  // The pages' handlers, by the names of their controls.
  void Button1Click();
  void RadioButton1Click();
  void RadioButton2Click();
  // Back handlers by page: Button17Click on 1, Button6Click on 2, Button18Click on 3,
  // Button10Click on 4 and Button12Click on 5.
  void Button17Click();
  // Next handlers by page: Button1Click on 0, this one on 1, Button3Click on 2, Button21Click on
  // 3, Button7Click on 4, Button9Click on 5 and Button15Click on 7.
  void Button13Click();
  void Edit1Change();
  void Button5Click();
  void Button6Click();
  void Button3Click();
  void ListBox3Click();
  void CheckBox4Click();
  void Button18Click();
  void Button21Click();
  void Button10Click();
  void Button7Click();
  void Button12Click();
  void Button9Click();
  void Button15Click();
  void Button2Click();
  void Button4Click();
  void Button8Click();
  void Button11Click();
  void Button14Click();

  // The controls belong to their Qt parents and go with the window; do not delete them through
  // these pointers.
  QStackedWidget* PageControl1 = nullptr;
  // Per page, its buttons: Back, Next (or Install, Finish), Cancel.
  QPushButton* BackButton[8] = {};
  // Null on page 6, which has no Next; BackButton is null on pages 0, 6 and 7.
  QPushButton* NextButton[8] = {};
  // Null on page 7.
  QPushButton* CancelButton[8] = {};
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* FreeSpaceLabel = nullptr;
  QPushButton* Button5 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QListWidget* ListBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* DesktopIconCheck = nullptr;
  QLabel* ReadyDestination = nullptr;
  QLabel* ReadyMenuFolder = nullptr;
  QLabel* ReadyDesktopIcon = nullptr;
  QLabel* InstallingPath = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QCheckBox* LaunchCheck = nullptr;

 protected:
  // Qt calls this when the window is closed from its frame, a way out that passes none of the
  // Cancel buttons.
  void closeEvent(QCloseEvent* e) override;

 private:
  void FormCreate();
  void BuildPages();
  QWidget* AddPage(int index, const QString& title, const QString& subtitle);
  void AddButtons(int index, const QString& next, bool back, bool cancel);
  // Only switches the page; contents that depend on earlier choices must be refreshed separately.
  void ShowPage(int index) { PageControl1->setCurrentIndex(index); }
  void AskExit(const QString& caption);
  void FillStartMenuList();
  QString DocumentsDestination() const;

  WizardServices services_;
  // Not owned.
  const Payload* payload_;
  QString InstallDir_;
  bool installing_ = false;
  bool stopRequested_ = false;
};

}  // namespace tess::setup::installer
