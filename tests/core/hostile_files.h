// What a careless or hostile user may put where a start-up file should be,
// and a way to run code on it that fails its test instead of hanging the
// suite when it blocks.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/settings_file.h"

namespace tess::testing {

// Runs body in a child process that is killed after `seconds`. body's
// return value, or -1 when the child hung (or died); 98 when body threw,
// which must never unwind into the test program's copy in the child.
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

struct HostileFile {
  const char* name;
  std::function<bool(const std::string& path)> make;  // false when it could not be made
};

// A FIFO (which blocks whoever opens it for reading), a device, a folder,
// and a file whose text is `content` grown past kStartupFileLimit.
inline std::vector<HostileFile> HostileStartupFiles(const std::string& content) {
  namespace fs = std::filesystem;
  return {
      {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
      {"device",
       [](const std::string& p) {
         std::error_code ec;
         fs::create_symlink("/dev/zero", p, ec);
         return !ec;
       }},
      {"folder", [](const std::string& p) { return fs::create_directory(p); }},
      {"larger than a start-up file may be",
       [content](const std::string& p) {
         std::ofstream(p, std::ios::binary) << content;
         std::error_code ec;
         fs::resize_file(p, kStartupFileLimit + 1, ec);
         return !ec;
       }},
  };
}

}  // namespace tess::testing
