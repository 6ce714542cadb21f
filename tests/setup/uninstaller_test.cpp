// The uninstaller: what each log line may remove, by table against a planted
// install, and the window driven through its handlers.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <unistd.h>

#include "platform/desktop_links.h"
#include "scratch.h"
#include "setup/common/install_log.h"
#include "setup/uninstaller/log_removal.h"
#include "setup/uninstaller/uninstall_window.h"

namespace tess::setup {
namespace {

using testing::CanonicalPath;
using testing::Exists;
using testing::ReadAll;
using testing::WriteFileWithMode;

// A home with a documents folder holding the maker's folder and the install,
// a desktop, an applications menu and a folder of someone else's files.
class RemovalScopeFixture : public ::testing::Test {
 protected:
  // Builds the tree afresh for each test. A failed ASSERT here returns from SetUp, and the test
  // body is then not run.
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    r_ = CanonicalPath(root_);
    home_ = r_ + "/home";
    install_ = home_ + "/Documents/Quellmark Soft/Quellmark Tessaline";
    for (const QString& d : {install_ + "/Data", install_ + "/OutputVideo", install_ + "/OutputPicture",
                             home_ + "/Desktop", home_ + "/.local/share/applications/Quellmark Tessaline",
                             r_ + "/other"})
      ASSERT_TRUE(QDir().mkpath(d));
    scope_.InstallDir = install_;
    scope_.DesktopFolder = home_ + "/Desktop";
    scope_.ApplicationsFolder = home_ + "/.local/share/applications";
    // Folders the upward climb must leave standing even when they are empty. They lie above the
    // install or the menu folder, so without them removing the last entry could take the user's
    // own folders along.
    scope_.StopFolders = {home_, home_ + "/Documents", home_ + "/Desktop", home_ + "/.local/share",
                          scope_.ApplicationsFolder};
    // Lies outside the install, the desktop and the menu. Tests compare its content later to show
    // that no log line reached it.
    ASSERT_TRUE(WriteFileWithMode(r_ + "/other/precious", "precious"));
  }
  // Makes a symbolic link, or a hard link when hard is true, and returns whether it worked. Both
  // system calls take the existing target first and the new name second. A hard link needs an
  // existing target on the same file system, which holds here because everything is below one
  // root.
  bool Link(const QString& target, const QString& at, bool hard = false) {
    const QByteArray t = QFile::encodeName(target), a = QFile::encodeName(at);
    return (hard ? ::link(t.constData(), a.constData()) : ::symlink(t.constData(), a.constData())) == 0;
  }
  // Writes a desktop entry whose program, working folder and install folder all point to
  // installDir. Passing another folder gives an entry of the same form that belongs to a different
  // install.
  bool Entry(const QString& file, const QString& installDir) {
    platform::DesktopLink link;
    link.Name = "Quellmark Tessaline";
    link.Program = installDir + "/Tessaline";
    link.WorkingDir = installDir;
    link.InstallDir = installDir;
    return platform::WriteDesktopLink(file, link);
  }

  // Deletes the whole tree when the fixture is destroyed, including whatever a removal left
  // behind.
  QTemporaryDir root_;
  QString r_, home_, install_;
  RemovalScope scope_;
};

TEST_F(RemovalScopeFixture, EachLineTouchesOnlyWhatTheInstallMade) {
  const QString apps = scope_.ApplicationsFolder + "/Quellmark Tessaline";
  ASSERT_TRUE(WriteFileWithMode(install_ + "/Tessaline", "program", 0755));
  ASSERT_TRUE(Link(r_ + "/other/precious", install_ + "/Complete.wav"));
  ASSERT_TRUE(Link(r_ + "/other/precious", install_ + "/Load.gif", true));
  // A folder link inside the install that leads out of it. It also keeps Data from being empty
  // later in the table.
  ASSERT_TRUE(Link(r_ + "/other", install_ + "/Data/linked"));
  ASSERT_TRUE(Entry(home_ + "/Desktop/Quellmark Tessaline.desktop", install_));
  ASSERT_TRUE(Entry(apps + "/Help.desktop", install_));
  // Same folder and extension as the install's entry, but made for another install folder, so the
  // location alone must not be enough to remove it.
  ASSERT_TRUE(Entry(home_ + "/Desktop/Other.desktop", r_ + "/elsewhere"));
  ASSERT_TRUE(WriteFileWithMode(home_ + "/Desktop/notes.txt", "mine"));
  ASSERT_TRUE(WriteFileWithMode(install_ + "/OutputVideo/film.mp4", "user's film"));

  struct Row {
    QString line;
    RemovalResult result;
    QString gone;  // a path that no longer exists afterwards
  };
  // The rows share one tree and depend on their order. The second Tessaline line is Absent because
  // the first removed it, and the menu folder can go only after Help.desktop has. The path with
  // four parent steps climbs from the install past Quellmark Soft, Documents and home to the root,
  // so it names the real precious file although its text begins with the install folder. The
  // install folder is Kept because Data and OutputVideo still hold something.
  const std::vector<Row> rows = {
      {install_ + "/Tessaline", RemovalResult::Removed, install_ + "/Tessaline"},
      {install_ + "/Tessaline", RemovalResult::Absent, ""},
      {install_ + "/Help.html", RemovalResult::Absent, ""},
      // A link and a hard link at logged names: the names go, the data stays.
      {install_ + "/Complete.wav", RemovalResult::Removed, install_ + "/Complete.wav"},
      {install_ + "/Load.gif", RemovalResult::Removed, install_ + "/Load.gif"},
      // Through a planted folder link, out of the install.
      {install_ + "/Data/linked/precious", RemovalResult::Refused, ""},
      {install_ + "/../../../../other/precious", RemovalResult::Refused, ""},
      {r_ + "/other/precious", RemovalResult::Refused, ""},
      {"other/precious", RemovalResult::Refused, ""},
      {home_ + "/Desktop/Quellmark Tessaline.desktop", RemovalResult::Removed,
       home_ + "/Desktop/Quellmark Tessaline.desktop"},
      {home_ + "/Desktop/Other.desktop", RemovalResult::Refused, ""},
      {home_ + "/Desktop/notes.txt", RemovalResult::Refused, ""},
      {apps + "/Help.desktop", RemovalResult::Removed, apps + "/Help.desktop"},
      {"<DIR>" + install_ + "/Data", RemovalResult::Kept, ""},  // still holds the planted link
      {"<DIR>" + install_ + "/OutputVideo", RemovalResult::Kept, ""},
      {"<DIR>" + install_ + "/OutputPicture", RemovalResult::Removed, install_ + "/OutputPicture"},
      {"<DIR>" + r_ + "/other", RemovalResult::Refused, ""},
      {"<SDIR>" + r_ + "/other/", RemovalResult::Refused, ""},
      {"<SDIR>" + install_ + "/", RemovalResult::Kept, ""},
      {"<SDIR>" + apps + "/", RemovalResult::Removed, apps},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line.toStdString());
    const LineRemoval r = RemoveLogLine(row.line, scope_);
    EXPECT_EQ(r.Result, row.result) << r.Reason.toStdString();
    // An empty gone means that the row has no path to check. Rows that should leave a file in
    // place are covered by the checks after the loop.
    if (!row.gone.isEmpty()) {
      EXPECT_FALSE(Exists(row.gone));
    }
  }
  // Content is compared, not just existence: emptying the file through the hard link or the
  // symbolic link would leave its name in place.
  EXPECT_EQ(ReadAll(r_ + "/other/precious"), "precious");
  EXPECT_EQ(ReadAll(install_ + "/OutputVideo/film.mp4"), "user's film");
  EXPECT_TRUE(Exists(home_ + "/Desktop/Other.desktop"));
  EXPECT_TRUE(Exists(home_ + "/Desktop/notes.txt"));
  // The climb stopped at the applications folder, empty as it is.
  EXPECT_TRUE(Exists(scope_.ApplicationsFolder));
}

TEST_F(RemovalScopeFixture, ClimbRemovesEmptiedParentsUpToTheUserFolder) {
  // The three folders are empty and go first; while one of them remained, the install folder would
  // be Kept and no climb would start.
  for (const char* d : {"/Data", "/OutputVideo", "/OutputPicture"})
    ASSERT_EQ(RemoveLogLine("<DIR>" + install_ + d, scope_).Result, RemovalResult::Removed);
  const LineRemoval r = RemoveLogLine("<SDIR>" + install_ + "/", scope_);
  EXPECT_EQ(r.Result, RemovalResult::Removed);
  // The climb takes the install folder, then Quellmark Soft, and ends at Documents, which is a
  // stop folder.
  EXPECT_FALSE(Exists(home_ + "/Documents/Quellmark Soft"));
  // An empty documents folder is the user's, not the install's.
  EXPECT_TRUE(Exists(home_ + "/Documents"));
  // Shows that Documents was empty too, so it was the stop list and not some leftover file that
  // saved it.
  EXPECT_EQ(QDir(home_ + "/Documents").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);

  // Outside the user's folders the climb stops below the root's folders.
  const QString opt = r_ + "/opt/Quellmark Soft/Quellmark Tessaline";
  ASSERT_TRUE(QDir().mkpath(opt));
  // A copy, so the fixture's own scope stays as it was. The install folder moves below opt, and
  // opt joins the stop folders.
  RemovalScope optScope = scope_;
  optScope.InstallDir = opt;
  optScope.StopFolders << r_ + "/opt";
  EXPECT_EQ(RemoveLogLine("<SDIR>" + opt + "/", optScope).Result, RemovalResult::Removed);
  EXPECT_FALSE(Exists(r_ + "/opt/Quellmark Soft"));
  EXPECT_TRUE(Exists(r_ + "/opt"));
}

// The window, with its message boxes recorded and no pauses.
class UninstallWindow : public RemovalScopeFixture {
 protected:
  // Builds services that record instead of acting on the desktop. The answer is fixed for the life
  // of the form, and the lambdas write into the fixture, which therefore has to outlive it. The
  // file removal itself is real and works on the scratch tree.
  uninstaller::UninstallServices Services(const QString& programName, bool answerYes = true) {
    uninstaller::UninstallServices s;
    s.Dialogs.AskYesNo = [this, answerYes](QWidget*, const QString& text, const QString& caption) {
      asked_.push_back(caption + ": " + text);
      return answerYes;
    };
    s.Dialogs.Inform = [this](QWidget*, const QString& text, const QString& caption) {
      told_.push_back(caption + ": " + text);
    };
    // The window decides by this path's file name whether it acts as the uninstaller. No file of
    // that name has to exist for these tests.
    s.OwnProgramPath = install_ + "/" + programName;
    s.RemoveUninstallEntry = [this] {
      ++entryRemovals_;
      return true;
    };
    // Keeps the fixture's desktop, menu and stop folders and takes only the install folder from
    // the window, so nothing outside the scratch tree comes into scope.
    s.Scope = [this](const QString& dir) {
      RemovalScope scope = scope_;
      scope.InstallDir = dir;
      return scope;
    };
    s.Pause = [](int) {};
    return s;
  }
  // A failed ASSERT here returns only from this helper; the calling test is marked as failed but
  // goes on.
  void WriteLog(const QByteArray& text) {
    ASSERT_TRUE(WriteFileWithMode(install_ + "/Uninstall.txt", text));
  }

  std::vector<QString> asked_, told_;
  int entryRemovals_ = 0;
};

TEST_F(UninstallWindow, AsksOnlyUnderItsOwnNameAndNoChangesNothing) {
  // The log is valid and names a real file, so only the answer no stands between the timer and its
  // removal.
  WriteLog("Quellmark Tessaline Uninstall\r\n" + (install_ + "/Tessaline\r\n").toUtf8());
  ASSERT_TRUE(WriteFileWithMode(install_ + "/Tessaline", "program"));
  {
    uninstaller::TForm1 form(Services("Rimbolt", false));
    EXPECT_FALSE(form.FormCreate());
    // Called although FormCreate returned false: a tick after a refusal must still do nothing.
    form.Timer1Timer();
  }
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], QString("Tip: ") + uninstaller::kConfirmText);
  EXPECT_TRUE(Exists(install_ + "/Tessaline"));
  EXPECT_EQ(entryRemovals_, 0);
  // The name has to match exactly, with its case and no extension. Under other names FormCreate
  // returns true without asking, which is why the count of questions stays at one after the loop.
  for (const char* other : {"rimbolt", "Rimbolt.tmp"}) {
    uninstaller::TForm1 form(Services(other, false));
    EXPECT_TRUE(form.FormCreate()) << other;
  }
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(UninstallWindow, RefusesAMissingOrForeignLog) {
  // The first entry is a marker for writing no log at all. The others differ from the expected
  // first line in case, by one space before the line end, or by being empty, so the header is
  // compared exactly.
  for (const QByteArray& log : {QByteArray("<none>"), QByteArray("quellmark tessaline uninstall\r\n"),
                                QByteArray("Quellmark Tessaline Uninstall \r\n"), QByteArray("")}) {
    // Clears the log of the previous pass. On the first pass there is none, and the failed removal
    // is ignored.
    QFile::remove(install_ + "/Uninstall.txt");
    if (log != "<none>") WriteLog(log);
    told_.clear();
    uninstaller::TForm1 form(Services("Rimbolt"));
    EXPECT_FALSE(form.FormCreate()) << log.constData();
    EXPECT_EQ(told_, (std::vector<QString>{"Quellmark Tessaline Uninstall: Uninstall error!"}));
    form.Timer1Timer();
    EXPECT_EQ(entryRemovals_, 0);
  }
}

TEST_F(UninstallWindow, RemovesTheEntryThenTheLinesAndNamesWhatStayed) {
  ASSERT_TRUE(WriteFileWithMode(install_ + "/Tessaline", "program", 0755));
  ASSERT_TRUE(WriteFileWithMode(install_ + "/OutputVideo/film.mp4", "user's film"));
  // The log names itself before the folders. The window must therefore have read the lines before
  // it removes the log, or the folder lines after it would be lost.
  WriteLog(InstallLogText({"Quellmark Tessaline Uninstall", install_ + "/Tessaline",
                           install_ + "/Uninstall.txt", r_ + "/other/precious",
                           "<DIR>" + install_ + "/Data", "<DIR>" + install_ + "/OutputVideo",
                           "<DIR>" + install_ + "/OutputPicture", "<SDIR>" + install_ + "/"}));
  uninstaller::TForm1 form(Services("Rimbolt"));
  ASSERT_TRUE(form.FormCreate());
  // One call works through the whole log; no further ticks are needed to reach Finished.
  form.Timer1Timer();
  EXPECT_TRUE(form.Finished());
  EXPECT_EQ(entryRemovals_, 1);
  EXPECT_EQ(form.ProgressBar1->value(), form.ProgressBar1->maximum());
  // Eight lines were logged, and the header is not a step, which leaves 7. Lines that were refused
  // or kept count as well, so the bar still ends full.
  EXPECT_EQ(form.ProgressBar1->maximum(), 7);
  EXPECT_FALSE(Exists(install_ + "/Tessaline"));
  EXPECT_FALSE(Exists(install_ + "/Uninstall.txt"));
  EXPECT_FALSE(Exists(install_ + "/Data"));
  EXPECT_EQ(ReadAll(r_ + "/other/precious"), "precious");
  EXPECT_EQ(ReadAll(install_ + "/OutputVideo/film.mp4"), "user's film");
  ASSERT_EQ(told_.size(), 1u);
  const QString& closing = told_[0];
  EXPECT_TRUE(closing.startsWith("Tip: Quellmark Tessaline was removed from your computer, except"))
      << closing.toStdString();
  // Each thing left behind is named with its reason: the outside file was refused, OutputVideo
  // holds the film, and the install folder stays because OutputVideo does.
  EXPECT_TRUE(closing.contains(r_ + "/other/precious (not a file of the install)"));
  EXPECT_TRUE(closing.contains(install_ + "/OutputVideo (not empty)"));
  EXPECT_TRUE(closing.contains(install_ + " (not empty)"));
  EXPECT_FALSE(closing.contains("successfully"));
}

TEST_F(UninstallWindow, EverythingGoneSaysSo) {
  ASSERT_TRUE(WriteFileWithMode(install_ + "/Tessaline", "program", 0755));
  WriteLog(InstallLogText({"Quellmark Tessaline Uninstall", install_ + "/Tessaline",
                           install_ + "/Uninstall.txt", "<DIR>" + install_ + "/Data",
                           "<DIR>" + install_ + "/OutputVideo", "<DIR>" + install_ + "/OutputPicture",
                           "<SDIR>" + install_ + "/"}));
  uninstaller::TForm1 form(Services("Rimbolt"));
  ASSERT_TRUE(form.FormCreate());
  form.show();
  // After FormCreate has agreed, showing the form leaves the timer running. The test then calls
  // the handler itself instead of waiting for the interval.
  EXPECT_TRUE(form.Timer1.isActive());
  form.Timer1Timer();
  EXPECT_EQ(told_, (std::vector<QString>{QString("Tip: ") + uninstaller::kRemovedText}));
  // The install was the only thing in the maker's folder, so the climb takes that folder as well.
  EXPECT_FALSE(Exists(home_ + "/Documents/Quellmark Soft"));
  // The window closes by itself once its closing message has been answered.
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace tess::setup
