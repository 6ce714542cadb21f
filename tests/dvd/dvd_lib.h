// The DVD library as the program binds it, loaded once from the build's Data
// folder for the tests of this folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/dvd_source.h"

namespace tess::dvdtest {

inline const DVDPlugIn& Lib() {
  static DVDPlugIn lib;
  static const bool loaded = lib.LoadDVDLib(std::string(TESS_PROGRAM_DIR) + "/Data");
  EXPECT_TRUE(loaded) << "Data/libdvddec.so did not load";
  return lib;
}

// A fresh scratch folder of this process: other builds run the same tests
// at the same time, so names in the shared temporary folder carry the pid.
// The process's scratch root goes when the process ends.
inline std::filesystem::path ScratchDir(const std::string& name) {
  struct Root {
    std::filesystem::path path = std::filesystem::path(testing::TempDir()) /
                                 ("tess_dvd_" + std::to_string(getpid()));
    ~Root() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Root root;
  const std::filesystem::path dir = root.path / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace tess::dvdtest
