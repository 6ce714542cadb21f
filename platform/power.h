// Shutting down or restarting the computer. The session's login manager is
// asked over the system bus and may ask the user to authorise; where there
// is no login manager on the bus, systemctl is run. Both requests are fixed:
// nothing from outside reaches the bus call or the command line.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tess::platform {

struct LoginManagerReply {
  enum class Kind {
    Accepted,
    Refused,      // the manager answered with an error (not authorised, inhibited, ...)
    Unreachable,  // no system bus, or no login manager on it
  };
  Kind kind = Kind::Unreachable;
  QString error;  // the manager's error text when refused
};

// The ways out to the system; tests replace both.
struct PowerServices {
  // Calls the login manager's method ("PowerOff" or "Reboot") with
  // interactive authorisation and hands its reply to `done` later, on the
  // event loop's thread.
  std::function<void(const QString& method, std::function<void(const LoginManagerReply&)> done)> CallLoginManager;
  // Runs program with arguments and hands over its exit status (-1 when it
  // could not start or crashed) and what it wrote to its error output.
  std::function<void(const QString& program, const QStringList& arguments,
                     std::function<void(int status, const QString& errorOutput)> done)>
      RunCommand;
};
PowerServices DefaultPowerServices();

// Asks for a restart (reboot true) or a shutdown. `done` receives an empty
// text when the request was accepted, else the reason it was refused.
void RequestPowerOff(bool reboot, std::function<void(const QString& refusal)> done,
                     const PowerServices& services = DefaultPowerServices());

}  // namespace tess::platform
