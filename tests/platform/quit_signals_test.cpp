// The signals that ask the program to end reach the event loop as a call,
// and do not end the process on the spot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

#include "platform/quit_signals.h"

namespace tess::platform {
namespace {

TEST(QuitSignals, TermIntAndHupBecomeOneCallInTheEventLoop) {
  int argc = 1;
  char name[] = "platform_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    std::vector<int> calls;
    QuitSignals quit([&](int s) { calls.push_back(s); });
    ASSERT_EQ(kill(getpid(), signo), 0);  // the default action would end this test
    EXPECT_TRUE(calls.empty()) << "not inside the handler";
    ASSERT_EQ(kill(getpid(), signo), 0);
    QElapsedTimer t;
    t.start();
    while (calls.empty() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(calls, std::vector<int>{signo});
    EXPECT_EQ(quit.Received(), signo);
  }
}

}  // namespace
}  // namespace tess::platform
