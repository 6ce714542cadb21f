// The DVD library as the program binds it, loaded once from the build's Data
// folder for the tests of this folder.
#pragma once

#include <gtest/gtest.h>

#include "app/core/dvd_source.h"

namespace tess::dvdtest {

inline const DVDPlugIn& Lib() {
  static DVDPlugIn lib;
  static const bool loaded = lib.LoadDVDLib(std::string(TESS_PROGRAM_DIR) + "/Data");
  EXPECT_TRUE(loaded) << "Data/libdvddec.so did not load";
  return lib;
}

}  // namespace tess::dvdtest
