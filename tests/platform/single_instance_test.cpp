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

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

}  // namespace
