// The signals that ask a program to end (SIGTERM from a kill or a logout,
// SIGINT from Ctrl+C, SIGHUP from a closed terminal) turned into a call on
// the thread of the event loop, where the program can end as a close of its
// window would: running conversions stopped and their partial files removed.
//
// The handler itself only writes the signal's number into a pipe, which is
// all a signal handler may safely do; a socket notifier reads it in the loop.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tess::platform {

class QuitSignals : public QObject {
 public:
  // onSignal gets the signal's number. One object per process; the default
  // handlers are back once it is destroyed.
  explicit QuitSignals(std::function<void(int)> onSignal);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // The first signal received, 0 while none came.
  int Received() const { return received_; }

 private:
  void ReadPipe();

  std::function<void(int)> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
  int received_ = 0;
};

}  // namespace tess::platform
