// The profile catalogue "format.dat": output profiles read by line position
// from an XML-like text file, sorted by category and renumbered.
//
// Loading either yields every profile of the file or throws CatalogueError;
// a damaged catalogue never hands out part of a profile.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/item_model.h"

namespace tess {

// One output profile. -1 means "as the source" for the encoding values.
struct TFormat {
  int32_t ID = 0;
  std::string Format;       // output extension with its dot, such as ".mp4"
  std::string FourCC;       // kept as written, trailing blanks included
  std::string Icon;         // picture resource name
  int32_t CategoryID = 0;   // 1, 2, 3 ... after loading (renumbered)
  std::string Name;
  std::string Description;
  std::string Resolution;        // comma lists of the settings panel
  std::string FrameRateList;
  std::string VideoBitrateList;
  std::string AudioBitrateList;
  std::string SampleRateList;
  std::string Channel;
  std::string AudioEnclist;      // empty when the file has no such element
  std::string VideoEnclist;
  int32_t Width = 0;
  int32_t Height = 0;
  int64_t VideoBitrate = 0;
  double FrameRate = 0;          // the file's value / 1000; 0 or less: as the source
  int64_t SampleRate = 0;
  int64_t AudioBitrate = 0;
  int32_t Channels = 0;
  int32_t Interpolation = 0;
  int32_t ResizeStyle = 0;
  int32_t Zoom = 0;
  std::string AudioEncoder;      // "-1" for the default; empty when missing
  std::string VideoEncoder;
  int32_t Norm = 0;              // 0 "Auto", 1 "PAL", 2 "NTSC"
  int32_t Formate = 0;
};

inline constexpr std::string_view kCatalogueFileName = "format.dat";
inline constexpr std::string_view kCatalogueFailure = "Initialization failed, please reinstall! Code=003";

// Why the catalogue could not be used. Line() is the 1-based line of the
// file at fault (as an editor shows it), 0 when the file could not be read.
class CatalogueError : public std::runtime_error {
 public:
  CatalogueError(int line, std::string detail);
  int Line() const { return line_; }
  const std::string& Detail() const { return detail_; }
  // The start-up message: kCatalogueFailure, and for a content fault a
  // second line naming the line of the file.
  std::string StartupMessage() const;

 private:
  int line_;
  std::string detail_;
};

// Parses catalogue text (lines end at CR LF, CR or LF), sorts the profiles
// stably by category and renumbers the categories from 1. Throws
// CatalogueError on content that does not follow the layout, or when the
// catalogue holds no profile at all.
std::vector<TFormat> ParseCatalogue(std::string_view text);

// Reads and parses a catalogue file without ever blocking on it; a file
// that cannot be read, is no regular file (a FIFO, a device) or is larger
// than kStartupFileLimit throws CatalogueError with Line() 0.
std::vector<TFormat> LoadCatalogue(const std::string& path);

// The catalogue state of the main window.
struct TCatalogue {
  std::vector<TFormat> Profiles;
  int32_t CurrentProfile = 0;  // index into Profiles

  bool Valid(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < Profiles.size(); }
  const TFormat& Current() const { return Profiles.at(static_cast<size_t>(CurrentProfile)); }
};

// Copies a profile's name, extension and encoding values into an item; no
// other field of the item changes.
void ApplyProfile(TDVDItem& item, const TFormat& profile);
// The same by index; std::out_of_range for an index outside the catalogue.
void ApplyProfile(TDVDItem& item, const std::vector<TFormat>& profiles, int32_t index);

// A profile's comma list as list entries: split at commas only, blanks
// inside an entry kept, blanks before an entry dropped. Empty entries stay
// (some shipped lists hold one). An empty list gives no entries.
std::vector<std::string> SplitCommaList(std::string_view list);

// "Occurs within": a substring test that an empty needle never passes.
bool OccursWithin(std::string_view needle, std::string_view text);

}  // namespace tess
