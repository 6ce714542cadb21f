// Runs a piece of a test in a child process that is killed after a time
// limit, so that code which blocks fails its test instead of hanging the
// suite.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tess::testing {

// body's return value, or -1 when the child hung (or died); 98 when body
// threw, which must never unwind into the test program's copy in the child.
inline int RunWithin(unsigned seconds, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(seconds);
    int result = 98;
    try {
      result = body();
    } catch (...) {
    }
    _exit(result);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tess::testing
