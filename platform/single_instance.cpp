#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess::platform {

namespace {
// Answers of the first instance: the path was its own and it came forward,
// or the knock came from another program file.
constexpr char kAnswerMine = '1';
constexpr char kAnswerOther = '0';

QString SystemError(const QString& what) {
  return what + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

// Why dir cannot hold the lock, empty when it can: it must be a real
// folder (not a link to one) of this user's, closed to group and others.
// create makes a missing folder 0700; tighten closes a folder of this
// user's own that stands open (what lies in it is checked one by one).
QString FolderProblem(const QString& dir, bool create, bool tighten) {
  const QByteArray path = QFile::encodeName(dir);
  if (create && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
    return SystemError("cannot create " + dir);
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) return SystemError("cannot use " + dir);
  if (!S_ISDIR(st.st_mode)) return dir + " is not a folder";
  if (st.st_uid != ::geteuid()) return dir + " belongs to another user";
  if ((st.st_mode & 077) != 0) {
    if (!tighten || ::chmod(path.constData(), 0700) != 0) return dir + " is open to other users";
  }
  return {};
}

struct ResolvedDir {
  QString dir;
  QString problem;
};

ResolvedDir ResolveInstanceDir() {
  const QByteArray forced = qgetenv("TESS_INSTANCE_DIR");
  if (!forced.isEmpty()) return {QString::fromLocal8Bit(forced), {}};
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) {
    const QString dir = QString::fromLocal8Bit(runtime);
    if (FolderProblem(dir, false, false).isEmpty()) return {dir, {}};
  }
  // The temporary folder is shared: the per-user name may have been taken
  // by someone else, which the checks then refuse.
  const QString own = QDir::tempPath() + "/tessaline-" + QString::number(::geteuid());
  QString problem = FolderProblem(own, true, true);
  if (!problem.isEmpty()) return {{}, problem};
  return {own, {}};
}

// Whether the process at the other end of a connected local socket runs as
// this user.
bool PeerIsThisUser(qintptr fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

// Opens the lock file as a regular file of this user's, never through a
// link; -1 with the reason in problem otherwise.
int OpenLockFile(const QString& path, int flags, QString* problem) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (problem) *problem = SystemError("cannot open " + path);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    if (problem) *problem = path + " is not a lock file of this user's";
    return -1;
  }
  return fd;
}
}  // namespace

QString InstanceDir() { return ResolveInstanceDir().dir; }

QString InstanceDirProblem() { return ResolveInstanceDir().problem; }

QString InstanceLockPath(const QString& dir) {
  return dir.isEmpty() ? QString() : dir + "/" + kInstanceName + ".lock";
}

bool InstanceLockHeld(const QString& dir) {
  if (dir.isEmpty() || !FolderProblem(dir, false, false).isEmpty()) return false;
  const int fd = OpenLockFile(InstanceLockPath(dir), O_RDONLY, nullptr);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::flock(fd, LOCK_SH | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  const bool held = rc != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // drops the probe's own shared lock with it
  return held;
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

QString SingleInstance::LockPath() const { return InstanceLockPath(dir_); }

QString SingleInstance::SocketPath() const {
  return dir_.isEmpty() ? QString() : dir_ + "/" + kInstanceName + ".socket";
}

bool SingleInstance::TryAcquire() {
  if (lockFd_ >= 0) return true;
  problem_.clear();
  if (dir_.isEmpty()) {
    problem_ = InstanceDirProblem();
    if (problem_.isEmpty()) problem_ = QStringLiteral("no folder for the instance lock");
    return true;
  }
  problem_ = FolderProblem(dir_, true, false);
  if (!problem_.isEmpty()) return true;
  const int fd = OpenLockFile(LockPath(), O_RDWR | O_CREAT, &problem_);
  if (fd < 0) return true;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const bool held = errno == EWOULDBLOCK;
    if (!held) problem_ = SystemError("cannot lock " + LockPath());
    ::close(fd);
    return !held;
  }
  lockFd_ = fd;
  return true;
}

bool SingleInstance::Listen(std::function<void()> onActivate) {
  if (lockFd_ < 0) return false;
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
      if (!PeerIsThisUser(conn->socketDescriptor())) {
        conn->abort();
        continue;
      }
      QObject::connect(conn, &QLocalSocket::readyRead, conn, [this, conn] {
        if (!conn->canReadLine()) return;
        const QString path = QString::fromUtf8(conn->readLine()).trimmed();
        const bool mine = path == programPath_;
        conn->write(QByteArray(1, mine ? kAnswerMine : kAnswerOther));
        conn->flush();
        conn->disconnectFromServer();
        if (mine && onActivate_) onActivate_();
      });
    }
  });
  return true;
}

bool SingleInstance::NotifyFirst(int timeoutMs) const {
  if (dir_.isEmpty() || !FolderProblem(dir_, false, false).isEmpty()) return false;
  struct stat st {};
  if (::lstat(QFile::encodeName(SocketPath()).constData(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
      st.st_uid != ::geteuid())
    return false;
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(timeoutMs)) return false;
  if (!PeerIsThisUser(socket.socketDescriptor())) {
    socket.abort();
    return false;
  }
  socket.write(programPath_.toUtf8() + "\n");
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  if (!socket.waitForReadyRead(timeoutMs)) return false;
  const QByteArray answer = socket.read(1);
  return !answer.isEmpty() && answer[0] == kAnswerMine;
}

}  // namespace tess::platform
