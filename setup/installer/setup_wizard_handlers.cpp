// The wizard's handlers: page moves, the destination and Start-menu
// choices, the install step and the finish step.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <unistd.h>

#include "platform/desktop_links.h"
#include "platform/process_start.h"
#include "platform/shell.h"
#include "setup/common/setup_names.h"
#include "setup/installer/free_space.h"
#include "setup/installer/setup_wizard.h"

namespace tess::setup::installer {

WizardServices DefaultWizardServices() {
  WizardServices s;
  s.Dialogs = DefaultSetupDialogs();
  s.IsUserAdmin = [] { return ::geteuid() == 0; };
  s.DocumentsFolder = platform::DocumentsFolder;
  s.Places = UserInstallPlaces;
  s.ChooseFolder = [](QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Browse for Folder"), start,
                                             QFileDialog::ShowDirsOnly);
  };
  s.OpenUrl = platform::OpenUrl;
  s.StartProgram = [](const QString& program, const QString& folder) {
    return platform::StartDetached(program, {}, folder);
  };
  s.EndProgram = [] { QApplication::exit(0); };
  s.Pause = PauseWithEvents;
  return s;
}

QString TForm1::DocumentsDestination() const {
  return services_.DocumentsFolder() + "/" + kMakerFolder;
}

void TForm1::AskExit(const QString& caption) {
  if (services_.Dialogs.AskYesNo(this, kExitQuestion, caption)) services_.EndProgram();
}

void TForm1::Button1Click() { ShowPage(1); }
void TForm1::RadioButton1Click() { NextButton[1]->setEnabled(RadioButton1->isChecked()); }
void TForm1::RadioButton2Click() { NextButton[1]->setEnabled(!RadioButton2->isChecked()); }
void TForm1::Button17Click() { ShowPage(0); }

void TForm1::Button13Click() {
  if (!services_.IsUserAdmin()) Edit1->setText(DocumentsDestination());
  ShowPage(2);
  Edit1Change();
}

void TForm1::Edit1Change() { FreeSpaceLabel->setText(GetFreeSpaceText(Edit1->text())); }

void TForm1::Button5Click() {
  const QString chosen = services_.ChooseFolder(this, Edit1->text());
  if (!chosen.isEmpty()) Edit1->setText(chosen);
}

void TForm1::Button6Click() { ShowPage(1); }

void TForm1::Button3Click() {
  const QString folder = Edit1->text().trimmed();
  // The product folder goes below a folder named from the root.
  if (!QDir::isAbsolutePath(folder)) {
    services_.Dialogs.Inform(this, QStringLiteral("Please enter a folder that begins with \"/\"."),
                             kAppTitle);
    return;
  }
  if (!QFileInfo(folder).isDir() &&
      !services_.Dialogs.AskYesNo(this, kFolderQuestion, QStringLiteral("Tip")))
    return;
  InstallDir_ = folder;
  FillStartMenuList();
  ShowPage(3);
}

void TForm1::FillStartMenuList() {
  ListBox3->clear();
  QDir menu(services_.Places().ApplicationsFolder);
  for (const QString& name : menu.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    ListBox3->addItem(name);
}

void TForm1::ListBox3Click() {
  if (QListWidgetItem* item = ListBox3->currentItem())
    Edit2->setText(item->text() + "/" + kProductName);
}

void TForm1::CheckBox4Click() {
  ListBox3->setEnabled(!CheckBox4->isChecked());
  Edit2->setEnabled(!CheckBox4->isChecked());
}

void TForm1::Button18Click() { ShowPage(2); }
void TForm1::Button21Click() { ShowPage(4); }
void TForm1::Button10Click() { ShowPage(3); }

void TForm1::Button7Click() {
  ReadyDestination->setText(Edit1->text());
  ReadyMenuFolder->setText(Edit2->text());
  ReadyDesktopIcon->setVisible(DesktopIconCheck->isChecked());
  ShowPage(5);
}

void TForm1::Button12Click() { ShowPage(4); }

void TForm1::Button9Click() {
  if (installing_) return;
  installing_ = true;
  stopRequested_ = false;
  const bool admin = services_.IsUserAdmin();
  for (int attempt = 0;; ++attempt) {
    InstallChoices choices;
    choices.Destination = ReadyDestination->text();
    choices.DesktopIcon = DesktopIconCheck->isChecked();
    choices.NoShortcuts = CheckBox4->isChecked();
    choices.MenuFolderName = Edit2->text();
    InstallDir_ = InstallDirFor(choices.Destination);
    ShowPage(6);
    ProgressBar1->setRange(1, static_cast<int>(TargetNames().size()));
    ProgressBar1->setValue(1);
    InstallHooks hooks;
    hooks.StopRequested = [this] {
      QCoreApplication::processEvents();
      return stopRequested_;
    };
    hooks.FileWritten = [this](int n, const QString& path) {
      InstallingPath->setText(path);
      ProgressBar1->setValue(n);
      services_.Pause(18);
    };
    const InstallResult r =
        payload_ ? RunInstall(choices, *payload_, services_.Places(), hooks) : InstallResult{};
    switch (r.Status) {
      case InstallStatus::Installed:
        if (r.MenuFolderFailed) services_.Dialogs.Inform(this, kMenuFailure, kAppTitle);
        if (!r.EntryFailure.isEmpty())
          services_.Dialogs.Inform(
              this, QStringLiteral("The uninstall entry could not be written: ") + r.EntryFailure,
              kAppTitle);
        installing_ = false;
        ShowPage(7);
        return;
      case InstallStatus::Cancelled:
        installing_ = false;
        services_.EndProgram();
        return;
      case InstallStatus::FolderFailed:
        services_.Dialogs.Inform(this, kFolderFailure, kAppTitle);
        ShowPage(2);
        if (!admin) Edit1->setText(DocumentsDestination());
        installing_ = false;
        return;
      case InstallStatus::WriteFailed:
        if (admin && attempt == 0) {
          Edit1->setText(DocumentsDestination());
          ReadyDestination->setText(DocumentsDestination());
          InstallingPath->setText(DocumentsDestination());
          continue;
        }
        services_.Dialogs.Inform(
            this, QString(kInstallFailure) + "\n\n" + r.FailedPath + ": " + r.Reason, kAppTitle);
        ShowPage(2);
        Edit1->setText(DocumentsDestination());
        installing_ = false;
        return;
    }
  }
}

void TForm1::Button15Click() {
  hide();
  services_.OpenUrl(kProductPage);
  if (LaunchCheck->isChecked()) services_.StartProgram(InstallDir_ + kMainProgram, InstallDir_);
  services_.EndProgram();
}

void TForm1::Button2Click() { AskExit(QStringLiteral("Tip")); }
void TForm1::Button4Click() { AskExit(QStringLiteral("Tip")); }
void TForm1::Button8Click() { AskExit(QStringLiteral("Tip")); }
void TForm1::Button11Click() { AskExit(QStringLiteral("Tip")); }

void TForm1::Button14Click() {
  if (!services_.Dialogs.AskYesNo(this, kExitQuestion, QStringLiteral("Tips"))) return;
  // The running step stops before its next file and takes back what it
  // wrote; the program then ends.
  if (installing_) stopRequested_ = true;
  else services_.EndProgram();
}

void TForm1::closeEvent(QCloseEvent* e) {
  if (CurrentPage() == 7) {
    e->accept();
    services_.EndProgram();
    return;
  }
  e->ignore();
  if (!services_.Dialogs.AskYesNo(this, kExitQuestion, QStringLiteral("Tip"))) return;
  if (installing_) stopRequested_ = true;
  else services_.EndProgram();
}

}  // namespace tess::setup::installer
