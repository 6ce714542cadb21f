// The installed uninstaller run as a user runs it: under its own name, on a
// display, its question and its closing message answered with the keyboard.
// Runs through ctest's setup.uninstall_under_x (a virtual X display with a
// window manager); skipped elsewhere.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>

#include "scratch.h"
#include "scratch_home.h"
#include "setup/installer/install_step.h"

namespace tess::setup {
namespace {

QString Xdotool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished(2000);
    return QString();
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Ends the program on every way out of the test, so a failed check never
// leaves it holding the display script open.
struct KillOnExit {
  QProcess& program;
  ~KillOnExit() {
    if (program.state() == QProcess::NotRunning) return;
    program.kill();
    program.waitForFinished(5000);
  }
};

// Waits for a message box whose title begins with caption and presses
// Return in it; the window's id, empty when none came.
QString AnswerBox(const QString& caption, QProcess& program, const QString& notThis = QString()) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 120000 && program.state() == QProcess::Running) {
    for (const QString& id : Xdotool({"search", "--onlyvisible", "--name", "^" + caption}).split('\n')) {
      if (id.isEmpty() || id == notThis) continue;
      Xdotool({"windowactivate", "--sync", id});
      Xdotool({"key", "--clearmodifiers", "Return"});
      return id;
    }
    program.waitForFinished(100);
  }
  return QString();
}

TEST(InstalledUninstallerUnderX, AnsweredAsAUserRemovesTheWholeInstall) {
  if (qEnvironmentVariable("TESS_SETUP_UNDER_X") != "1" || qEnvironmentVariableIsEmpty("DISPLAY"))
    GTEST_SKIP() << "runs on a virtual X display: ctest -R setup.uninstall_under_x";
  testing::ScratchHome home;
  Payload payload;
  ASSERT_TRUE(payload.Open(QStringLiteral(TESS_PROGRAM_DIR "/TessalineSetup")));
  InstallChoices choices;
  choices.Destination = home.Documents() + "/Quellmark Soft";
  choices.MenuFolderName = "Quellmark Tessaline";
  const InstallResult installed = RunInstall(choices, payload, UserInstallPlaces(), {});
  ASSERT_EQ(installed.Status, InstallStatus::Installed);
  ASSERT_TRUE(testing::Exists(home.UninstallKey()));

  QProcess rimbolt;
  QProcessEnvironment env = home.Environment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  rimbolt.setProcessEnvironment(env);
  rimbolt.start(installed.InstallDir + "Rimbolt", {});
  ASSERT_TRUE(rimbolt.waitForStarted(10000));
  KillOnExit guard{rimbolt};
  const QString question = AnswerBox("Tip", rimbolt);
  ASSERT_FALSE(question.isEmpty()) << "no question came";
  ASSERT_FALSE(AnswerBox("Tip", rimbolt, question).isEmpty()) << "no closing message came";
  ASSERT_TRUE(rimbolt.waitForFinished(60000));
  EXPECT_EQ(rimbolt.exitCode(), 0) << rimbolt.readAllStandardError().constData();

  QStringList left;
  QDirIterator it(home.Home(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) left << it.next().mid(home.Home().size());
  left.sort();
  EXPECT_EQ(left.join(", ").toStdString(),
            "/.config, /.config/user-dirs.dirs, /.local, /.local/share, /.local/share/applications, "
            "/Desktop, /Documents");
}

}  // namespace
}  // namespace tess::setup
