// The item model: one TDVDItem per DVD title or video file of the list, and
// the item-list state the main window and the edit window share.
//
// Texts are UTF-8 std::string throughout (the windows convert to QString at
// the edge). Times are microseconds, bit rates bits per second.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/bitmap.h"
#include "media/dvddec/dvddec.h"

namespace tess {

// The numbers of a title's DVD input URL.
struct TDVDOpenParams {
  int32_t Title = 0;          // the title's number on the DVD, from 1
  int32_t FromChapter = 0;
  int32_t ToChapter = 0;
  int32_t AudioID = 0;        // DVD stream id of the chosen audio track; 0 none
  int32_t SubtitleID = 0;     // 0 for none
  int32_t AudioChannels = 0;  // at most 2
  bool Deinterlace = false;
};

struct TDVDItem {
  TDVDTitleInfo TitleInfo{};
  TDVDOpenParams OpenParams;
  std::string DurationText;     // "hh:mm:ss"
  std::string BaseName;         // output name shown in the list
  bool Checked = false;
  int32_t AudioIndex = 0;       // 0 "Disable", k the k-th audio track
  int32_t SubtitleIndex = 0;    // DVD: 0 "Disable"; files: 0 "Keep original", 1 "Disable"
  Bitmap Thumbnail;             // owned by the item
  std::string InputName;        // file path or DVD URL given to the transcoder
  std::string SourceSizeText;
  std::string ProfileName;
  std::string OutputSizeText;
  std::string StatusText;
  std::string OutputName;       // output file name without folder and extension
  int64_t Duration = 0;
  int32_t SourceWidth = 0;
  int32_t SourceHeight = 0;
  std::string Format;           // output extension with its dot, such as ".mp4"
  int32_t Width = 0;            // -1: as the source
  int32_t Height = 0;
  std::string AspectRatio;      // "Auto", "4:3", "16:9", "37:20", "47:20" or empty
  int32_t Percent = 0;
  int64_t Position = 0;
  int64_t Total = 0;
  std::string RowStatus;
  std::string SourceFormat;     // "DVD" or the file's extension in upper case
  int64_t SourceVideoBitrate = 0;
  double SourceFrameRate = 0;
  int64_t SourceSampleRate = 0;
  int64_t SourceAudioBitrate = 0;
  int32_t SourceChannels = 0;
  std::string SourceAspect;     // display aspect as a decimal number
  std::string SourceVideoCodec; // lower case
  int64_t VideoBitrate = 0;     // -1: "Smart Fit"
  double FrameRate = 0;         // 0 or less: as the source
  int64_t SampleRate = 0;       // -1: as the source
  int64_t AudioBitrate = 0;     // -1: as the source
  int32_t Channels = 0;         // -1: as the source
  std::string AudioEncoder;
  std::string VideoEncoder;
  int32_t Volume = 0;           // -1: "Keep original"
  int32_t Brightness = 0, Mosaic = 0, Contrast = 0, Saturation = 0, Blur = 0, Sharpen = 0,
          Emboss = 0, Noise = 0, OldFilm = 0, Red = 0, Green = 0, Blue = 0;
  int64_t StartTime = 0;
  int64_t EndTime = 0;
  bool Cropped = false;
  int32_t CropLeft = 0, CropRight = 0, CropTop = 0, CropBottom = 0;
  int32_t ViewLeft = 0, ViewRight = 0, ViewTop = 0, ViewBottom = 0;
  int32_t CropEditLeft = 0, CropEditRight = 0, CropEditTop = 0, CropEditBottom = 0;
};

// The ordered list of items; it owns every record (and so every thumbnail).
using TItemList = std::vector<std::unique_ptr<TDVDItem>>;

// The item-list state owned by the main window and shared with the edit
// window. One instance lives for the program's life.
struct ItemListState {
  TItemList ItemList;
  int32_t CurrentItem = -1;     // -1 for none, else an index into ItemList
  bool DvdMode = false;
  std::string DvdSourcePath;
  std::string PreviewUrl;
  int64_t CurrentDuration = 0;
  bool Dragging = false;
  bool InternalChange = false;
  bool EditWindowClosed = false;
  bool MergeMode = false;
  bool PlayerStopped = true;
  std::string LastOutputFile;
};

// The title's DVD input URL "opendvd:<source>|Title=..,FromChapter=..,...",
// numbers in decimal; fromChapter replaces the item's first chapter for
// openers that try one chapter after another.
std::string DvdOpenUrl(const std::string& source, const TDVDOpenParams& params, int32_t fromChapter);

// A title's first chapters may hold no pictures (menus, a black lead-in cut
// as a chapter of its own), so openers try the title's URL from one chapter
// after another: from `first` to `last` until `opens` takes one. Returns
// that chapter, or 0 when none opened (or first > last).
int32_t FirstChapterThatOpens(const std::string& source, const TDVDOpenParams& params, int32_t first,
                              int32_t last, const std::function<bool(const std::string& url)>& opens);

// Time and size texts.
std::string MicrosecondsToTimeStr(int64_t microseconds);
int64_t TimeStrToMicroseconds(const std::string& text);  // -1: not a valid time
std::string FormatSizeText(double megabytes);
double EstimateSourceSize(const TDVDItem& item);
double EstimateOutputSize(const TDVDItem& item, bool dvdMode);

}  // namespace tess
