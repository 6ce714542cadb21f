// Loading a fixture disc's titles into items as the DVD button does: the
// program's library wrapper, the decoder as the probe, a given profile.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/dvd_title_loader.h"
#include "core/dvd_title_loader_probe.h"
#include "dvd_lib.h"
#include "media/decoder.h"
#include "media/dvd_input.h"

namespace tess::dvdtest {

// The "opendvd:" opener registered as the program registers it at start.
inline void MediaReady() {
  static const bool once = [] {
    media::RegisterDvdInput(std::string(TESS_PROGRAM_DIR) + "/Data");
    return true;
  }();
  (void)once;
}

inline DvdLoadResult LoadTitles(const std::string& source, bool allTitles, const TFormat& profile,
                                ItemListState& state, DvdLoadProgress& progress) {
  MediaReady();
  PlugInTitleLibrary lib(Lib());
  media::TFFDecoder decoder;
  DecoderTitleProbe probe(decoder);
  DvdLoadRequest req;
  req.SourcePath = source;
  req.TitleCount = lib.EnumTitles(source);
  req.AllTitles = allTitles;
  req.Profile = &profile;
  EXPECT_GT(req.TitleCount, 0) << source;
  return LoadDvdTitles(state, req, lib, probe, progress);
}

}  // namespace tess::dvdtest
