// Shutdown and restart requests against a fake login manager and command
// runner: the real system is never asked.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <optional>
#include <vector>

#include "platform/power.h"

namespace tess::platform {
namespace {

using Kind = LoginManagerReply::Kind;

// Both services answer inside the call itself, so a test can check the outcome as soon as the
// request returns, without an event loop. The lambdas capture this, so the object must stay alive
// and in place while the services are in use.
struct FakeSystem {
  LoginManagerReply reply;
  int status = 0;
  QString errorOutput;
  QStringList calls;  // "bus Reboot", "run systemctl reboot"
  PowerServices Services() {
    PowerServices s;
    s.CallLoginManager = [this](const QString& method, std::function<void(const LoginManagerReply&)> done) {
      calls << "bus " + method;
      done(reply);
    };
    s.RunCommand = [this](const QString& program, const QStringList& args,
                          std::function<void(int, const QString&)> done) {
      // Arguments are joined with spaces, so systemctl with {"reboot"} is logged as "run systemctl
      // reboot".
      calls << "run " + program + " " + args.join(' ');
      done(status, errorOutput);
    };
    return s;
  }
};

TEST(PowerOff, AsksTheLoginManagerAndFallsBackToSystemctlOnlyWithoutOne) {
  struct Case {
    const char* name;
    bool reboot;
    LoginManagerReply reply;
    int status;
    QString errorOutput;
    QStringList calls;
    // Empty means the request went through; otherwise it is the exact text the caller must
    // receive.
    QString refusal;
  } cases[] = {
      {"accepted restart", true, {Kind::Accepted, {}}, 0, {}, {"bus Reboot"}, {}},
      {"accepted shutdown", false, {Kind::Accepted, {}}, 0, {}, {"bus PowerOff"}, {}},
      // A refusal stands: systemctl would ask the same manager.
      {"refused", false, {Kind::Refused, "Interactive authentication required."}, 0, {},
       {"bus PowerOff"}, "Interactive authentication required."},
      {"refused without text", true, {Kind::Refused, {}}, 0, {}, {"bus Reboot"},
       "the login manager refused the request"},
      {"no manager, command works", true, {Kind::Unreachable, {}}, 0, {},
       {"bus Reboot", "run systemctl reboot"}, {}},
      {"no manager, command refused", false, {Kind::Unreachable, {}}, 1, "Access denied",
       {"bus PowerOff", "run systemctl poweroff"}, "Access denied"},
      {"no manager, silent failure", false, {Kind::Unreachable, {}}, 4, {},
       {"bus PowerOff", "run systemctl poweroff"}, "systemctl ended with status 4"},
      {"no manager, no systemctl", true, {Kind::Unreachable, {}}, -1, {},
       {"bus Reboot", "run systemctl reboot"}, "systemctl could not be run"},
  };
  for (const Case& c : cases) {
    // A fresh fake for each row keeps calls from carrying over into the next comparison.
    FakeSystem sys;
    sys.reply = c.reply;
    sys.status = c.status;
    sys.errorOutput = c.errorOutput;
    // The optional tells a callback that never ran from one that ran with an empty string, which
    // is how success is reported.
    std::optional<QString> refusal;
    RequestPowerOff(c.reboot, [&](const QString& r) { refusal = r; }, sys.Services());
    // Comparing the whole list checks the order and also that no systemctl call follows an
    // accepted or refused request.
    EXPECT_EQ(sys.calls, c.calls) << c.name;
    ASSERT_TRUE(refusal.has_value()) << c.name;
    EXPECT_EQ(*refusal, c.refusal) << c.name;
  }
}

// The real command runner (never with systemctl here): status and error
// output handed over once, also when the program cannot start or crashes.
TEST(PowerOff, CommandRunnerReportsStatusErrorOutputAndStartFailuresOnce) {
  // QCoreApplication keeps references to argc and argv, so both must outlive app.
  int argc = 1;
  char name[] = "power_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const PowerServices real = DefaultPowerServices();
  struct Case {
    QString program;
    QStringList args;
    // An exit code is passed on as it is, such as 3 from "exit 3"; a shell that kills itself with
    // signal 9 has none and gives -1.
    int status;
    // echo ends its text with a newline, yet plain "refused" is expected, so the runner has to
    // strip it.
    QString errorOutput;
  } cases[] = {
      {"/bin/sh", {"-c", "echo refused >&2; exit 3"}, 3, "refused"},
      {"/bin/sh", {"-c", "exit 0"}, 0, ""},
      {"/bin/sh", {"-c", "kill -9 $$"}, -1, ""},
  };
  for (const Case& c : cases) {
    // A list instead of a single value lets a repeated answer show up as a wrong size.
    std::vector<std::pair<int, QString>> answers;
    real.RunCommand(c.program, c.args, [&](int status, const QString& err) { answers.emplace_back(status, err); });
    QElapsedTimer t;
    t.start();
    while (answers.empty() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(answers.size(), 1u) << c.args.join(' ').toStdString();
    EXPECT_EQ(answers[0].first, c.status) << c.args.join(' ').toStdString();
    EXPECT_EQ(answers[0].second, c.errorOutput) << c.args.join(' ').toStdString();
  }
  std::vector<int> statuses;
  real.RunCommand("/nonexistent/systemctl", {"poweroff"}, [&](int status, const QString&) { statuses.push_back(status); });
  QElapsedTimer t;
  // The wait lasts the full 300 ms even after an answer, so a late second report of the failed
  // start would also be collected.
  t.start();
  while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(statuses, std::vector<int>{-1});
}

}  // namespace
}  // namespace tess::platform
