/*
 * Turns a shutdown or restart request into a call on the system bus and falls back to a command
 * when nothing answers there. RequestPowerOff sorts the reply three ways: accepted and refused end
 * the request, and unreachable alone leads on to systemctl. Both ways out report through
 * callbacks, which may run long after the caller has returned, so whatever they need is copied or
 * shared into them.
 */
#include "platform/power.h"

#include <QProcess>
#include <memory>

#ifdef TESS_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace tess::platform {

namespace {

void CallLoginManager(const QString& method, std::function<void(const LoginManagerReply&)> done) {
#ifdef TESS_HAVE_DBUS
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    // Without a bus the callback runs before this function returns; an answer from the bus comes
    // through the event loop.
    done({LoginManagerReply::Kind::Unreachable, {}});
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), method);
  call << true;  // interactive: the user may be asked to authorise
  // The answer can wait for an authorisation dialog: the window keeps
  // drawing meanwhile, so the call must not block.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 120000));
  // The watcher is also the context of the connection, so the lambda and the callback in it go
  // when the watcher is deleted.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [done = std::move(done)](QDBusPendingCallWatcher* w) {
                     w->deleteLater();
                     const QDBusPendingReply<> reply = *w;
                     if (!reply.isError()) {
                       done({LoginManagerReply::Kind::Accepted, {}});
                       return;
                     }
                     // These three errors mean nobody was there to ask. Any other, a call that got
                     // no answer within 120000 ms included, counts as a refusal, and systemctl is
                     // then not tried.
                     const QDBusError::ErrorType type = reply.error().type();
                     if (type == QDBusError::ServiceUnknown ||
                         type == QDBusError::UnknownObject || type == QDBusError::Disconnected) {
                       done({LoginManagerReply::Kind::Unreachable, {}});
                       return;
                     }
                     done({LoginManagerReply::Kind::Refused, reply.error().message()});
                   });
#else
  Q_UNUSED(method);
  done({LoginManagerReply::Kind::Unreachable, {}});
#endif
}

void RunCommand(const QString& program, const QStringList& arguments,
                std::function<void(int, const QString&)> done) {
  auto* process = new QProcess;
  process->setProcessChannelMode(QProcess::SeparateChannels);
  // Two handlers need the one callback, hence the shared pointer. A process that fails to start
  // never emits finished(), so just one of them calls it.
  auto finish = std::make_shared<std::function<void(int, const QString&)>>(std::move(done));
  QObject::connect(process, &QProcess::finished, process,
                   [process, finish](int code, QProcess::ExitStatus status) {
                     // Deletion waits for the event loop, so the error output can still be read
                     // below.
                     process->deleteLater();
                     const QString err = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
                     (*finish)(status == QProcess::NormalExit ? code : -1, err);
                   });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;  // a crash also ends in finished()
    process->deleteLater();
    (*finish)(-1, process->errorString());
  });
  // Started after both connections are made, so an early failure is not missed.
  process->start(program, arguments, QIODevice::ReadOnly);
}

}  // namespace

PowerServices DefaultPowerServices() {
  PowerServices s;
  s.CallLoginManager = CallLoginManager;
  s.RunCommand = RunCommand;
  return s;
}

void RequestPowerOff(bool reboot, std::function<void(const QString& refusal)> done,
                     const PowerServices& services) {
  const QString method = reboot ? QStringLiteral("Reboot") : QStringLiteral("PowerOff");
  // Copied because services may be a temporary, as the default argument is, and be gone when the
  // reply arrives.
  auto runCommand = services.RunCommand;
  services.CallLoginManager(method, [reboot, done = std::move(done), runCommand](const LoginManagerReply& r) {
    switch (r.kind) {
      case LoginManagerReply::Kind::Accepted:
        done(QString());
        return;
      case LoginManagerReply::Kind::Refused:
        // The command would ask the same manager and be refused again.
        done(r.error.isEmpty() ? QStringLiteral("the login manager refused the request") : r.error);
        return;
      case LoginManagerReply::Kind::Unreachable:
        break;
    }
    const QStringList arguments{reboot ? QStringLiteral("reboot") : QStringLiteral("poweroff")};
    // Error output wins over the status: status 1 with nothing written gives "systemctl ended with
    // status 1", and -1 gives "systemctl could not be run".
    runCommand(QStringLiteral("systemctl"), arguments, [done](int status, const QString& errorOutput) {
      if (status == 0) {
        done(QString());
      } else if (!errorOutput.isEmpty()) {
        done(errorOutput);
      } else {
        done(status < 0 ? QStringLiteral("systemctl could not be run")
                        : QStringLiteral("systemctl ended with status %1").arg(status));
      }
    });
  });
}

}  // namespace tess::platform
