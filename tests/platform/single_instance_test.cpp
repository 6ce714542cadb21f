// One instance per user: real processes of this test program, each acting
// as a start of the program, against a lock folder of the test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QLocalServer>
#include <QLocalSocket>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/single_instance.h"

namespace {

// When started with TESS_INSTANCE_HELPER set, the test program is a stand-in
// for a start of the program and never reaches the tests:
//   first  - takes the lock, listens, prints "ready", then "activated" for
//            each knock of the same program file; ends after 20 s.
//   second - prints "acquired" when it got the lock, else knocks and prints
//            "answered" or "silent"; always ends with status 0.
int RunHelper(const char* role) {
  int argc = 1;
  char name[] = "instance_helper";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  tess::platform::SingleInstance instance;
  const bool first = instance.TryAcquire();
  if (std::string(role) == "first") {
    if (!first) return 3;
    if (!instance.Listen([] {
          std::printf("activated\n");
          std::fflush(stdout);
        }))
      return 4;
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return app.exec();
  }
  if (first) {
    std::printf("acquired\n");
  } else {
    std::printf(instance.NotifyFirst() ? "answered\n" : "silent\n");
  }
  std::fflush(stdout);
  return 0;
}

const int g_helper = [] {
  if (const char* role = std::getenv("TESS_INSTANCE_HELPER")) std::_Exit(RunHelper(role));
  return 0;
}();

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lockDir_.isValid());
    self_ = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  }
  void TearDown() override {
    if (first_.state() != QProcess::NotRunning) {
      first_.kill();
      first_.waitForFinished(5000);
    }
  }

  QProcessEnvironment Env(const char* role) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TESS_INSTANCE_HELPER", role);
    env.insert("TESS_INSTANCE_DIR", lockDir_.path());
    return env;
  }

  void StartFirst() {
    first_.setProcessEnvironment(Env("first"));
    first_.start(self_, {});
    ASSERT_TRUE(first_.waitForStarted(10000));
    ASSERT_TRUE(WaitForLine(first_, "ready")) << first_.readAllStandardError().constData();
  }

  // A second start of program; returns its output, with its exit code.
  std::pair<QString, int> RunSecond(const QString& program) {
    QProcess second;
    second.setProcessEnvironment(Env("second"));
    second.start(program, {});
    EXPECT_TRUE(second.waitForFinished(20000));
    return {QString::fromUtf8(second.readAllStandardOutput()).trimmed(), second.exitCode()};
  }

  static bool WaitForLine(QProcess& p, const QByteArray& line, int ms = 15000) {
    QByteArray seen;
    for (int waited = 0; waited < ms; waited += 50) {
      seen += p.readAllStandardOutput();
      if (seen.split('\n').contains(line)) return true;
      p.waitForReadyRead(50);
    }
    return false;
  }

  QTemporaryDir lockDir_;
  QString self_;
  QProcess first_;
};

TEST_F(SingleInstanceTest, SecondStartActivatesFirstAndEndsWithZero) {
  StartFirst();
  const auto [out, rc] = RunSecond(self_);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "answered");
  EXPECT_TRUE(WaitForLine(first_, "activated"));
  // The first one keeps running and keeps the lock.
  EXPECT_EQ(first_.state(), QProcess::Running);
  EXPECT_EQ(RunSecond(self_).first, "answered");
}

TEST_F(SingleInstanceTest, KilledFirstInstanceNeverBlocks) {
  StartFirst();
  ::kill(static_cast<pid_t>(first_.processId()), SIGKILL);
  first_.waitForFinished(5000);
  // The socket file of the dead instance is still there.
  tess::platform::SingleInstance probe(QString(), lockDir_.path());
  EXPECT_TRUE(QFileInfo::exists(probe.SocketPath()));

  EXPECT_EQ(RunSecond(self_).first, "acquired");
  // A new first instance replaces the leftover socket and is reachable.
  StartFirst();
  const auto [out, rc] = RunSecond(self_);
  EXPECT_EQ(out, "answered");
  EXPECT_EQ(rc, 0);
}

TEST_F(SingleInstanceTest, CopyInAnotherFolderEndsSilently) {
  StartFirst();
  QTemporaryDir otherFolder;
  ASSERT_TRUE(otherFolder.isValid());
  const QString copy = otherFolder.path() + "/copy_of_program";
  // A hard link is a second program file without copying a large binary.
  if (::link(QFile::encodeName(self_).constData(), QFile::encodeName(copy).constData()) != 0) {
    ASSERT_TRUE(QFile::copy(self_, copy));
  }
  QFile::setPermissions(copy, QFile::permissions(self_));

  const auto [out, rc] = RunSecond(copy);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "silent");
  EXPECT_FALSE(WaitForLine(first_, "activated", 500));
}

TEST(SingleInstance, NoAnswerWhenNobodyListens) {
  QTemporaryDir dir;
  tess::platform::SingleInstance holder("/prog/a", dir.path());
  ASSERT_TRUE(holder.TryAcquire());
  // Holding the lock but not listening yet: a later start gets no answer.
  tess::platform::SingleInstance later("/prog/a", dir.path());
  EXPECT_FALSE(later.TryAcquire());
  EXPECT_FALSE(later.NotifyFirst(300));
}

// Sets environment variables for the life of one case and puts the old
// values back.
class ScopedEnv {
 public:
  void Set(const char* name, const QByteArray& value) {
    Remember(name);
    qputenv(name, value);
  }
  void Unset(const char* name) {
    Remember(name);
    qunsetenv(name);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value.isNull()) qunsetenv(name.constData());
      else qputenv(name.constData(), value);
    }
  }

 private:
  void Remember(const char* name) {
    for (const auto& s : saved_)
      if (s.first == name) return;
    saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
  }
  std::vector<std::pair<QByteArray, QByteArray>> saved_;
};

struct FolderFacts {
  bool exists = false;
  bool isFolder = false;
  uid_t owner = 0;
  mode_t mode = 0;
};

FolderFacts Facts(const QString& path) {
  FolderFacts f;
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return f;
  f.exists = true;
  f.isFolder = S_ISDIR(st.st_mode);
  f.owner = st.st_uid;
  f.mode = st.st_mode & 07777;
  return f;
}

constexpr uid_t kOtherUser = 65534;

// Without XDG_RUNTIME_DIR the lock and socket went to the shared temporary
// folder, where another user could put their own in the way.
TEST(SingleInstance, WithoutARuntimeFolderTheLockGoesToAFolderOnlyTheUserOwns) {
  const bool root = ::geteuid() == 0;
  const QString own = "tessaline-" + QString::number(::geteuid());
  struct Case {
    const char* name;
    bool needsRoot;
    // Prepares the case in the scratch folder; returns the runtime folder
    // to set (null: unset).
    std::function<QString(const QString& scratch)> prepare;
    // The expected folder, relative to the scratch folder (its temporary
    // folder is "tmp"); empty: none.
    QString expected;
  };
  const Case cases[] = {
      {"no runtime folder", false, [](const QString&) { return QString(); }, "tmp/" + own},
      {"a runtime folder of the user's own", false,
       [](const QString& s) {
         QDir().mkpath(s + "/run");
         QFile::setPermissions(s + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         return s + "/run";
       },
       "run"},
      {"a runtime folder open to everyone", false,
       [](const QString& s) {
         QDir().mkpath(s + "/shared");
         ::chmod(QFile::encodeName(s + "/shared").constData(), 01777);
         return s + "/shared";
       },
       "tmp/" + own},
      {"a runtime folder of another user", true,
       [](const QString& s) {
         QDir().mkpath(s + "/theirs");
         ::chmod(QFile::encodeName(s + "/theirs").constData(), 0700);
         (void)::chown(QFile::encodeName(s + "/theirs").constData(), kOtherUser, kOtherUser);
         return s + "/theirs";
       },
       "tmp/" + own},
      {"the per-user folder left open by the user", false,
       [own](const QString& s) {
         QDir().mkpath(s + "/tmp/" + own);
         ::chmod(QFile::encodeName(s + "/tmp/" + own).constData(), 0755);
         return QString();
       },
       "tmp/" + own},
      {"the per-user name taken by another user", true,
       [own](const QString& s) {
         QDir().mkpath(s + "/tmp/" + own);
         ::chmod(QFile::encodeName(s + "/tmp/" + own).constData(), 0777);
         (void)::chown(QFile::encodeName(s + "/tmp/" + own).constData(), kOtherUser, kOtherUser);
         return QString();
       },
       ""},
      {"the per-user name a link to a folder", false,
       [own](const QString& s) {
         QDir().mkpath(s + "/elsewhere");
         ::chmod(QFile::encodeName(s + "/elsewhere").constData(), 0700);
         (void)::symlink(QFile::encodeName(s + "/elsewhere").constData(),
                         QFile::encodeName(s + "/tmp/" + own).constData());
         return QString();
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root) continue;
    QTemporaryDir scratchDir;
    ASSERT_TRUE(scratchDir.isValid());
    const QString scratch = scratchDir.path();
    ASSERT_TRUE(QDir().mkpath(scratch + "/tmp"));
    ::chmod(QFile::encodeName(scratch + "/tmp").constData(), 01777);
    ScopedEnv env;
    env.Unset("TESS_INSTANCE_DIR");
    env.Set("TMPDIR", QFile::encodeName(scratch + "/tmp"));
    const QString runtime = c.prepare(scratch);
    if (runtime.isNull()) env.Unset("XDG_RUNTIME_DIR");
    else env.Set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    const QString dir = tess::platform::InstanceDir();
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(dir.isEmpty()) << dir.toStdString();
      EXPECT_FALSE(tess::platform::InstanceDirProblem().isEmpty());
      // The program still starts, without the guard, and knocks nowhere.
      tess::platform::SingleInstance instance("/prog/a");
      EXPECT_TRUE(instance.TryAcquire());
      EXPECT_FALSE(instance.Guarded());
      EXPECT_FALSE(instance.Problem().isEmpty());
      EXPECT_FALSE(instance.Listen([] {}));
      EXPECT_FALSE(instance.NotifyFirst(100));
      continue;
    }
    EXPECT_EQ(dir.toStdString(), (scratch + "/" + c.expected).toStdString());
    const FolderFacts f = Facts(dir);
    EXPECT_TRUE(f.isFolder);
    EXPECT_EQ(f.owner, ::geteuid());
    EXPECT_EQ(f.mode & 077, 0u) << std::oct << f.mode;
    tess::platform::SingleInstance instance("/prog/a");
    EXPECT_TRUE(instance.TryAcquire());
    EXPECT_TRUE(instance.Guarded()) << instance.Problem().toStdString();
    EXPECT_EQ(instance.LockPath().toStdString(), (dir + "/Quellmark Orvanne.lock").toStdString());
  }
}

// A lock file someone else put in the way made the program end at once
// with no window, and its socket received the program's path.
TEST(SingleInstance, ALockOrSocketOfAnotherUserIsNeverUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString lockPath = dir.path() + "/Quellmark Orvanne.lock";
  const QByteArray lockName = QFile::encodeName(lockPath);
  const int theirs = ::open(lockName.constData(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(theirs, 0);
  ASSERT_EQ(::fchown(theirs, kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::flock(theirs, LOCK_EX | LOCK_NB), 0);  // as if their program held it

  tess::platform::SingleInstance instance("/prog/a", dir.path());
  EXPECT_TRUE(instance.TryAcquire()) << "ended at a lock it does not own";
  EXPECT_FALSE(instance.Guarded());
  EXPECT_FALSE(instance.Listen([] {}));
  EXPECT_FALSE(tess::platform::InstanceLockHeld(dir.path()));
  struct stat st {};
  ASSERT_EQ(::stat(lockName.constData(), &st), 0);
  EXPECT_EQ(st.st_uid, kOtherUser);
  ::close(theirs);

  // Their socket where ours would be: the path is never sent to it.
  QLocalServer server;
  const QString socketPath = dir.path() + "/Quellmark Orvanne.socket";
  ASSERT_TRUE(server.listen(socketPath));
  ASSERT_EQ(::chown(QFile::encodeName(socketPath).constData(), kOtherUser, kOtherUser), 0);
  tess::platform::SingleInstance later("/prog/secret", dir.path());
  EXPECT_FALSE(later.NotifyFirst(300));
  QByteArray received;
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::processEvents();
    while (QLocalSocket* conn = server.nextPendingConnection()) {
      conn->waitForReadyRead(50);
      received += conn->readAll();
    }
  }
  EXPECT_FALSE(received.contains("/prog/secret")) << received.constData();
}

// The updater waits for the main program through the lock's state.
TEST(SingleInstance, TheLockStateIsVisibleWithoutTakingIt) {
  QTemporaryDir dir;
  EXPECT_EQ(tess::platform::InstanceLockPath(dir.path()), dir.path() + "/Quellmark Orvanne.lock");
  EXPECT_FALSE(tess::platform::InstanceLockHeld(dir.path()));  // no lock file yet
  {
    tess::platform::SingleInstance holder("/prog/a", dir.path());
    ASSERT_TRUE(holder.TryAcquire());
    ASSERT_TRUE(holder.Guarded());
    EXPECT_EQ(holder.LockPath(), tess::platform::InstanceLockPath(dir.path()));
    EXPECT_TRUE(tess::platform::InstanceLockHeld(dir.path()));
    EXPECT_TRUE(tess::platform::InstanceLockHeld(dir.path()));  // the probe takes nothing
  }
  EXPECT_FALSE(tess::platform::InstanceLockHeld(dir.path()));
  tess::platform::SingleInstance next("/prog/a", dir.path());
  EXPECT_TRUE(next.TryAcquire());
  EXPECT_TRUE(next.Guarded());
}

}  // namespace
