// Shutdown and restart requests against a fake login manager and command
// runner: the real system is never asked.
#include <gtest/gtest.h>

#include <optional>

#include "platform/power.h"

namespace tess::platform {
namespace {

using Kind = LoginManagerReply::Kind;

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
    FakeSystem sys;
    sys.reply = c.reply;
    sys.status = c.status;
    sys.errorOutput = c.errorOutput;
    std::optional<QString> refusal;
    RequestPowerOff(c.reboot, [&](const QString& r) { refusal = r; }, sys.Services());
    EXPECT_EQ(sys.calls, c.calls) << c.name;
    ASSERT_TRUE(refusal.has_value()) << c.name;
    EXPECT_EQ(*refusal, c.refusal) << c.name;
  }
}

}  // namespace
}  // namespace tess::platform
