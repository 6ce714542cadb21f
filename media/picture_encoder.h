// The picture encoder of a task on a thread of its own, once the task's
// output header is written, so that the filters and hooks of the next
// picture run while the encoder takes the last one (an encoder that threads
// itself, such as x264, still waits in each call for a frame thread of its
// own to come free, and the picture thread used to wait with it).
//
//   picture thread                          encoder thread
//   --------------                          --------------
//   Post(frame) --bounded by the caller-->  avcodec_send_frame, receive_packet
//   ReplayNext(write) <--packets in order-- (a null frame flushes)
//
// As with the sound branch, the pipeline hands each posted frame's packets to
// the muxer at the place in its packet order where the frame was posted, so
// the file's bytes are those of one thread doing everything.
#pragma once

#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/av_util.h"
#include "media/branch_thread.h"

namespace tess::media {

class PictureEncoder {
 public:
  // The encoder stays the caller's, and is not touched by the caller while
  // this object exists.
  explicit PictureEncoder(AVCodecContext* encoder) : encoder_(encoder) {}
  // Ends the thread; an encoding call under way finishes first.
  ~PictureEncoder() { thread_.Stop(); }
  PictureEncoder(const PictureEncoder&) = delete;
  PictureEncoder& operator=(const PictureEncoder&) = delete;

  // Queues a frame for encoding; a null frame ends the stream.
  void Post(FramePtr frame) { thread_.Post(std::move(frame)); }
  using Replay = BranchReplay;
  // Hands the packets of the oldest posted frame to write; with wait, waits
  // for them. NotReady when they are not made yet (or nothing is posted).
  // Failed when the encoder failed (error() says why) or write refused.
  Replay ReplayNext(const std::function<bool(AVPacket*)>& write, bool wait);
  // Frames posted whose packets were not replayed yet.
  size_t outstanding() const { return thread_.outstanding(); }
  const std::string& error() const { return error_; }

  struct Result {
    std::vector<PacketPtr> packets;
    std::string error;  // empty: encoded
  };
  // One frame (null: the end of the stream) through the encoder on the
  // calling thread: the packets it gives back, up to a failure. The
  // encoder's thread runs this, and the pipeline itself before the header.
  static Result Encode(AVCodecContext* encoder, AVFrame* frame);

 private:
  AVCodecContext* const encoder_;
  std::string error_;   // the picture thread's copy of the first failure
  bool failed_ = false;  // the encoder thread's own
  BranchThread<FramePtr, Result> thread_{[this](FramePtr& frame) {
    // After a failure the rest is only answered: the pipeline stops at the
    // first failed result.
    Result result = failed_ ? Result{{}, "Video encoding failed"} : Encode(encoder_, frame.get());
    failed_ = failed_ || !result.error.empty();
    frame.reset();
    return result;
  }};
};

}  // namespace tess::media
