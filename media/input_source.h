// The input opener: one way for every consumer (decoder, transcoder, player,
// edit window) to open a name and read decoded pictures and sound from it.
//
// A name is a file path (demuxed and decoded with libavformat/libavcodec) or
// an "opendvd:" URL (a DVD title served through the DVD library; its branch
// rebases the per-cell clocks, picks the URL's audio track and subtitle,
// downmixes, burns the subtitle in and deinterlaces after decoding). Both
// present the same thing: a timeline starting at 0, streams with their facts,
// decoded frames in stream order, accurate seeks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace tess::media {

struct StreamFacts {
  int index = -1;                       // position in streams()
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVCodecID codecId = AV_CODEC_ID_NONE;
  std::string codecName;                // decoder's short name, e.g. "h264"
  int64_t bitRate = -1;                 // bit/s, -1 unknown
  int64_t durationUs = -1;              // -1 unknown
  bool attachedPicture = false;         // cover art: not a video stream
  // video
  int width = 0, height = 0;
  AVRational frameRate{0, 1};           // average/real frame rate, {0,1} unknown
  AVRational sampleAspect{0, 1};
  double displayAspect = -1;            // width/height as shown, -1 unknown
  // audio
  int sampleRate = 0;
  int channels = 0;                     // the track's own channel count
  std::string language;
  int dvdStreamId = 0;                  // DVD titles: the id of the URL's key
  // Codec parameters of the stream as demuxed (for subtitle copy). May be null.
  const AVCodecParameters* codecpar = nullptr;
  AVRational timeBase{1, 1000000};
};

// One thing read from an input: a decoded frame (pts in microseconds on the
// input's timeline), or a subtitle packet for stream copy.
struct InputItem {
  enum class Kind { Video, Audio, Subtitle } kind = Kind::Video;
  int stream = -1;                      // index in streams()
  // Owned by the reader until the next read. frame->pts equals ptsUs and
  // frame->time_base is 1/1000000 (pkt_duration in microseconds too).
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;           // subtitles; pts/dts in microseconds
  int64_t ptsUs = AV_NOPTS_VALUE;
};

struct OpenOptions {
  std::string formatName;               // force an input format; empty: probe
  bool decodeVideo = true;
  bool decodeAudio = true;
  bool passSubtitles = false;           // deliver subtitle packets
  int videoStream = -1;                 // -1: the best video stream
  int audioStream = -1;                 // -1: the best audio stream
  int decoderThreads = 0;               // 0: automatic, as ffmpeg does
  // Raised from any thread, it makes the input's open, reads and seeks give
  // up within a read of the source (they fail with AVERROR_EXIT, "stopped").
  // Must outlive the input.
  const std::atomic<bool>* stop = nullptr;
};

class InputSource {
 public:
  virtual ~InputSource() = default;

  virtual const std::vector<StreamFacts>& streams() const = 0;
  virtual int64_t durationUs() const = 0;     // -1 unknown
  virtual int64_t startTimeUs() const = 0;    // of the container, before rebasing to 0
  virtual int64_t bitRate() const = 0;        // container bit rate, -1 unknown
  virtual int64_t fileSize() const = 0;       // bytes, -1 unknown
  virtual std::string formatName() const = 0; // demuxer short name
  // The streams being decoded (indexes in streams()), -1 for none. The file
  // branch picks them as the ffmpeg tool does unless the options name them.
  virtual int videoStream() const { return FirstOfType(AVMEDIA_TYPE_VIDEO); }
  virtual int audioStream() const { return FirstOfType(AVMEDIA_TYPE_AUDIO); }

  // Next decoded item. Returns 0 with an item, AVERROR_EOF at the end, or a
  // negative AVERROR with lastError() set. The frame stays valid until the
  // next read or seek.
  virtual int read(InputItem& out) = 0;
  // Seek so that the next video frame read is the first whose time is at or
  // after the target (audio from the target on). Returns 0 or an AVERROR.
  virtual int seek(int64_t targetUs) = 0;
  // Seek so that the next video frame read is the key picture at or before
  // the target, sound from there on: one picture to decode however long the
  // group of pictures, for a place that only has to be near (a dragged
  // position bar). Inputs whose accurate seek is cheap anyway (a DVD's
  // half-second groups) seek accurately.
  virtual int seekToKeyPicture(int64_t targetUs) { return seek(targetUs); }
  virtual std::string lastError() const = 0;
  // What the input skipped of itself while reading so far, for the user: a
  // DVD's damaged sectors, a file's data that ends well before the duration
  // its container states. Empty when nothing was skipped. Asked by the
  // thread that reads, or once reading has ended.
  virtual std::string damageReport() const { return {}; }

  // A source that has not been read yet can take the options of a later
  // open of the same name: its streams are chosen and its decoders opened
  // again, the container is neither reopened nor searched again. Reopen
  // returns false when the source cannot (it is then to be dropped and the
  // name opened anew).
  virtual bool reopenable() const { return false; }
  virtual bool Reopen(const OpenOptions& options) {
    (void)options;
    return false;
  }

 protected:
  int FirstOfType(AVMediaType type) const {
    for (const auto& s : streams())
      if (s.type == type && !s.attachedPicture) return s.index;
    return -1;
  }
};

// Opens a name for reading; on failure returns null and sets *error to a text
// that names the input and the cause. Names are local paths or "opendvd:"
// URLs only: no other protocol of FFmpeg is ever reached, whatever the name
// looks like, and what is not a regular file (a FIFO, a device, a folder) is
// refused without being opened for reading.
std::unique_ptr<InputSource> OpenInput(const std::string& name, const OpenOptions& options,
                                       std::string* error);

// The DVD branch registers itself here (the "opendvd:" prefix is matched by
// OpenInput before any file handling).
using DvdInputOpener = std::function<std::unique_ptr<InputSource>(
    const std::string& url, const OpenOptions& options, std::string* error)>;
void SetDvdInputOpener(DvdInputOpener opener);

}  // namespace tess::media
