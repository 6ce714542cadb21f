/*
 * Decodes the pictures of one input and reports its facts, with InputSource doing the demuxing and
 * decoding. OpenFile creates the source, SeekTo moves it, and DecodeNextFrame reads items until a
 * picture comes, keeping a reference in frame_ that FrameToBitmap later converts. The queries and
 * the text functions read the source's facts and leave the reading position alone. CloseFile
 * resets the per-input state and also runs before each open and on destruction.
 */
#include "media/decoder.h"

#include <cstdio>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "media/input_source.h"

namespace tess::media {

namespace {

// Two decimals of n / unit, rounded, with a point whatever the locale.
std::string Fixed2(int64_t n, int64_t unit) {
  // Rounds half up for sizes of 0 and more: 1536 over 1024 gives 154112 / 1024 = 150 hundredths,
  // printed as 1.50.
  int64_t hundredths = (n * 100 + unit / 2) / unit;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(hundredths / 100),
                static_cast<long long>(hundredths % 100));
  return buf;
}

}  // namespace

std::string FileSizeText(int64_t bytes) {
  constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  if (bytes < 0) return "N/A";
  if (bytes <= kKB) return std::to_string(bytes) + " Byte";
  if (bytes <= kMB) return Fixed2(bytes, kKB) + " KB";
  if (bytes <= kGB) return Fixed2(bytes, kMB) + " MB";
  return Fixed2(bytes, kGB) + " GB";
}

std::string DurationText(int64_t us) {
  if (us < 0) return "N/A";
  // Rounding comes before the split so that a carry reaches the seconds: 1999600 becomes 2000 ms,
  // shown as 00:00:02.000.
  int64_t ms = (us + 500) / 1000;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld.%.3lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return buf;
}

TFFDecoder::TFFDecoder() : frame_(av_frame_alloc()), convert_(SWS_BICUBIC) {}

TFFDecoder::~TFFDecoder() {
  CloseFile();
  av_frame_free(&frame_);
}

bool TFFDecoder::OpenFile(const std::string& name, const std::string& formatName) {
  CloseFile();
  OpenOptions options;
  options.formatName = formatName;
  options.decodeAudio = false;  // pictures only
  std::string error;
  input_ = OpenInput(name, options, &error);
  if (!input_) {
    lastError_ = error;
    return false;
  }
  name_ = name;
  lastError_.clear();
  return true;
}

void TFFDecoder::CloseFile() {
  // Drops the picture but keeps the frame itself for the next input. lastError_ is left alone, so
  // it can still be read after closing.
  if (frame_) av_frame_unref(frame_);
  input_.reset();
  name_.clear();
  frameWidth_ = frameHeight_ = 0;
  frameTime_ = 0;
  endOfStream_ = false;
}

bool TFFDecoder::SeekTo(int /*flags*/, int64_t us) {
  if (!input_) return false;
  // Cleared before the seek, so that a caller looping until EndOfStream can go on after having
  // reached the end.
  endOfStream_ = false;
  if (input_->seek(us) < 0) {
    lastError_ = input_->lastError();
    return false;
  }
  return true;
}

bool TFFDecoder::DecodeNextFrame(int stream) {
  if (!input_ || !frame_) return false;
  if (stream >= 0 && stream != input_->videoStream()) return false;
  if (input_->videoStream() < 0) {
    // An input without video counts as ended at once, which stops such a loop.
    endOfStream_ = true;
    return false;
  }
  InputItem item;
  for (;;) {
    int ret = input_->read(item);
    if (ret < 0) {
      // An error ends the input as its end does: callers loop until EndOfStream.
      endOfStream_ = true;
      if (ret != AVERROR_EOF) lastError_ = input_->lastError();
      return false;
    }
    if (item.kind != InputItem::Kind::Video || !item.frame) continue;
    // av_frame_ref needs an empty destination. Our own reference is taken because the source may
    // reuse its frame at the next read.
    av_frame_unref(frame_);
    if (av_frame_ref(frame_, item.frame) < 0) return false;
    frameWidth_ = frame_->width;
    frameHeight_ = frame_->height;
    frameTime_ = item.ptsUs;
    return true;
  }
}

bool TFFDecoder::FrameToBitmap(Bitmap& bmp) {
  return frame_ && convert_.Convert(frame_, bmp, frame_->width, frame_->height, BitmapBits);
}

int TFFDecoder::NthStream(int type, int i) const {
  if (!input_ || i < 0) return -1;
  int n = 0;
  for (const auto& s : input_->streams()) {
    // Cover art is a video stream to FFmpeg; counted, it would make a music file look like a film.
    if (s.type != type || s.attachedPicture) continue;
    // Gives the index among all streams, not i: with video 0 and audio 1 and 2, the second audio
    // stream yields 2. The queries use it as a position in streams().
    if (n++ == i) return s.index;
  }
  return -1;
}

int TFFDecoder::VideoStreamCount() const {
  int n = 0;
  while (NthStream(AVMEDIA_TYPE_VIDEO, n) >= 0) ++n;
  return n;
}

int TFFDecoder::AudioStreamCount() const {
  int n = 0;
  while (NthStream(AVMEDIA_TYPE_AUDIO, n) >= 0) ++n;
  return n;
}

bool TFFDecoder::QueryFileInfo(TFileStreamInfo& info) const {
  info = TFileStreamInfo{};
  if (!input_) return false;
  info.Duration = input_->durationUs();
  info.StartTime = input_->startTimeUs();
  info.BitRate = input_->bitRate();
  info.FileSize = input_->fileSize();
  info.FormatName = input_->formatName();
  return true;
}

bool TFFDecoder::QueryVideoStream(int i, TVideoStreamInfo& info) const {
  info = TVideoStreamInfo{};
  int index = NthStream(AVMEDIA_TYPE_VIDEO, i);
  if (index < 0) return false;
  const StreamFacts& s = input_->streams()[index];
  info.BitRate = s.bitRate;
  info.CodecName = s.codecName;
  if (s.frameRate.num > 0 && s.frameRate.den > 0) {
    info.FrameRateNum = s.frameRate.num;
    info.FrameRateDen = s.frameRate.den;
  }
  info.DisplayAspectRatio = s.displayAspect > 0 ? static_cast<float>(s.displayAspect) : -1.0f;
  // A stream that states no duration takes that of the whole input.
  info.Duration = s.durationUs >= 0 ? s.durationUs : input_->durationUs();
  info.Width = s.width;
  info.Height = s.height;
  info.StreamIndex = index;
  return true;
}

bool TFFDecoder::QueryAudioStream(int i, TAudioStreamInfo& info) const {
  info = TAudioStreamInfo{};
  int index = NthStream(AVMEDIA_TYPE_AUDIO, i);
  if (index < 0) return false;
  const StreamFacts& s = input_->streams()[index];
  if (s.sampleRate > 0) info.SampleRate = s.sampleRate;
  info.BitRate = s.bitRate;
  if (s.channels > 0) info.Channels = s.channels;
  info.CodecName = s.codecName;
  info.Duration = s.durationUs >= 0 ? s.durationUs : input_->durationUs();
  info.StreamIndex = index;
  return true;
}

std::string TFFDecoder::FileInfoText() const {
  if (!input_) return {};
  std::string text = "File Size: " + FileSizeText(input_->fileSize()) + "\r\n";
  text += "Duration: " + DurationText(input_->durationUs());
  int64_t start = input_->startTimeUs();
  char buf[64];
  // The sign is printed apart because the whole seconds can be 0: -500000 must read -0.500000.
  std::snprintf(buf, sizeof buf, ", start: %s%lld.%06lld", start < 0 ? "-" : "",
                static_cast<long long>(std::llabs(start) / 1000000),
                static_cast<long long>(std::llabs(start) % 1000000));
  text += buf;
  int64_t rate = input_->bitRate();
  text += rate > 0 ? ", bitrate: " + std::to_string(rate / 1000) + " kb/s" : std::string(", bitrate: N/A");
  return text + "\r\n";
}

}  // namespace tess::media
