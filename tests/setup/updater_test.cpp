// The updater: the update list's lines and confinement by table, the run with
// its waits injected, and the built program against a stand-in main program
// that holds the single-instance lock.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <unistd.h>

#include "scratch.h"
#include "setup/updater/update_list.h"
#include "setup/updater/updater.h"

namespace tess::setup {
namespace {

using testing::CanonicalPath;
using testing::Exists;
using testing::ModeOf;
using testing::ReadAll;
using testing::WriteFileWithMode;

// Checks an update from its list to the restarted program, first by parsing alone, then with
// injected services, then with real processes. The list's first line names the program to start,
// and each later line names a download whose path without its last character is the file to
// replace. RunUpdate reads the list, waits for the instance lock, copies the downloads in order,
// then deletes them with the list and starts the program. When the lock or a copy stays blocked
// past the limit, it shows one message, deletes nothing and starts nothing.
TEST(UpdateList, LinesAndConfinement) {
  QTemporaryDir dir;
  const QString f = CanonicalPath(dir);
  ASSERT_TRUE(QDir().mkpath(f + "/Data"));
  QTemporaryDir elsewhere;
  // A folder of the install that is really a link out of it.
  ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                      QFile::encodeName(f + "/Out").constData()), 0);
  struct Row {
    QByteArray text;
    UpdateListStatus status;
    QString program;
    // Both paths are written without the folder, which is put in front when they are compared.
    std::vector<std::pair<QString, QString>> steps;  // download, target (below f)
  };
  // Refused lists fail for different reasons. The program must be a name inside the folder, so an
  // absolute path, a parent step and a blank first line are out. A target is judged after its last
  // character is cut: /etc/passwdX becomes /etc/passwd, X becomes nothing, and Data/. becomes the
  // folder Data/ itself. Out/victim1 looks local but passes through the link. A text with no bytes
  // at all is Empty, not Refused.
  const std::vector<Row> rows = {
      {"", UpdateListStatus::Empty, "", {}},
      {"Tessaline\r\n", UpdateListStatus::Ok, "/Tessaline", {}},
      {"Tessaline", UpdateListStatus::Ok, "/Tessaline", {}},
      // CR LF as the main program writes it: the CR goes, then the last
      // character, so the target is "Tessaline", not "Tessaline1".
      {"Tessaline\r\n" + (f + "/Tessaline1\r\n").toUtf8() + (f + "/Data/oldfilm.datX\r\n").toUtf8(),
       UpdateListStatus::Ok, "/Tessaline",
       {{"/Tessaline1", "/Tessaline"}, {"/Data/oldfilm.datX", "/Data/oldfilm.dat"}}},
      {"Tessaline\n" + (f + "/format.dat_\n").toUtf8(), UpdateListStatus::Ok, "/Tessaline",
       {{"/format.dat_", "/format.dat"}}},
      {"Tessaline\nData/x.so1\n", UpdateListStatus::Ok, "/Tessaline", {{"/Data/x.so1", "/Data/x.so"}}},
      {"/bin/sh\n", UpdateListStatus::Refused, "", {}},
      {"../Tessaline\n", UpdateListStatus::Refused, "", {}},
      {"\r\n", UpdateListStatus::Refused, "", {}},
      {"Tessaline\n/etc/passwdX\n", UpdateListStatus::Refused, "", {}},
      {"Tessaline\n" + (f + "/../x1\n").toUtf8(), UpdateListStatus::Refused, "", {}},
      {"Tessaline\n" + (f + "/Out/victim1\n").toUtf8(), UpdateListStatus::Refused, "", {}},
      {"Tessaline\n" + (f + "/Data/.\n").toUtf8(), UpdateListStatus::Refused, "", {}},
      {"Tessaline\n" + (f + "/Data/x\n\n").toUtf8(), UpdateListStatus::Refused, "", {}},
      {"Tessaline\nX\n", UpdateListStatus::Refused, "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.toStdString());
    const UpdateListResult r = ParseUpdateList(row.text, f);
    EXPECT_EQ(r.Status, row.status) << r.Refusal.toStdString();
    // For a list that is not Ok only the status matters; the parsed parts are not looked at.
    if (row.status != UpdateListStatus::Ok) continue;
    EXPECT_EQ(r.List.Program, f + row.program);
    // Must be an ASSERT: with a wrong count the loop below could index past the end of the parsed
    // steps.
    ASSERT_EQ(r.List.Steps.size(), row.steps.size());
    for (size_t i = 0; i < row.steps.size(); ++i) {
      EXPECT_EQ(r.List.Steps[i].Download, f + row.steps[i].first);
      EXPECT_EQ(r.List.Steps[i].Target, f + row.steps[i].second);
    }
  }
}

// An install folder with two installed files and their downloads.
class UpdaterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    f_ = CanonicalPath(dir_);
    // The installed files get modes unlike the 0600 of their downloads, so a test can tell whether
    // a copy kept the old file's mode or brought its own.
    ASSERT_TRUE(WriteFileWithMode(f_ + "/Tessaline", "old program", 0755));
    ASSERT_TRUE(WriteFileWithMode(f_ + "/Data/oldfilm.dat", "old clip", 0640));
    ASSERT_TRUE(WriteFileWithMode(f_ + "/Tessaline1", "new program", 0600));
    ASSERT_TRUE(WriteFileWithMode(f_ + "/Data/oldfilm.dat1", "new clip", 0600));
    // Only prepared here. Each test writes the list itself, because some need another one or none.
    list_ = "Tessaline\r\n" + (f_ + "/Tessaline1\r\n").toUtf8() +
            (f_ + "/Data/oldfilm.dat1\r\n").toUtf8();
    // Fails for the first lockBusyTries_ calls and then succeeds: with 5, calls one to five return
    // false and the sixth takes the lock. The counter is not reset between two runs in one test.
    services_.TakeInstanceLock = [this] { return ++lockTries_ > lockBusyTries_; };
    services_.ReleaseInstanceLock = [this] { ++releases_; };
    // Notes the target before trying, so a repeated or failed copy would appear in copies_ too.
    // The copy itself is the real one.
    services_.CopyOver = [this](const QString& from, const QString& to) {
      copies_.push_back(to.mid(f_.size()));
      return CopyDownloadOver(from, to);
    };
    services_.StartProgram = [this](const QString& program, const QString& folder) {
      started_.push_back(program + " in " + folder);
      return true;
    };
    services_.ShowMessage = [this](const QString& text) { messages_.push_back(text); };
    // Short waits and a limit of 300 ms keep the failing runs quick while leaving room for many
    // tries.
    services_.BetweenTries = [] { ::usleep(1000); };
    services_.RetryLimitMs = 300;
  }
  void WriteList(const QByteArray& text) {
    ASSERT_TRUE(WriteFileWithMode(f_ + "/Update.dat", text));
  }

  QTemporaryDir dir_;
  QString f_;
  QByteArray list_;
  UpdaterServices services_;
  int lockTries_ = 0;
  int lockBusyTries_ = 0;
  int releases_ = 0;
  std::vector<QString> copies_, started_, messages_;
};

TEST_F(UpdaterRun, ReplacesInOrderKeepingModesThenCleansUpAndStarts) {
  WriteList(list_);
  lockBusyTries_ = 5;  // the main program is still ending
  EXPECT_EQ(RunUpdate(f_, services_), UpdateOutcome::Done);
  // One entry for each target, in the order of the list, shows that no copy was repeated.
  EXPECT_EQ(copies_, (std::vector<QString>{"/Tessaline", "/Data/oldfilm.dat"}));
  EXPECT_EQ(ReadAll(f_ + "/Tessaline"), "new program");
  // The download had 0600; had its mode come along, the program could no longer be started.
  EXPECT_EQ(ModeOf(f_ + "/Tessaline"), 0755);
  EXPECT_EQ(ReadAll(f_ + "/Data/oldfilm.dat"), "new clip");
  EXPECT_EQ(ModeOf(f_ + "/Data/oldfilm.dat"), 0640);
  for (const char* gone : {"/Tessaline1", "/Data/oldfilm.dat1", "/Update.dat"})
    EXPECT_FALSE(Exists(f_ + gone)) << gone;
  EXPECT_EQ(started_, (std::vector<QString>{f_ + "/Tessaline in " + f_}));
  // The lock taken after the busy tries is given back exactly once.
  EXPECT_EQ(releases_, 1);
  EXPECT_TRUE(messages_.empty());
  // No temporary file is left beside the targets.
  EXPECT_EQ(QDir(f_).entryList(QDir::Files | QDir::Hidden).join(","), "Tessaline");
}

TEST_F(UpdaterRun, OnlyLineOneStartsTheProgramAndRemovesTheList) {
  // No downloads is a valid update: the list is still used up and the program still started.
  WriteList("Tessaline\r\n");
  EXPECT_EQ(RunUpdate(f_, services_), UpdateOutcome::Done);
  EXPECT_TRUE(copies_.empty());
  EXPECT_FALSE(Exists(f_ + "/Update.dat"));
  EXPECT_EQ(started_.size(), 1u);
}

TEST_F(UpdaterRun, NoListOrEmptyListChangesNothing) {
  EXPECT_EQ(RunUpdate(f_, services_), UpdateOutcome::NoList);
  WriteList("");
  EXPECT_EQ(RunUpdate(f_, services_), UpdateOutcome::EmptyList);
  // An empty list is left where it is, unlike a list with only the program's name, which is
  // removed.
  EXPECT_TRUE(Exists(f_ + "/Update.dat"));
  EXPECT_TRUE(started_.empty());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(UpdaterRun, LockHeldPastTheLimitFailsWithNothingTouched) {
  WriteList(list_);
  // Far more tries than fit into the limit. With at least 1 ms between them, 300 ms allows about
  // 300, so the run can end only by the time limit.
  lockBusyTries_ = 1 << 30;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(RunUpdate(f_, services_), UpdateOutcome::Failed);
  // Only a lower bound, since sleeps may run longer on a busy machine. The steady clock is not
  // moved by changes to the system time.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
  EXPECT_EQ(messages_, (std::vector<QString>{"Updating failed!"}));
  EXPECT_TRUE(copies_.empty());
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(ReadAll(f_ + "/Tessaline"), "old program");
  for (const char* kept : {"/Tessaline1", "/Data/oldfilm.dat1", "/Update.dat"})
    EXPECT_TRUE(Exists(f_ + kept)) << kept;
}

TEST_F(UpdaterRun, TargetFreedWithinTheLimitIsCopiedOnTheNextTry) {
  WriteList(list_);
  // Forty refusals with at least 1 ms between them take about 40 ms, well inside the 300 ms limit,
  // and the next try copies.
  int refusals = 40;
  services_.CopyOver = [&](const QString& from, const QString& to) {
    // The count falls only for the program's own target, because the name is tested first; the
    // other file is copied at once.
    if (to.endsWith("Tessaline") && refusals-- > 0) return false;
    return CopyDownloadOver(from, to);
  };
  EXPECT_EQ(RunUpdate(f_, services_), UpdateOutcome::Done);
  EXPECT_EQ(ReadAll(f_ + "/Tessaline"), "new program");
}

TEST_F(UpdaterRun, CopyFailingForGoodKeepsEarlierCopiesAndDeletesNothing) {
  WriteList(list_);
  services_.CopyOver = [&](const QString& from, const QString& to) {
    // The first target is copied and the second never is, so the run fails halfway.
    return !to.endsWith("oldfilm.dat") && CopyDownloadOver(from, to);
  };
  EXPECT_EQ(RunUpdate(f_, services_), UpdateOutcome::Failed);
  EXPECT_EQ(messages_, (std::vector<QString>{"Updating failed!"}));
  // A finished copy is not rolled back. The downloads and the list stay until every copy has
  // succeeded, so the same list can be run again.
  EXPECT_EQ(ReadAll(f_ + "/Tessaline"), "new program");
  EXPECT_EQ(ReadAll(f_ + "/Data/oldfilm.dat"), "old clip");
  for (const char* kept : {"/Tessaline1", "/Data/oldfilm.dat1", "/Update.dat"})
    EXPECT_TRUE(Exists(f_ + kept)) << kept;
  EXPECT_TRUE(started_.empty());
}

TEST_F(UpdaterRun, BadListsFailWithoutTouchingAnything) {
  QTemporaryDir outside;
  const QString victim = CanonicalPath(outside) + "/victim";
  ASSERT_TRUE(WriteFileWithMode(victim, "keep me"));
  ASSERT_TRUE(WriteFileWithMode(victim + "1", "evil"));
  // Without its last character this line names the outside file, so accepting it would overwrite
  // keep me with the planted content.
  WriteList("Tessaline\r\n" + (victim + "1\r\n").toUtf8());
  EXPECT_EQ(RunUpdate(f_, services_), UpdateOutcome::Failed);
  EXPECT_EQ(ReadAll(victim), "keep me");
  EXPECT_TRUE(Exists(victim + "1"));
  EXPECT_TRUE(started_.empty());

  // A FIFO as the list is refused at once instead of blocking the updater.
  ASSERT_TRUE(QFile::remove(f_ + "/Update.dat"));
  // The old list has to be gone first, because mkfifo fails when the name exists. Its successful
  // removal also shows that the refused run had left the list in place.
  ASSERT_EQ(::mkfifo(QFile::encodeName(f_ + "/Update.dat").constData(), 0644), 0);
  EXPECT_EQ(RunUpdate(f_, services_), UpdateOutcome::Failed);
  // One message for each of the two failed runs.
  EXPECT_EQ(messages_.size(), 2u);
}

// The built updater, started as the main program starts it, while a stand-in
// main program holds the lock and ends after a moment.
TEST(UpgradeProgram, WaitsForTheMainProgramThenUpdatesAndStartsIt) {
  // The lock gets its own folder, shared by both child processes, so they compete with each other
  // and not with a copy of the program already running for this user.
  QTemporaryDir dir, lockDir;
  const QString f = CanonicalPath(dir);
  // Both programs are scripts that write their working folder into started. The new one adds a
  // line, so the file tells which version ran and from where. Its download is not executable, so
  // it can run only if the old mode was kept.
  ASSERT_TRUE(WriteFileWithMode(f + "/Tessaline", "#!/bin/sh\npwd > started\n", 0755));
  ASSERT_TRUE(WriteFileWithMode(f + "/Tessaline1", "#!/bin/sh\npwd > started; echo new >> started\n", 0600));
  ASSERT_TRUE(WriteFileWithMode(f + "/format.dat", "old catalogue", 0644));
  ASSERT_TRUE(WriteFileWithMode(f + "/format.dat~", "new catalogue", 0600));
  ASSERT_TRUE(WriteFileWithMode(f + "/Update.dat", "Tessaline\r\n" + (f + "/Tessaline1\r\n").toUtf8() +
                                                       (f + "/format.dat~\r\n").toUtf8()));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TESS_INSTANCE_DIR", lockDir.path());
  // With no display settings left, the updater has to manage the whole run without a screen.
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");

  QProcess main;
  QProcessEnvironment mainEnv = env;
  mainEnv.insert("TESS_SETUP_HELPER", "hold_lock");
  mainEnv.insert("TESS_HELPER_HOLD_MS", "800");
  mainEnv.insert("TESS_HELPER_WATCH", f + "/format.dat");
  main.setProcessEnvironment(mainEnv);
  main.start(testing::SelfProgram(), {});
  ASSERT_TRUE(main.waitForReadyRead(10000));
  ASSERT_EQ(main.readLine().trimmed(), "holding");

  QProcess upgrade;
  upgrade.setProcessEnvironment(env);
  // The updater's program file lies elsewhere; the folder it updates is the one it is started in.
  upgrade.setWorkingDirectory(f);
  upgrade.start(QStringLiteral(TESS_PROGRAM_DIR "/Upgrade"), {});
  ASSERT_TRUE(upgrade.waitForFinished(30000));
  EXPECT_EQ(upgrade.exitCode(), 0) << upgrade.readAllStandardError().constData();
  ASSERT_TRUE(main.waitForFinished(10000));
  // Nothing was replaced while the main program still ran.
  EXPECT_EQ(main.readAllStandardOutput().trimmed(), "seen:old catalogue");

  EXPECT_EQ(ReadAll(f + "/format.dat"), "new catalogue");
  EXPECT_EQ(ModeOf(f + "/format.dat"), 0644);
  EXPECT_EQ(ModeOf(f + "/Tessaline"), 0755);
  for (const char* gone : {"/Tessaline1", "/format.dat~", "/Update.dat"})
    EXPECT_FALSE(Exists(f + gone)) << gone;
  // The new program was started, detached, from the folder.
  for (int i = 0; i < 100 && ReadAll(f + "/started") != (f + "\nnew\n").toUtf8(); ++i) ::usleep(50000);
  // A detached program can't be waited for, so the loop above polls up to 100 times, 50 ms apart,
  // about five seconds. This check then reports the content if it never matched.
  EXPECT_EQ(ReadAll(f + "/started"), (f + "\nnew\n").toUtf8());
}

}  // namespace
}  // namespace tess::setup
