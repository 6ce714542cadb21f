// When started with TESS_SETUP_HELPER set, the test program is a stand-in for
// the main program and never reaches the tests:
//   hold_lock - takes the single-instance lock, prints "holding", keeps it
//               for TESS_HELPER_HOLD_MS, then prints the bytes of the file
//               TESS_HELPER_WATCH as they were right before it let go.
#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/single_instance.h"

namespace {

int HoldLock() {
  int argc = 1;
  char name[] = "stand_in";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  tess::platform::SingleInstance instance;
  if (!instance.TryAcquire()) return 3;
  std::printf("holding\n");
  std::fflush(stdout);
  QThread::msleep(static_cast<unsigned long>(std::atoi(std::getenv("TESS_HELPER_HOLD_MS"))));
  QFile watched(QString::fromLocal8Bit(std::getenv("TESS_HELPER_WATCH")));
  std::printf("seen:%s\n", watched.open(QIODevice::ReadOnly) ? watched.readAll().constData() : "");
  std::fflush(stdout);
  return 0;
}

const int g_helper = [] {
  if (const char* role = std::getenv("TESS_SETUP_HELPER")) {
    if (std::string(role) == "hold_lock") std::_Exit(HoldLock());
    std::_Exit(2);
  }
  return 0;
}();

}  // namespace
