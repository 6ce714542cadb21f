// One running instance per user. The first start takes an advisory lock on a
// file in the user's runtime folder and listens on a local socket beside it;
// a later start that cannot take the lock hands the first one its program
// path over that socket and ends. The kernel drops the lock with the process,
// so an instance that crashed never blocks the next start.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace tess::platform {

// The name both the lock file and the socket are named after.
inline constexpr const char* kInstanceName = "Quellmark Orvanne";

// The folder that holds the lock and the socket: $TESS_INSTANCE_DIR when set
// (tests), else $XDG_RUNTIME_DIR, else the temp folder.
QString InstanceDir();

// The running program's file, with links resolved, as instances compare it.
QString CanonicalProgramPath();

class SingleInstance {
 public:
  explicit SingleInstance(QString programPath = CanonicalProgramPath(),
                          QString dir = InstanceDir());
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock; true when this is the first instance. The lock is held
  // until this object is destroyed or the process ends.
  bool TryAcquire();

  // First instance: listens for later starts. onActivate runs on the
  // thread of the event loop when a start of the same program file knocks;
  // starts of other program files are answered and ignored.
  bool Listen(std::function<void()> onActivate);

  // Later start: sends the program path to the first instance and waits up
  // to timeoutMs for its answer. True when the first instance recognised the
  // path as its own; false when it did not or did not answer.
  bool NotifyFirst(int timeoutMs = 2000) const;

  QString LockPath() const;
  QString SocketPath() const;

 private:
  QString programPath_;
  QString dir_;
  int lockFd_ = -1;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> onActivate_;
};

}  // namespace tess::platform
