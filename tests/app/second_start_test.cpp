// A second start of the real program: this test holds the instance lock
// and listens as a first instance would; the program started after it must
// knock, show nothing and end with status 0.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include "platform/single_instance.h"
#include "tests/app/qt_app.h"

namespace {

struct Knocks {
  int count = 0;
};

// Runs program with the test's lock folder while this process keeps
// answering; returns its exit code (-1 when it did not end).
int RunProgram(const QString& program, const QString& lockDir) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TESS_INSTANCE_DIR", lockDir);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(program, {});
  if (!p.waitForStarted(10000)) return -1;
  QElapsedTimer t;
  t.start();
  while (p.state() != QProcess::NotRunning && t.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    p.waitForFinished(20);
  }
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
    return -1;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(SecondStart, RealProgramKnocksAndEndsWithZero) {
  const QString program = QFileInfo(QStringLiteral(TESS_PROGRAM_DIR "/Tessaline")).canonicalFilePath();
  ASSERT_FALSE(program.isEmpty());
  QTemporaryDir lockDir;
  tess::platform::SingleInstance first(program, lockDir.path());
  ASSERT_TRUE(first.TryAcquire());
  Knocks knocks;
  ASSERT_TRUE(first.Listen([&] { ++knocks.count; }));

  EXPECT_EQ(RunProgram(program, lockDir.path()), 0);
  EXPECT_EQ(knocks.count, 1);

  // The same program installed in another folder also ends, silently: the
  // first instance does not come forward for it.
  QTemporaryDir otherFolder;
  const QString copy = otherFolder.path() + "/Tessaline";
  if (::link(QFile::encodeName(program).constData(), QFile::encodeName(copy).constData()) != 0) {
    ASSERT_TRUE(QFile::copy(program, copy));
  }
  EXPECT_EQ(RunProgram(copy, lockDir.path()), 0);
  EXPECT_EQ(knocks.count, 1);
}

}  // namespace
