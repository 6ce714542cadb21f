// Turning the titles of a DVD source into items, without widgets: the
// library's title records, the probe of each title through the decoder for
// its source facts, the names, sizes and open parameters of every item.
//
// The windows drive it (app/main_window_dvd_load.cpp); the library, the
// decoder and the progress window reach it through the small interfaces
// below, so tests can run it against the fixture discs or against fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/dvd_source.h"
#include "core/item_model.h"
#include "media/bitmap.h"

namespace tess {

inline constexpr const char* kNoDvdTitleMessage = "No DVD title(s) found. Maybe not a valid DVD.";
inline constexpr const char* kDvdEncryptedMessage =
    "This DVD is encrypted and no decryption library is installed, so its titles cannot be read.";
inline constexpr const char* kReplaceFileItemsQuestion = "DVD: After loading DVD, current items will be removed.";

// The DVD library as the loader uses it.
class DvdTitleLibrary {
 public:
  virtual ~DvdTitleLibrary() = default;
  virtual int32_t EnumTitles(const std::string& path) = 0;
  virtual bool GetTitle(int32_t index, TDVDTitleInfo& info) = 0;
  virtual VolumeInfo Volume(const std::string& path) = 0;
};

// The program's library wrapper.
class PlugInTitleLibrary : public DvdTitleLibrary {
 public:
  explicit PlugInTitleLibrary(const DVDPlugIn& lib) : lib_(lib) {}
  int32_t EnumTitles(const std::string& path) override { return lib_.EnumDVDTitles(path); }
  bool GetTitle(int32_t index, TDVDTitleInfo& info) override { return lib_.GetDVDTitle(index, info); }
  VolumeInfo Volume(const std::string& path) override { return GetVolumeInfo(lib_, path); }

 private:
  const DVDPlugIn& lib_;
};

// What the probe of one title reads from the decoder. Queries of a closed
// input or a missing stream keep the defaults.
struct DvdProbeFacts {
  std::string InfoText;          // the decoder's description of the open input
  int64_t VideoBitrate = -1;     // first video stream, bit/s
  int FrameRateNum = 0, FrameRateDen = 1;
  int SampleRate = -1;           // first audio stream
  int Channels = -1;
  float Aspect = -1.0f;          // display aspect of stream 0
};

class DvdTitleProbe {
 public:
  virtual ~DvdTitleProbe() = default;
  // Closes what was open and opens url; true when it opened.
  virtual bool Open(const std::string& url) = 0;
  // True when a picture of the video stream was decoded.
  virtual bool DecodePicture() = 0;
  virtual DvdProbeFacts Facts() = 0;
  // Why the last Open failed (the decoder's text).
  virtual std::string LastError() = 0;
};

// DecoderTitleProbe, the decoder as the probe: core/dvd_title_loader_probe.h.

// The progress window's side of the loop. Events are pumped before each
// title, each probe attempt and each append, so its Stop buttons work.
class DvdLoadProgress {
 public:
  virtual ~DvdLoadProgress() = default;
  virtual void Show(int maximum) { (void)maximum; }
  // position of the bar and "Add: i / n".
  virtual void Step(int position, const std::string& text) { (void)position, (void)text; }
  virtual void ProcessEvents() {}
  virtual bool StopRequested() { return false; }
  virtual void Close() {}
};

// Writes the title's number and duration in white on the tile; the
// windows supply it (text needs a font). Empty: the tile has no text.
using TileTextPainter = std::function<void(Bitmap& tile, const std::string& titleText, int x1, int y1,
                                           const std::string& durationText, int x2, int y2)>;

struct DvdLoadRequest {
  std::string SourcePath;        // DvdSourcePath
  int32_t TitleCount = 0;        // what EnumTitles gave, > 0
  bool AllTitles = true;         // false: the longest title or titles only
  const TFormat* Profile = nullptr;  // the current profile; required
  TileTextPainter TileText;
};

struct DvdLoadResult {
  int32_t ItemsMade = 0;
  bool Stopped = false;          // the user pressed Stop
  bool Encrypted = false;        // a title failed to open because the disc is scrambled
  // The message to show after the loop, one at most: kNoDvdTitleMessage when
  // nothing was made and the user did not stop, else kDvdEncryptedMessage
  // when the disc is encrypted; empty otherwise.
  std::string Message;
};

// Steps from freeing the old items to selecting the first new one: replaces
// state.ItemList with one item per accepted title and sets CurrentItem to 0,
// or to -1 when no item was made. DvdMode and the windows are left to the
// caller.
DvdLoadResult LoadDvdTitles(ItemListState& state, const DvdLoadRequest& request, DvdTitleLibrary& lib,
                            DvdTitleProbe& probe, DvdLoadProgress& progress);

// ---- Pieces of the loading, each with its own rule --------------------------

// Characters a file name cannot hold become "_".
std::string CleanVolumeLabel(const std::string& label);

// The source facts of a probed title: bit rates, frame and sample rates,
// channels and aspect. opened: the last probe attempt opened its chapter;
// when false the title gets the no-picture values.
void ApplyProbeFacts(TDVDItem& item, bool opened, const DvdProbeFacts& facts);

// The 64 x 49 tile of title n.
Bitmap DrawTitleTile(int32_t n, const std::string& durationText, const TileTextPainter& text);

// The entries of a title's subtitle or audio-track list: "Disable" and one
// "description[0xid]" per stream, or "N/A" alone when it has none.
std::vector<std::string> DvdSubtitleEntries(const TDVDTitleInfo& info);
std::vector<std::string> DvdAudioEntries(const TDVDTitleInfo& info);

}  // namespace tess
