// Shutdown and restart requests: against a fake login manager and command
// runner, and against a stand-in login manager on a bus of the test's own.
// The real system is never asked and systemctl is never run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QTimer>
#include <optional>
#include <vector>

#include "platform/power.h"
#include "tests/platform/private_bus.h"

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

// The real bus call. The system bus of this process is a daemon of the
// test's own: its address is set before anything here first asks for the
// system bus, and each case checks that the bus it reached is that daemon.
class LoginManagerOnABus : public ::testing::Test {
 protected:
  static constexpr char kName[] = "org.freedesktop.login1";
  static constexpr char kPath[] = "/org/freedesktop/login1";

  static void SetUpTestSuite() {
    bus = new test::PrivateBus;
    if (!bus->Address().isEmpty()) qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus->Address().toUtf8());
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    app = new QCoreApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app;
    delete bus;
  }
  void SetUp() override {
    ASSERT_FALSE(bus->Address().isEmpty()) << bus->Error().toStdString();
    ASSERT_EQ(qgetenv("DBUS_SYSTEM_BUS_ADDRESS"), bus->Address().toUtf8());
  }

  // The same bus as the stand-in's: both daemons' ids agree.
  static void ExpectSystemBusIsOurs(test::StandInService& standIn) {
    const QDBusReply<QString> ours = standIn.Connection().interface()->call("GetId");
    const QDBusReply<QString> system = QDBusConnection::systemBus().interface()->call("GetId");
    ASSERT_TRUE(ours.isValid() && system.isValid());
    ASSERT_EQ(system.value(), ours.value());
  }

  // Asks with the real bus call and a recording command runner; the answer
  // must come, and only once.
  struct Outcome {
    std::vector<QString> refusals;
    QStringList commands;
    int ticksBeforeAnswer = 0;  // of a 20 ms timer of the caller's thread
  };
  static Outcome Ask(bool reboot, int waitMs = 10000) {
    Outcome o;
    PowerServices s = DefaultPowerServices();
    s.RunCommand = [&o](const QString& program, const QStringList& args, std::function<void(int, const QString&)> done) {
      o.commands << program + " " + args.join(' ');
      done(0, {});
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&o] {
      if (o.refusals.empty()) ++o.ticksBeforeAnswer;
    });
    tick.start(20);
    RequestPowerOff(reboot, [&o](const QString& refusal) { o.refusals.push_back(refusal); }, s);
    QElapsedTimer t;
    t.start();
    while (o.refusals.empty() && t.elapsed() < waitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // A second answer would come within the next moments.
    while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return o;
  }

  static inline test::PrivateBus* bus = nullptr;
  static inline QCoreApplication* app = nullptr;
};

TEST_F(LoginManagerOnABus, TheManagersAnswerDecidesAndARefusalStands) {
  using Answer = test::StandInService::Answer;
  struct Case {
    const char* name;
    bool reboot;
    Answer answer;
    QString refusal;
    QStringList commands;
  } cases[] = {
      {"shut down accepted", false, {}, {}, {}},
      {"restart accepted", true, {}, {}, {}},
      {"not allowed", false, {"org.freedesktop.DBus.Error.AccessDenied", "Permission denied"}, "Permission denied", {}},
      {"authorisation refused", true,
       {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", "Interactive authentication required."},
       "Interactive authentication required.", {}},
      {"refused without a text", false, {"org.freedesktop.login1.OperationInProgress", ""},
       "the login manager refused the request", {}},
      // The name is taken but nothing serves the manager's object.
      {"no manager object", true, {"org.freedesktop.DBus.Error.UnknownObject", "No such object"}, {},
       {"systemctl reboot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StandInService manager(bus->Address(), kName, kPath, [&](const test::StandInService::Call&) { return c.answer; });
    ASSERT_TRUE(manager.Ready()) << manager.Error().toStdString();
    ExpectSystemBusIsOurs(manager);
    const Outcome o = Ask(c.reboot);
    ASSERT_EQ(o.refusals.size(), 1u);
    EXPECT_EQ(o.refusals[0], c.refusal);
    EXPECT_EQ(o.commands, c.commands);
    const auto calls = manager.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, kPath);
    EXPECT_EQ(calls[0].interface, "org.freedesktop.login1.Manager");
    EXPECT_EQ(calls[0].member, c.reboot ? "Reboot" : "PowerOff");
    // Interactive: the user may be asked to authorise.
    EXPECT_EQ(calls[0].arguments, QVariantList{true});
  }
}

TEST_F(LoginManagerOnABus, WithoutALoginManagerSystemctlIsAsked) {
  const Outcome o = Ask(false);
  ASSERT_EQ(o.refusals.size(), 1u);
  EXPECT_EQ(o.refusals[0], "");
  EXPECT_EQ(o.commands, QStringList{"systemctl poweroff"});
}

// The manager may wait for the user to authorise: the caller's thread goes
// on running meanwhile, and the late answer still arrives.
TEST_F(LoginManagerOnABus, ALateAnswerDoesNotHoldTheWindow) {
  test::StandInService manager(bus->Address(), kName, kPath,
                               [](const test::StandInService::Call&) { return test::StandInService::Answer{{}, {}, 800}; });
  ASSERT_TRUE(manager.Ready()) << manager.Error().toStdString();
  const Outcome o = Ask(true);
  ASSERT_EQ(o.refusals.size(), 1u);
  EXPECT_EQ(o.refusals[0], "");
  EXPECT_TRUE(o.commands.isEmpty());
  EXPECT_GE(o.ticksBeforeAnswer, 10) << "the caller's event loop stood still during the call";
}

// Last of the suite: it ends the shared daemon.
TEST_F(LoginManagerOnABus, ABusThatDiesDuringTheCallEndsTheWait) {
  test::StandInService manager(bus->Address(), kName, kPath,
                               [](const test::StandInService::Call&) { return test::StandInService::Answer{{}, {}, 60000}; });
  ASSERT_TRUE(manager.Ready()) << manager.Error().toStdString();
  QTimer::singleShot(300, [] { bus->Kill(); });
  const Outcome o = Ask(false, 20000);
  ASSERT_EQ(o.refusals.size(), 1u);
  EXPECT_EQ(o.refusals[0], "");
  EXPECT_EQ(o.commands, QStringList{"systemctl poweroff"});
}

// No system bus at all (its socket is missing): what the login manager's
// call reports. Run in a process of its own, since a process connects to
// its system bus once.
LoginManagerReply::Kind KindWithoutABus() {
  const QString folder = QDir::tempPath() + "/tess-nobus-" + QString::number(getpid());
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + folder + "/missing").toUtf8());
  int argc = 1;
  char name[] = "platform_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  std::optional<LoginManagerReply::Kind> kind;
  DefaultPowerServices().CallLoginManager("PowerOff", [&](const LoginManagerReply& r) { kind = r.kind; });
  QElapsedTimer t;
  t.start();
  while (!kind && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  return kind.value_or(LoginManagerReply::Kind::Accepted);
}

TEST(LoginManagerWithoutABus, NoBusCountsAsNoManager) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(KindWithoutABus() == LoginManagerReply::Kind::Unreachable ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tess::platform
