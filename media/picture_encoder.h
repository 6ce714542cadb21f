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

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/av_util.h"

namespace tess::media {

class PictureEncoder {
 public:
  // The encoder stays the caller's, and is not touched by the caller while
  // this object exists.
  explicit PictureEncoder(AVCodecContext* encoder);
  // Ends the thread; an encoding call under way finishes first.
  ~PictureEncoder();
  PictureEncoder(const PictureEncoder&) = delete;
  PictureEncoder& operator=(const PictureEncoder&) = delete;

  // Queues a frame for encoding; a null frame ends the stream.
  void Post(FramePtr frame);
  enum class Replay { Done, NotReady, Failed };
  // Hands the packets of the oldest posted frame to write; with wait, waits
  // for them. NotReady when they are not made yet (or nothing is posted).
  // Failed when the encoder failed (error() says why) or write refused.
  Replay ReplayNext(const std::function<bool(AVPacket*)>& write, bool wait);
  // Frames posted whose packets were not replayed yet.
  size_t outstanding() const { return posted_ - replayed_; }
  const std::string& error() const { return error_; }

 private:
  struct Result {
    std::vector<PacketPtr> packets;
    std::string error;  // empty: encoded
  };
  void Loop();
  Result Encode(AVFrame* frame);

  AVCodecContext* const encoder_;
  std::string error_;  // the picture thread's copy of the first failure

  size_t posted_ = 0, replayed_ = 0;  // the picture thread's own
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FramePtr> frames_;  // a null entry: the end of the stream
  std::deque<Result> results_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace tess::media
