// The decoder the loaders, the DVD probe and the edit window use: open a file
// or DVD URL, seek accurately, decode pictures one by one and convert them to
// bitmaps, and report the input's facts.
//
// One call at a time per decoder (it keeps no lock); separate decoders may run
// on separate threads at once. Nothing throws: a call that cannot do its work
// returns false, and the queries leave their records at the defaults.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/bitmap.h"
#include "media/frame_bitmap.h"

struct AVFrame;

namespace tess::media {

class InputSource;

struct TFileStreamInfo {
  int64_t Duration = -1;    // µs, -1 unknown
  int64_t StartTime = 0;    // µs, the container's own start before rebasing to 0
  int64_t BitRate = -1;     // bit/s, -1 unknown
  int64_t FileSize = -1;    // bytes, -1 unknown
  std::string FormatName;   // demuxer short name
};

struct TVideoStreamInfo {
  int64_t BitRate = -1;     // bit/s, -1 unknown
  std::string CodecName;
  int FrameRateNum = 0;
  int FrameRateDen = 1;
  float DisplayAspectRatio = -1;  // width / height as shown, -1 unknown
  int64_t Duration = -1;    // µs
  int Width = 0, Height = 0;
  int StreamIndex = -1;     // among all streams of the input
};

struct TAudioStreamInfo {
  int SampleRate = -1;
  int64_t BitRate = -1;     // bit/s, -1 unknown
  int Channels = -1;
  std::string CodecName;
  int64_t Duration = -1;    // µs
  int StreamIndex = -1;
};

class TFFDecoder {
 public:
  TFFDecoder();
  ~TFFDecoder();
  TFFDecoder(const TFFDecoder&) = delete;
  TFFDecoder& operator=(const TFFDecoder&) = delete;

  // The FFmpeg libraries are linked in: always loaded.
  static bool LibrariesLoaded() { return true; }
  static bool LoadLibraries(const std::string& /*folder*/) { return true; }

  // Closes what was open, then opens a file path or "opendvd:" URL; formatName
  // forces a demuxer (empty: probe). False with LastErrorText on failure.
  bool OpenFile(const std::string& name, const std::string& formatName = "");
  void CloseFile();

  // The next DecodeNextFrame yields the first picture whose time is at or
  // after us (µs on the input's timeline, which starts at 0). Flags are
  // accepted for the callers' sake; every seek is accurate.
  bool SeekTo(int flags, int64_t us);
  // Decodes the next picture. stream -1 (or the decoded video stream's index
  // among the input's streams) is the input's video stream.
  bool DecodeNextFrame(int stream = -1);
  // The last decoded picture into bmp, resized to the picture's size: 24-bit
  // BGR, or 32-bit BGRA while BitmapBits is 32. Rows top-down, padded to 4 bytes.
  bool FrameToBitmap(Bitmap& bmp);

  int FrameWidth() const { return frameWidth_; }
  int FrameHeight() const { return frameHeight_; }
  int64_t FrameTime() const { return frameTime_; }  // µs of the last decoded picture
  bool EndOfStream() const { return endOfStream_; }
  int VideoStreamCount() const;
  int AudioStreamCount() const;

  bool QueryFileInfo(TFileStreamInfo& info) const;
  // i counts the video (audio) streams of the input from 0, cover art left out.
  bool QueryVideoStream(int i, TVideoStreamInfo& info) const;
  bool QueryAudioStream(int i, TAudioStreamInfo& info) const;

  // "File Size: ...\r\nDuration: HH:MM:SS.mmm, start: S.SSSSSS, bitrate: N kb/s\r\n";
  // empty when nothing is open.
  std::string FileInfoText() const;
  std::string LastErrorText() const { return lastError_; }

  int BitmapBits = 24;  // 24 or 32: the depth FrameToBitmap produces

 private:
  int NthStream(int type, int i) const;

  std::unique_ptr<InputSource> input_;
  std::string name_;
  AVFrame* frame_ = nullptr;   // our reference to the last picture
  FrameBitmapConverter convert_;
  int frameWidth_ = 0, frameHeight_ = 0;
  int64_t frameTime_ = 0;
  bool endOfStream_ = false;
  std::string lastError_;
};

// The description's size text: "%d Byte" up to 1024 bytes, then "%.2f KB",
// "%.2f MB" and "%.2f GB" of the size over 1024, 1024² and 1024³.
std::string FileSizeText(int64_t bytes);
// "HH:MM:SS.mmm" of a duration in µs (rounded to the millisecond), "N/A" when negative.
std::string DurationText(int64_t us);

}  // namespace tess::media
