// The built installer's payload installed through the wizard into a scratch
// home, as a user's and as root's install: every file, the log, the links and
// the uninstall entry checked; the installed program started; the installed
// uninstaller run over it.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <QUrl>

#include <csignal>
#include <unistd.h>

#include "platform/desktop_links.h"
#include "platform/uninstall_entry.h"
#include "scratch.h"
#include "recording_wizard.h"
#include "scratch_home.h"
#include "setup/common/install_log.h"
#include "setup/installer/install_step.h"
#include "setup/installer/setup_wizard.h"

namespace tess::setup::installer {
namespace {

using testing::Exists;
using testing::ModeOf;
using testing::ReadAll;

// The built programs and library are compared with the build tree and the plain data files with
// the source tree, so both must be in place when the test runs.
const QString kStage = QStringLiteral(TESS_PROGRAM_DIR "/setup/installer/payload");
const QString kAssets = QStringLiteral(TESS_SOURCE_DIR "/assets");

// What each installed file must hold, and its mode.
struct Expected {
  QString name, source;
  int mode;
};
// The order of the rows matters: ExpectedLog() writes one line per row in this order and the log
// is compared as a whole. A file added here also changes the count of 10 that RunWizard() expects
// of the progress bar.
const std::vector<Expected>& ExpectedFiles() {
  static const std::vector<Expected> files = {
      {"Help.html", kAssets + "/program/Help.html", 0644},
      {"Tessaline", kStage + "/Tessaline", 0755},
      {"Complete.wav", kAssets + "/program/Complete.wav", 0644},
      {"Upgrade", kStage + "/Upgrade", 0755},
      {"Rimbolt", kStage + "/Rimbolt", 0755},
      {"Se001.ini", kAssets + "/Se001.ini", 0644},
      {"format.dat", kAssets + "/program/format.dat", 0644},
      {"Load.gif", kAssets + "/program/Load.gif", 0644},
      {"Data/libdvddec.so", kStage + "/libdvddec.so", 0755},
      {"Data/oldfilm.dat", kAssets + "/data/oldfilm.dat", 0644},
  };
  return files;
}

class Install : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on an open
  // payload.
  void SetUp() override {
    QString error;
    ASSERT_TRUE(payload_.Open(QStringLiteral(TESS_PROGRAM_DIR "/TessalineSetup"), &error))
        << error.toStdString();
  }

  // The folder lookups are the real ones, so a ScratchHome must be alive before a wizard is made.
  // Without it the links and the uninstall entry would land in the home of whoever runs the tests.
  WizardServices Services() { return r_.Services(platform::DocumentsFolder, UserInstallPlaces); }

  // Walks the wizard from the welcome page to the finish page.
  void RunWizard(const QString& destination, bool desktopIcon, bool noShortcuts) {
    // Each run gets a fresh wizard, while the payload and the recorder belong to the fixture. What
    // is asked, told and done therefore adds up over several runs in one test.
    TForm1 w(Services(), &payload_);
    w.Button1Click();
    w.RadioButton1->setChecked(true);
    w.RadioButton1Click();
    w.Button13Click();
    // An empty destination leaves the wizard's own proposal, the folder below Documents, in the
    // field.
    if (!destination.isEmpty()) w.Edit1->setText(destination);
    w.Button3Click();
    w.CheckBox4->setChecked(noShortcuts);
    w.CheckBox4Click();
    w.Button21Click();
    w.DesktopIconCheck->setChecked(desktopIcon);
    w.Button7Click();
    w.Button9Click();
    // Page 7 is reached when the install went through; otherwise the last message the wizard told
    // is printed as the likely reason.
    ASSERT_EQ(w.CurrentPage(), 7) << (r_.told.empty() ? "" : r_.told.back().toStdString());
    // One step for each row of ExpectedFiles(), ten in all.
    EXPECT_EQ(w.ProgressBar1->value(), 10);
    installDir_ = w.InstallDir();
    w.Button15Click();
  }

  // Contents come before the folder that holds them: the three inner folders before the install
  // folder, the four links before the menu folder. With both the icon and the menu there are 1 +
  // 10 + 1 + 1 + 3 + 1 + 5 = 22 lines; with neither, 16.
  std::vector<QString> ExpectedLog(const testing::ScratchHome& home, bool desktopIcon, bool noShortcuts) const {
    const QString& d = installDir_;
    std::vector<QString> log = {"Quellmark Tessaline Uninstall"};
    for (const Expected& e : ExpectedFiles()) log.push_back(d + e.name);
    log.push_back(d + "Uninstall.txt");
    if (desktopIcon) log.push_back(home.Desktop() + "/Quellmark Tessaline.desktop");
    log.push_back("<DIR>" + d + "Data");
    log.push_back("<DIR>" + d + "OutputVideo");
    log.push_back("<DIR>" + d + "OutputPicture");
    log.push_back("<SDIR>" + d);
    if (!noShortcuts) {
      const QString menu = home.Applications() + "/Quellmark Tessaline/";
      for (const char* link : {"Quellmark Tessaline.desktop", "Help.desktop", "Uninstall.desktop",
                               "Quellmark Tessaline on the web.desktop"})
        log.push_back(menu + link);
      log.push_back("<SDIR>" + menu);
    }
    return log;
  }

  void CheckFilesAndEntry() {
    for (const Expected& e : ExpectedFiles()) {
      SCOPED_TRACE(e.name.toStdString());
      // Compared inside EXPECT_TRUE so that a mismatch does not print whole binaries into the test
      // output.
      EXPECT_TRUE(ReadAll(installDir_ + e.name) == ReadAll(e.source));
      // ModeOf() gives -1 for a missing file, so an absent file fails here too.
      EXPECT_EQ(ModeOf(installDir_ + e.name), e.mode);
    }
    const auto entry = platform::ReadUninstallEntry();
    // Compared as an ordered list: a value that is missing, extra or in another place fails. The
    // uninstall command is in quotes because the folder names hold spaces; the icon and the
    // location are bare paths.
    const std::vector<std::pair<QString, QString>> expected = {
        {"DisplayName", "Quellmark Tessaline"},
        {"UninstallString", "\"" + installDir_ + "Rimbolt\""},
        {"DisplayIcon", installDir_ + "Tessaline"},
        {"InstallLocation", installDir_},
        {"Publisher", "Quellmark Soft"},
        {"URLInfoAbout", "https://www.tessaline.example.org/tessaline/"},
        {"HelpLink", "https://www.tessaline.example.org/tessaline/"},
        {"URLUpdateInfo", "https://www.tessaline.example.org/tessaline/"},
    };
    EXPECT_EQ(entry, expected);
  }

  // Expects a run that made both the desktop icon and the menu, as RunWizard(..., true, false)
  // does.
  void CheckLinks(const testing::ScratchHome& home) {
    const QString d = installDir_;
    const QString menu = home.Applications() + "/Quellmark Tessaline/";
    struct Link {
      QString file;
      QString needle;
    };
    // Each needle ends in a line feed, so a longer value that merely starts the same way does not
    // match.
    for (const Link& l : {Link{home.Desktop() + "/Quellmark Tessaline.desktop", "Exec=\"" + d + "Tessaline\"\n"},
                          Link{menu + "Quellmark Tessaline.desktop", "Exec=\"" + d + "Tessaline\"\n"},
                          Link{menu + "Uninstall.desktop", "Exec=\"" + d + "Rimbolt\"\n"},
                          Link{menu + "Help.desktop", "URL=" + QUrl::fromLocalFile(d + "Help.html").toString() + "\n"},
                          Link{menu + "Quellmark Tessaline on the web.desktop",
                               "URL=https://www.tessaline.example.org/tessaline/\n"}}) {
      SCOPED_TRACE(l.file.toStdString());
      const QString text = QString::fromUtf8(ReadAll(l.file));
      EXPECT_TRUE(text.contains(l.needle)) << text.toStdString();
      // The links that start a program must also name their working folder, written without the
      // closing slash that installDir_ carries.
      if (text.contains("Exec=")) {
        EXPECT_TRUE(text.contains("Path=" + d.chopped(1) + "\n"));
      }
      // Asked of each link, the help and web ones included, although the web link's address says
      // nothing of the folder.
      EXPECT_EQ(platform::DesktopLinkInstallDir(l.file), d.chopped(1));
    }
  }

  // Starts the installed program headless; true once it has come up (its
  // first showing writes the day of use into its settings).
  bool InstalledProgramComesUp(const testing::ScratchHome& home) {
    QProcess program;
    program.setProcessEnvironment(home.Environment());
    program.setWorkingDirectory(installDir_);
    program.start(installDir_ + "Tessaline", {});
    if (!program.waitForStarted(10000)) return false;
    bool up = false;
    // Waits up to 300 times 100 ms, about 30 seconds. waitForFinished() serves as the pause and
    // returns early if the program ends, which then stops the loop as well.
    for (int i = 0; i < 300 && !up && program.state() == QProcess::Running; ++i) {
      program.waitForFinished(100);
      up = ReadAll(installDir_ + "Se001.ini").contains("Date_count=");
    }
    // A polite request to end comes first; the program is killed if it is still there after ten
    // seconds, so that it does not outlive the scratch home.
    program.terminate();
    if (!program.waitForFinished(10000)) {
      program.kill();
      program.waitForFinished(5000);
    }
    return up;
  }

  // Runs the installed uninstaller. Under its own name it asks first, and
  // headless nobody can answer; a second name of the same file (a hard
  // link) goes straight on, as the uninstaller does under any other name.
  // It is stopped once its closing message shows.
  void RunInstalledUninstaller(const testing::ScratchHome& home, bool keepRunName = false) {
    const QString runAs = installDir_ + "rimbolt-run";
    // link() fails if the name is already there, so an earlier run that kept the name would stop
    // this one in the same folder.
    ASSERT_EQ(::link(QFile::encodeName(installDir_ + "Rimbolt").constData(),
                     QFile::encodeName(runAs).constData()), 0);
    QProcess rimbolt;
    rimbolt.setProcessEnvironment(home.Environment());
    rimbolt.start(runAs, {});
    ASSERT_TRUE(rimbolt.waitForStarted(10000));
    // The log's disappearance shows that the uninstaller has got through the install folder's
    // lines; the wait is capped at about 30 seconds.
    for (int i = 0; i < 300 && Exists(installDir_ + "Uninstall.txt"); ++i) rimbolt.waitForFinished(100);
    // The last line, the menu folder's, comes a second after the install's.
    for (int i = 0; i < 50 && Exists(home.Applications() + "/Quellmark Tessaline"); ++i)
      rimbolt.waitForFinished(100);
    // Half a second more for the closing message. Nobody can dismiss it headless, so the process
    // is killed rather than waited for.
    rimbolt.waitForFinished(500);
    rimbolt.kill();
    rimbolt.waitForFinished(5000);
    // The second name is a file in the install folder that the log does not list. It is removed
    // here so that the caller sees just what the uninstaller left; a caller that keeps it must
    // expect the folder to stay.
    if (!keepRunName) {
      ASSERT_TRUE(QFile::remove(runAs));
    }
  }

  Payload payload_;
  testing::RecordingWizard r_;
  // Set by RunWizard() and ends in a slash, so names are appended to it directly. The checks and
  // the uninstaller run need it set first.
  QString installDir_;
};

TEST_F(Install, LogLinesForEachCombinationOfTheTwoTasks) {
  for (bool desktopIcon : {true, false}) {
    for (bool noShortcuts : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "desktop " << desktopIcon << " no shortcuts " << noShortcuts);
      // A new home for each of the four combinations; a link left by an earlier one would spoil
      // the Exists() checks below.
      testing::ScratchHome home;
      RunWizard(QString(), desktopIcon, noShortcuts);
      EXPECT_EQ(installDir_, home.Documents() + "/Quellmark Soft/Quellmark Tessaline/");
      std::vector<QString> log;
      ASSERT_EQ(ReadInstallLog(installDir_ + "Uninstall.txt", log), InstallLogStatus::Ok);
      EXPECT_EQ(log, ExpectedLog(home, desktopIcon, noShortcuts));
      // Checks the raw bytes, since the parsed lines do not show how they ended: the last line too
      // must be closed by CR LF.
      EXPECT_TRUE(ReadAll(installDir_ + "Uninstall.txt").endsWith(".desktop\r\n") ||
                  ReadAll(installDir_ + "Uninstall.txt").endsWith("/\r\n"));
      EXPECT_EQ(Exists(home.Desktop() + "/Quellmark Tessaline.desktop"), desktopIcon);
      EXPECT_EQ(Exists(home.Applications() + "/Quellmark Tessaline"), !noShortcuts);
    }
  }
}

TEST_F(Install, UsersInstallRunsAndIsRemovedKeepingTheUsersFiles) {
  testing::ScratchHome home;
  RunWizard(QString(), true, false);
  EXPECT_EQ(installDir_, home.Documents() + "/Quellmark Soft/Quellmark Tessaline/");
  // Exactly one question: the folder dialog records into the same list, so this also shows that it
  // was never opened.
  EXPECT_EQ(r_.asked, (std::vector<QString>{QString("Tip: ") + kFolderQuestion}));
  CheckFilesAndEntry();
  CheckLinks(home);
  // The recorder only notes these requests, so no browser or program starts here; their order is
  // part of the check.
  EXPECT_EQ(r_.done, (std::vector<QString>{"open https://www.tessaline.example.org/tessaline/",
                                         "start " + installDir_ + "Tessaline in " + installDir_, "end"}));
  for (const char* sub : {"OutputVideo", "OutputPicture"}) EXPECT_TRUE(QFileInfo(installDir_ + sub).isDir());

  // Planted by someone: a link and a hard link at installed names, pointing
  // at files of the user's that must survive.
  const QString mine = home.Home() + "/mine.txt", hard = home.Home() + "/hard.txt";
  ASSERT_TRUE(testing::WriteFileWithMode(mine, "my notes"));
  ASSERT_TRUE(testing::WriteFileWithMode(hard, "my other notes"));
  ASSERT_TRUE(QFile::remove(installDir_ + "Complete.wav"));
  // An uninstaller that followed the link would take mine.txt instead of the link.
  ASSERT_EQ(::symlink(QFile::encodeName(mine).constData(), QFile::encodeName(installDir_ + "Complete.wav").constData()), 0);
  ASSERT_TRUE(QFile::remove(installDir_ + "Load.gif"));
  // Both names share one file, so removing the installed name is harmless, but emptying or
  // overwriting it first would destroy hard.txt.
  ASSERT_EQ(::link(QFile::encodeName(hard).constData(), QFile::encodeName(installDir_ + "Load.gif").constData()), 0);
  // Keeps OutputVideo from being empty, and with it the folders above; the empty OutputPicture
  // must still go.
  ASSERT_TRUE(testing::WriteFileWithMode(installDir_ + "OutputVideo/holiday.mp4", "user's film"));

  RunInstalledUninstaller(home);
  EXPECT_EQ(ReadAll(mine), "my notes");
  EXPECT_EQ(ReadAll(hard), "my other notes");
  EXPECT_EQ(ReadAll(installDir_ + "OutputVideo/holiday.mp4"), "user's film");
  // Of the install only the folders holding the user's film remain.
  QStringList left;
  // Hidden brings in .config and .local, and System brings in dangling links, which would
  // otherwise go unnoticed.
  QDirIterator it(home.Home(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) left << it.next().mid(home.Home().size());
  // The iterator promises no order, so the list is sorted before it is compared.
  left.sort();
  EXPECT_EQ(left.join("\n").toStdString(),
            QStringList({"/.config", "/.config/user-dirs.dirs", "/.local", "/.local/share",
                         "/.local/share/applications", "/Desktop", "/Documents",
                         "/Documents/Quellmark Soft", "/Documents/Quellmark Soft/Quellmark Tessaline",
                         "/Documents/Quellmark Soft/Quellmark Tessaline/OutputVideo",
                         "/Documents/Quellmark Soft/Quellmark Tessaline/OutputVideo/holiday.mp4",
                         "/hard.txt", "/mine.txt"})
                .join("\n")
                .toStdString());
}

TEST_F(Install, RootsInstallRunsAgainOverItselfAndIsRemovedWhole) {
  testing::ScratchHome home;
  // Changes only what the wizard is told about the user; the process gains no rights, and the
  // places still lie in the scratch home.
  r_.admin = true;
  const QString opt = home.Root() + "/opt/Quellmark Soft";
  RunWizard(opt, true, false);
  EXPECT_EQ(installDir_, opt + "/Quellmark Tessaline/");
  CheckFilesAndEntry();
  CheckLinks(home);
  // Must follow CheckFilesAndEntry(): the started program writes into Se001.ini, which then no
  // longer equals its source.
  EXPECT_TRUE(InstalledProgramComesUp(home));

  // Again over the install: every file replaced, log and entry rewritten.
  ASSERT_TRUE(QFile::remove(installDir_ + "Tessaline"));
  // Wrong in both bytes and mode, so the second run has to put both right.
  ASSERT_TRUE(testing::WriteFileWithMode(installDir_ + "Tessaline", "damaged", 0600));
  ASSERT_TRUE(testing::WriteFileWithMode(installDir_ + "Uninstall.txt", "old log"));
  RunWizard(opt, true, true);
  CheckFilesAndEntry();
  std::vector<QString> log;
  ASSERT_EQ(ReadInstallLog(installDir_ + "Uninstall.txt", log), InstallLogStatus::Ok);
  EXPECT_EQ(log, ExpectedLog(home, true, true));

  // The menu entries of the first run are not in the new log and stay.
  // Of the install only the uninstaller's second name, the test's own, is
  // left (and the folders that hold it).
  RunInstalledUninstaller(home, /*keepRunName=*/true);
  QStringList left;
  // Looks below opt alone, because the first run's menu entries are still in the home.
  QDirIterator it(home.Root() + "/opt", QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) left << it.next().mid(home.Root().size());
  left.sort();
  EXPECT_EQ(left.join(", ").toStdString(),
            "/opt/Quellmark Soft, /opt/Quellmark Soft/Quellmark Tessaline, "
            "/opt/Quellmark Soft/Quellmark Tessaline/rimbolt-run");
  EXPECT_TRUE(Exists(home.Root() + "/opt"));
  EXPECT_FALSE(Exists(home.Desktop() + "/Quellmark Tessaline.desktop"));
  EXPECT_FALSE(Exists(home.UninstallKey()));
}

TEST_F(Install, FailedWriteNamesThePathAndLeavesNothing) {
  testing::ScratchHome home;
  // The folder put in the file's place has a folder inside it, so it cannot be replaced by a
  // rename or removed as an empty one.
  const QString dest = home.Root() + "/dest";
  // A folder where a file is to go: the write of "Tessaline" fails.
  ASSERT_TRUE(QDir().mkpath(dest + "/Quellmark Tessaline/Tessaline/inside"));
  // Clicked through by hand, since RunWizard() insists on reaching the finish page.
  TForm1 w(Services(), &payload_);
  w.Button1Click();
  w.Button13Click();
  w.Edit1->setText(dest);
  w.Button3Click();
  w.Button21Click();
  w.Button7Click();
  w.Button9Click();
  EXPECT_EQ(w.CurrentPage(), 2);
  ASSERT_EQ(r_.told.size(), 1u);
  EXPECT_TRUE(r_.told[0].startsWith(QString("Setup: ") + kInstallFailure));
  EXPECT_TRUE(r_.told[0].contains(dest + "/Quellmark Tessaline/Tessaline: ")) << r_.told[0].toStdString();
  // After the failure the field holds the proposal again, not the folder that was typed.
  EXPECT_EQ(w.Edit1->text(), home.Documents() + "/Quellmark Soft");
  // Help.html stands before Tessaline in the install order, so it was already written and had to
  // be taken back.
  EXPECT_FALSE(Exists(dest + "/Quellmark Tessaline/Help.html"));
  EXPECT_FALSE(Exists(dest + "/Quellmark Tessaline/Uninstall.txt"));
  EXPECT_FALSE(Exists(home.UninstallKey()));
  EXPECT_FALSE(Exists(home.Desktop() + "/Quellmark Tessaline.desktop"));
}

TEST_F(Install, CancelDuringTheCopyTakesBackWhatThisRunWrote) {
  testing::ScratchHome home;
  InstallChoices choices;
  choices.Destination = home.Root() + "/dest";
  int written = 0;
  InstallHooks hooks;
  // Asks to stop at exactly three files, so it relies on being called between the third file and
  // the fourth.
  hooks.StopRequested = [&] { return written == 3; };
  hooks.FileWritten = [&](int, const QString&) { ++written; };
  const InstallResult r = RunInstall(choices, payload_, UserInstallPlaces(), hooks);
  EXPECT_EQ(r.Status, InstallStatus::Cancelled);
  // The destination did not exist before, so the folders made for the copy must go as well as the
  // three files.
  EXPECT_FALSE(Exists(choices.Destination));
}

}  // namespace
}  // namespace tess::setup::installer
