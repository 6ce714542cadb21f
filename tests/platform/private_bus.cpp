/*
 * Runs a dbus-daemon as a child process and answers calls to one object on it from a worker
 * thread. The daemon prints its address into a pipe; that address is what a StandInService
 * connects to. Calls arrive in the worker thread and are read from the test's thread, so the list
 * of them sits behind a mutex in a shared block.
 */
#include "tests/platform/private_bus.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <chrono>
#include <thread>

namespace tess::test {

namespace {

// Anyone may own any name and call anything; nothing is started on demand.
constexpr char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Reads the daemon's first line (its address) within the time limit.
QString ReadAddress(int fd, int timeoutMs) {
  QByteArray line;
  // The deadline is fixed once, so an address arriving in pieces cannot stretch the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!line.contains('\n')) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // Zero means that the write end is closed: the daemon ended, or never started, before a full
    // line came.
    if (n <= 0) return {};
    line.append(buffer, n);
  }
  return QString::fromUtf8(line.left(line.indexOf('\n'))).trimmed();
}

class RecordingObject : public QDBusVirtualObject {
 public:
  explicit RecordingObject(std::shared_ptr<StandInService::Shared> shared) : shared_(std::move(shared)) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const StandInService::Call call{message.path(), message.interface(), message.member(), message.arguments()};
    {
      // The lock covers only the list. The answer function runs outside it, so a slow one does not
      // hold up Calls().
      std::lock_guard<std::mutex> hold(shared_->lock);
      shared_->calls.push_back(call);
    }
    const StandInService::Answer answer = shared_->answer ? shared_->answer(call) : StandInService::Answer{};
    const QDBusMessage reply = answer.errorName.isEmpty()
                                   ? message.createReply()
                                   : message.createErrorReply(answer.errorName, answer.errorText);
    if (answer.delayMs <= 0) {
      connection.send(reply);
    } else {
      // The timer runs in this object's thread, which stays free for other calls meanwhile. If the
      // object is deleted first, the reply is never sent.
      QTimer::singleShot(answer.delayMs, this, [connection, reply] { connection.send(reply); });
    }
    return true;
  }

 private:
  std::shared_ptr<StandInService::Shared> shared_;
};

}  // namespace

PrivateBus::PrivateBus() {
  folder_ = QDir::tempPath() + "/tess-bus-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
  if (!QDir().mkpath(folder_)) {
    error_ = "cannot make " + folder_;
    return;
  }
  const QString config = folder_ + "/bus.conf";
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly) || file.write(QString::fromLatin1(kConfig).arg(folder_).toUtf8()) < 0) {
    error_ = "cannot write " + config;
    return;
  }
  // Closing flushes the buffered text, which the daemon must find complete when it starts.
  file.close();

  int out[2];
  if (pipe(out) != 0) {
    error_ = "no pipe";
    return;
  }
  // Built before the fork, so that the child need not allocate memory between fork and exec.
  const QByteArray configArg = ("--config-file=" + config).toLocal8Bit();
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // The daemon dies with the test program, also when that is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal would come; a changed parent id
    // reveals that. The signal is tied to the thread that forked, so the bus must be made in a
    // thread that outlives its use.
    if (getppid() != parent) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", "--print-address=1", configArg.constData(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy left open, a daemon that fails to start would not end the read, and the full 10
  // seconds would pass.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    error_ = "cannot fork";
    return;
  }
  address_ = ReadAddress(out[0], 10000);
  close(out[0]);
  if (address_.isEmpty()) {
    error_ = "dbus-daemon did not tell its address (is it installed?)";
    Kill();
  }
}

void PrivateBus::Kill() {
  // Also keeps -1 away from kill(), where it would address every process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // 200 rounds of 10 ms give the daemon about 2 seconds to end by itself before SIGKILL.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

PrivateBus::~PrivateBus() {
  Kill();
  if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
}

StandInService::StandInService(const QString& busAddress, const QString& serviceName, const QString& objectPath,
                               std::function<Answer(const Call&)> answer)
    : connectionName_("standin-" + QUuid::createUuid().toString(QUuid::Id128)),
      connection_(QDBusConnection::connectToBus(busAddress, connectionName_)),
      serviceName_(serviceName),
      shared_(std::make_shared<Shared>()),
      thread_(std::make_unique<QThread>()) {
  shared_->answer = std::move(answer);
  if (!connection_.isConnected()) return;
  object_ = new RecordingObject(shared_);
  // Moved before it is registered, so that calls are handled in the worker thread even while the
  // test's thread blocks.
  object_->moveToThread(thread_.get());
  thread_->start();
  // The object comes before the name: whoever sees the name on the bus can already reach the
  // object.
  ready_ = connection_.registerVirtualObject(objectPath, static_cast<RecordingObject*>(object_),
                                             QDBusConnection::SingleNode) &&
           connection_.registerService(serviceName);
}

StandInService::~StandInService() {
  if (connection_.isConnected()) connection_.unregisterService(serviceName_);
  QDBusConnection::disconnectFromBus(connectionName_);
  thread_->quit();
  thread_->wait();
  // Deleted only after its thread has finished, so no call can still be running in it. After a
  // failed connection it is null.
  delete object_;
}

QString StandInService::Error() const { return connection_.lastError().message(); }

std::vector<StandInService::Call> StandInService::Calls() const {
  std::lock_guard<std::mutex> hold(shared_->lock);
  return shared_->calls;
}

}  // namespace tess::test
