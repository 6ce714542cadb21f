// The output file of a task. Streams are added as their encoders open (each
// waits for its first decoded frame); packets that come before every stream
// is known wait in a queue until the header is written. The file is written
// under a hidden name beside the final one (PartialPath) and renamed when
// finished; a muxer that does not finish deletes what it wrote, so no half
// file is ever left as if done.
#pragma once

#include <deque>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tess::media {

class Muxer {
 public:
  Muxer() = default;
  ~Muxer();
  Muxer(const Muxer&) = delete;
  Muxer& operator=(const Muxer&) = delete;

  // Chooses the container (forced by name, else from the file name). Nothing
  // is created yet.
  bool Prepare(const std::string& path, const std::string& formatName, std::string* error);
  const AVOutputFormat* format() const { return ctx_ ? ctx_->oformat : nullptr; }
  bool needsGlobalHeader() const { return ctx_ && (ctx_->oformat->flags & AVFMT_GLOBALHEADER); }
  // Whether the container can store streams of this codec.
  bool CanStore(AVCodecID codec) const;

  // Creates (truncates) the partial file. Separate from Prepare so that a
  // task that never starts leaves the file system alone.
  bool Open(std::string* error);
  // ".name.part" in the folder of path: where its output is written until done.
  static std::string PartialPath(const std::string& path);

  // Returns the stream index. codecTag 0 keeps the muxer's choice.
  int AddStream(const AVCodecContext* encoder, uint32_t codecTag);
  int AddCopiedStream(const AVCodecParameters* par, AVRational timeBase);
  AVRational streamTimeBase(int stream) const;

  // Muxer options such as packetsize, muxrate, preload; the header is written
  // by the first Write after CloseStreams, or by Finish.
  void SetOption(const char* key, int64_t value);
  void SetMaxDelay(int64_t us) { maxDelayUs_ = us; }
  // No further streams: packets may go out from now on.
  bool CloseStreams(std::string* error);
  bool streamsClosed() const { return headerWritten_; }

  // Takes the packet's reference. Timestamps in `from` time base.
  bool Write(AVPacket* packet, int stream, AVRational from, std::string* error);
  // Writes the trailer, closes the file and gives it its final name; false
  // with *error on a write failure, or when the file at the final name is not
  // all that was written (its folder vanished, say).
  bool Finish(std::string* error);
  // Closes the file and deletes it.
  void Abort();

 private:
  bool WriteNow(AVPacket* packet, std::string* error);
  bool Publish(int64_t written, std::string* error);
  void StartWriteback();

  // Bytes written between two starts of the write-out.
  static constexpr int64_t kWritebackStep = 4 << 20;

  std::string path_;
  std::string writingPath_;
  AVFormatContext* ctx_ = nullptr;
  AVDictionary* options_ = nullptr;
  bool opened_ = false;
  bool headerWritten_ = false;
  bool finished_ = false;
  int64_t maxDelayUs_ = -1;
  int writebackFd_ = -1;
  int64_t writebackFrom_ = 0;
  std::deque<AVPacket*> queue_;
};

}  // namespace tess::media
