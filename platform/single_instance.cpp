/*
 * Decides by a file lock which start is the first and lets later ones knock on its socket.
 * TryAcquire comes first: after true the caller goes on to Listen, after false to NotifyFirst. The
 * knock is one line holding the program path, the answer a single character.
 */
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tess::platform {

namespace {
// Answers of the first instance: the path was its own and it came forward,
// or the knock came from another program file.
constexpr char kAnswerMine = '1';
constexpr char kAnswerOther = '0';
}  // namespace

QString InstanceDir() {
  const QByteArray forced = qgetenv("TESS_INSTANCE_DIR");
  if (!forced.isEmpty()) return QString::fromLocal8Bit(forced);
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  // A variable naming a folder that does not exist is passed over in favour of the temp folder.
  if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime)).isDir())
    return QString::fromLocal8Bit(runtime);
  return QDir::tempPath();
}

QString CanonicalProgramPath() {
  const QString path = QCoreApplication::applicationFilePath();
  const QString canonical = QFileInfo(path).canonicalFilePath();
  // canonicalFilePath() is empty when the file no longer exists; the plain path then stands in.
  return canonical.isEmpty() ? path : canonical;
}

SingleInstance::SingleInstance(QString programPath, QString dir)
    : programPath_(std::move(programPath)), dir_(std::move(dir)) {}

SingleInstance::~SingleInstance() {
  // The socket goes before the lock. In the other order a new instance could take the lock and
  // create its socket, which this close would then remove.
  if (server_) {
    server_->close();
    server_.reset();
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::LockPath() const {
  return dir_ + "/" + kInstanceName + ".lock";
}

QString SingleInstance::SocketPath() const {
  return dir_ + "/" + kInstanceName + ".socket";
}

bool SingleInstance::TryAcquire() {
  if (lockFd_ >= 0) return true;
  QDir().mkpath(dir_);
  const QByteArray path = QFile::encodeName(LockPath());
  // O_CLOEXEC keeps programs started from here from inheriting the descriptor, which would hold
  // the lock after this process has ended.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Without a lock file we cannot tell; running twice beats not running.
    return true;
  }
  int rc;
  do {
    // LOCK_NB makes a held lock fail at once instead of waiting; only an interrupted call is
    // repeated.
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return false;
  }
  lockFd_ = fd;
  return true;
}

bool SingleInstance::Listen(std::function<void()> onActivate) {
  onActivate_ = std::move(onActivate);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Only the lock holder gets here, so a socket file left by an instance
  // that died is stale and goes.
  QLocalServer::removeServer(SocketPath());
  if (!server_->listen(SocketPath())) return false;
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* conn = server_->nextPendingConnection()) {
      QObject::connect(conn, &QLocalSocket::disconnected, conn, &QObject::deleteLater);
      QObject::connect(conn, &QLocalSocket::readyRead, conn, [this, conn] {
        // The path may arrive in pieces, so nothing is read until its newline is there.
        if (!conn->canReadLine()) return;
        const QString path = QString::fromUtf8(conn->readLine()).trimmed();
        const bool mine = path == programPath_;
        conn->write(QByteArray(1, mine ? kAnswerMine : kAnswerOther));
        // The answer is sent before onActivate_ runs, so the later start need not wait for the
        // window.
        conn->flush();
        conn->disconnectFromServer();
        if (mine && onActivate_) onActivate_();
      });
    }
  });
  return true;
}

bool SingleInstance::NotifyFirst(int timeoutMs) const {
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  // The limit holds for each of the three waits on its own: with 2000 they can take up to 6
  // seconds together.
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(programPath_.toUtf8() + "\n");
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  if (!socket.waitForReadyRead(timeoutMs)) return false;
  const QByteArray answer = socket.read(1);
  return !answer.isEmpty() && answer[0] == kAnswerMine;
}

}  // namespace tess::platform
