// The "opendvd:" branch of the input opener.
//
// "opendvd:<source>|Title=%d,FromChapter=%d,ToChapter=%d,AudioID=%d,
// SubtitleID=%d,AudioChannels=%d,Deinterlace=%d" names a chapter range of a
// DVD title. Its bytes come from the DVD library (Data/libdvddec.so, bound at
// run time) and are demuxed as "mpeg"; the cells' clocks are rebased onto one
// timeline that starts at 0 at FromChapter. Presented: the picture (stream 0,
// the subtitle burned in, deinterlaced on request), then the chosen audio
// track (downmixed to AudioChannels when that is 1 or 2).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "media/dvd_title_reader.h"
#include "media/input_source.h"

namespace tess::media {

struct DvdUrl {
  std::string path;
  int title = 0;
  int fromChapter = 0;
  int toChapter = 0;
  int audioId = 0;       // 0: no audio
  int subtitleId = 0;    // 0: no subtitle
  int audioChannels = 0;
  int deinterlace = 0;
};

bool IsDvdUrl(const std::string& name);
// Splits the source path off at the last "|"; every key is required once, as
// a decimal integer. Checks what needs no disc (ranges against the disc are
// checked when the title is opened). On failure *error says why.
bool ParseDvdUrl(const std::string& url, DvdUrl* out, std::string* error);

// The folder that holds libdvddec.so; empty: the "Data" folder beside the
// running program. When the file is missing there it is loaded by plain name.
void SetDvdLibraryFolder(const std::string& folder);

// Puts a reader of one's own between every title opened from now on and the
// disc (tests: slow or damaged sectors); null: the disc as it reads.
using DvdSectorReaderWrapper = std::function<std::unique_ptr<dvd::SectorReader>(
    std::unique_ptr<dvd::SectorReader> disc, const DvdUrl& url)>;
void SetDvdSectorReaderWrapper(DvdSectorReaderWrapper wrapper);

// Sets the library folder and registers the DVD branch with OpenInput.
void RegisterDvdInput(const std::string& libraryFolder = {});

std::unique_ptr<InputSource> OpenDvdInput(const std::string& url, const OpenOptions& options,
                                          std::string* error);

}  // namespace tess::media
