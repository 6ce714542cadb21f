// The sound of a task: its filter graph (-vol, then the encoder's format, rate
// and layout), the sample queue that places the sound on the output timeline
// (holes padded, overlaps cut, a join's parts cut or padded to their pictures)
// and the sound encoder.
//
//   picture thread                         sound thread
//   --------------                         ------------
//   Post(command) --bounded queue-->       Execute: graph -> fifo -> encoder
//   ReplayNext(out) <--results in order--  packets, "encoder opened", progress
//
// Until the task's output header is written the pipeline runs each command
// itself (Run), with the sound thread idle, so that the start of a task (which
// stream opens first, what waits in the muxer's queue) is exactly as if
// everything ran on one thread. From then on commands are posted, and the
// pipeline hands each command's products to the muxer at the place in its
// packet order where the command was posted: the file's bytes do not depend
// on which thread ran ahead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
}

#include "media/av_util.h"
#include "media/branch_thread.h"
#include "media/filter_graph.h"
#include "media/option_parser.h"

namespace tess::media {

struct TaskInput;

struct SoundCommand {
  enum class Kind {
    Frame,     // a decoded frame at relUs into its input
    EndInput,  // the end of an input whose part lasts segmentUs
    Start,     // open the encoder from the inputs' facts (no frame came in time)
    Flush,     // the end of the task
  } kind = Kind::Frame;
  SoundCommand() = default;
  explicit SoundCommand(Kind k, int64_t offset = 0) : kind(k), offsetUs(offset) {}
  FramePtr frame;
  int64_t relUs = 0;
  int64_t offsetUs = 0;  // start of the current input on the output timeline
  int64_t segmentUs = 0;
  bool last = false;
};

class SoundBranch {
 public:
  // Where the branch's products go; always called on the pipeline's thread.
  class Output {
   public:
    virtual ~Output() = default;
    virtual bool Packet(AVPacket* packet, AVRational timeBase) = 0;
    virtual bool Opened(const AVCodecContext* encoder) = 0;
    virtual void Progress(int64_t us) = 0;
  };

  SoundBranch(const std::vector<TaskInput>& inputs, const OutputOptionSet& options,
              const AVCodec* codec, bool globalHeader, int64_t outLimitUs)
      : inputs_(inputs), o_(options), codec_(codec), globalHeader_(globalHeader),
        outLimitUs_(outLimitUs) {}
  ~SoundBranch();
  SoundBranch(const SoundBranch&) = delete;
  SoundBranch& operator=(const SoundBranch&) = delete;

  // On the caller's thread, with nothing posted outstanding. False on a
  // failure, with error() set unless the output refused.
  bool Run(const SoundCommand& command, Output& out);

  // On the sound thread, started at the first post.
  void Post(SoundCommand command) { thread_.Post(std::move(command)); }
  using Replay = BranchReplay;
  // Hands the products of the oldest posted command to out; with wait, waits
  // for it. NotReady when it is not done (or nothing is outstanding).
  Replay ReplayNext(Output& out, bool wait);
  // Commands posted whose products were not replayed yet.
  size_t outstanding() const { return thread_.outstanding(); }

  // Valid while nothing posted is outstanding.
  const AVCodecContext* encoder() const { return aenc_; }
  const std::string& error() const { return error_; }

 private:
  // What one posted command produced, in the order it produced it.
  struct Event {
    enum class Kind { Packet, Opened, Progress } kind = Kind::Packet;
    PacketPtr packet;
    AVRational timeBase{1, 1};
    int64_t us = 0;
  };
  struct Result {
    std::vector<Event> events;
    bool failed = false;
  };
  class Collector;

  bool Execute(const SoundCommand& command, Output& out);
  bool Fail(const std::string& text) {
    if (error_.empty()) error_ = text;
    return false;
  }
  bool EnsureEncoder(const AVFrame* sample, int64_t offsetUs, Output& out);
  bool Frame(const AVFrame* decoded, int64_t relUs, int64_t offsetUs, Output& out);
  bool DrainGraph(Output& out);
  bool WriteSamples(const AVFrame* frame, int64_t startSample, Output& out);
  bool PadSilenceTo(int64_t sample, Output& out);
  bool EncodeFromFifo(bool flush, Output& out);
  bool Receive(Output& out);
  Result RunPosted(SoundCommand& command);

  const std::vector<TaskInput>& inputs_;
  const OutputOptionSet& o_;
  const AVCodec* codec_;
  const bool globalHeader_;
  const int64_t outLimitUs_;
  std::string error_;

  FilterGraph graph_;
  AVCodecContext* aenc_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  AVPacket* packet_ = av_packet_alloc();
  int64_t samplesWritten_ = 0;  // into the fifo, on the output timeline
  int64_t samplesEncoded_ = 0;
  int64_t limitSamples_ = -1;
  bool segmentAligned_ = false;  // this input's sound placed at its time
  bool failed_ = false;

  BranchThread<SoundCommand, Result> thread_{[this](SoundCommand& c) { return RunPosted(c); }};
};

}  // namespace tess::media
