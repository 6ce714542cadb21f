// Turning video and audio files into items of the list: each file is probed
// with a decoder, and what passes becomes a TDVDItem with its source facts,
// a 50 x 38 thumbnail and the current profile's values.
//
// Everything here is widget-free; the add-video button of the main window
// wraps it with the question, the file dialog and the busy state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/item_model.h"
#include "media/decoder.h"

namespace tess {

// What the load asks of a decoder, in the order it asks it. The real one
// wraps media::TFFDecoder; tests may put another behind it.
class IFileProbe {
 public:
  virtual ~IFileProbe() = default;
  virtual bool OpenFile(const std::string& path) = 0;
  virtual void CloseFile() = 0;
  virtual bool SeekTo(int64_t us) = 0;
  virtual bool DecodeNextFrame() = 0;
  virtual std::string FileInfoText() = 0;
  virtual bool QueryFileInfo(media::TFileStreamInfo& info) = 0;
  // The last decoded picture as a 32-bit bitmap.
  virtual bool FrameToBitmap(Bitmap& bmp) = 0;
  virtual int FrameWidth() = 0;
  virtual int FrameHeight() = 0;
  virtual int AudioStreamCount() = 0;
  // Stream i of its kind, cover art left out; false when there is none.
  virtual bool QueryVideoStream(int i, media::TVideoStreamInfo& info) = 0;
  virtual bool QueryAudioStream(int i, media::TAudioStreamInfo& info) = 0;
};

class DecoderProbe : public IFileProbe {
 public:
  bool OpenFile(const std::string& path) override { return dec_.OpenFile(path); }
  void CloseFile() override { dec_.CloseFile(); }
  bool SeekTo(int64_t us) override { return dec_.SeekTo(0, us); }
  bool DecodeNextFrame() override { return dec_.DecodeNextFrame(-1); }
  std::string FileInfoText() override { return dec_.FileInfoText(); }
  bool QueryFileInfo(media::TFileStreamInfo& info) override { return dec_.QueryFileInfo(info); }
  bool FrameToBitmap(Bitmap& bmp) override {
    dec_.BitmapBits = 32;
    return dec_.FrameToBitmap(bmp);
  }
  int FrameWidth() override { return dec_.FrameWidth(); }
  int FrameHeight() override { return dec_.FrameHeight(); }
  int AudioStreamCount() override { return dec_.AudioStreamCount(); }
  bool QueryVideoStream(int i, media::TVideoStreamInfo& info) override {
    return dec_.QueryVideoStream(i, info);
  }
  bool QueryAudioStream(int i, media::TAudioStreamInfo& info) override {
    return dec_.QueryAudioStream(i, info);
  }

 private:
  media::TFFDecoder dec_;
};

// ---- Cutting the decoder's description text --------------------------------
// Each cut stays inside the text whatever it holds; a value that is missing
// gives the empty text (the duration "00:00:00").

// The text after "File Size: " up to the line's end, in upper case.
std::string CutFileSizeText(std::string_view description);
// "hh:mm:ss" after "Duration: "; "00:00:00" when it is "N/A" or no time.
std::string CutDurationText(std::string_view description);
// The 12 characters after "Duration: " (a single picture shows "00:00:00.040").
std::string CutFullDurationText(std::string_view description);
// The number text of the overall rate after "bitrate: " ("1234 " for
// "1234 kb/s", empty for "N/A").
std::string CutOverallBitrateText(std::string_view description);
// Source video bit rate in bit/s: the stream's own rate r cut to whole kbit/s
// when 1000 < r < 5,000,000 or when the description has no rate, else the
// description's rate; a text that is no number counts 0.
int64_t SourceVideoBitrate(std::string_view description, int64_t streamRate);

// The base name of the file at a 1-based list position:
// "my.video.file.avi", 3 -> "my_video_file_avi_Output_3".
std::string FileItemBaseName(const std::string& path, int position);
// The extension in upper case without the point; empty when there is none.
std::string FileSourceFormat(const std::string& path);

// The picture shrunk (never enlarged) to fit 50 x 38 with the proportions
// of its stored size, centred on black, area-averaged: a 24-bit 50 x 38
// bitmap. Empty for an empty picture.
Bitmap MakeThumbnail(const Bitmap& picture);
inline constexpr int kThumbWidth = 50;
inline constexpr int kThumbHeight = 38;

// Probes one file and builds its item at a 1-based list position; nullptr
// when the file is skipped (does not open, neither a picture at 0.1 s nor
// sound, or a single picture). The decoder is closed in every case.
std::unique_ptr<TDVDItem> ProbeFileItem(IFileProbe& probe, const std::string& path,
                                        const TFormat& profile, int position);

// Steps of the add-video load after the dialog: DVD titles are removed,
// then each path not yet in the list (exact comparison) is probed and
// appended; pump runs before each file and after each item. When the list
// is not empty afterwards, item 0 is current and checked and the preview
// points at it. Returns how many items were added.
int LoadFileItems(ItemListState& state, const TCatalogue& catalogue,
                  const std::vector<std::string>& paths, IFileProbe& probe,
                  const std::function<void()>& pump = {});

}  // namespace tess
