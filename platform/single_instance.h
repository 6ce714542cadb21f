// One running instance per user. The first start takes an advisory lock on a
// file in a folder that only this user can reach and listens on a local
// socket beside it; a later start that cannot take the lock hands the first
// one its program path over that socket and ends. The kernel drops the lock
// with the process, so an instance that crashed never blocks the next start.
//
// The folder is $XDG_RUNTIME_DIR when that is this user's own folder closed
// to everyone else, else "tessaline-<uid>" in the temporary folder, created
// 0700. Anything another user could have put in the way (a folder, lock
// file or socket owned by someone else, or open to others) is never used:
// the program then runs without the guard rather than stop at a lock it
// does not own or send its path to a stranger.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace tess::platform {

// The name both the lock file and the socket are named after.
inline constexpr const char* kInstanceName = "Quellmark Orvanne";

// The folder that holds the lock and the socket: $TESS_INSTANCE_DIR when set
// (tests), else the user's runtime folder, else the per-user folder above,
// created when missing. Empty when no folder passes the checks (owned by
// this user, a real folder, no access for group or others).
QString InstanceDir();

// Why InstanceDir() gave no folder; empty when it gave one.
QString InstanceDirProblem();

// The instance lock file in dir; empty for an empty dir.
QString InstanceLockPath(const QString& dir = InstanceDir());

// Whether a running program holds the instance lock in dir right now. For
// the updater, which waits for the main program to end; false when there is
// no lock file, or none this user owns.
bool InstanceLockHeld(const QString& dir = InstanceDir());

// The running program's file, with links resolved, as instances compare it.
QString CanonicalProgramPath();

class SingleInstance {
 public:
  explicit SingleInstance(QString programPath = CanonicalProgramPath(),
                          QString dir = InstanceDir());
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock; false only when another instance holds it. True also
  // when no lock can be used safely (see Guarded()): running twice beats
  // not running. The lock is held until this object is destroyed or the
  // process ends.
  bool TryAcquire();

  // Whether TryAcquire took the lock; when it did not, Problem() says why.
  bool Guarded() const { return lockFd_ >= 0; }
  const QString& Problem() const { return problem_; }

  // First instance: listens for later starts. onActivate runs on the
  // thread of the event loop when a start of the same program file knocks;
  // starts of other program files are answered and ignored. False without
  // the lock.
  bool Listen(std::function<void()> onActivate);

  // Later start: sends the program path to the first instance and waits up
  // to timeoutMs for its answer. True when the first instance recognised the
  // path as its own; false when it did not or did not answer, and without
  // sending anything when the socket or the process behind it belongs to
  // another user.
  bool NotifyFirst(int timeoutMs = 2000) const;

  QString LockPath() const;
  QString SocketPath() const;

 private:
  QString programPath_;
  QString dir_;
  QString problem_;
  int lockFd_ = -1;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> onActivate_;
};

}  // namespace tess::platform
