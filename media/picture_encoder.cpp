#include "media/picture_encoder.h"

namespace tess::media {

PictureEncoder::PictureEncoder(AVCodecContext* encoder) : encoder_(encoder) {
  thread_ = std::thread([this] { Loop(); });
}

PictureEncoder::~PictureEncoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PictureEncoder::Post(FramePtr frame) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back(std::move(frame));
  }
  ++posted_;
  changed_.notify_all();
}

void PictureEncoder::Loop() {
  bool failed = false;
  for (;;) {
    FramePtr frame;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return quit_ || !frames_.empty(); });
      if (quit_) return;
      frame = std::move(frames_.front());
      frames_.pop_front();
    }
    // After a failure the rest is only answered: the pipeline stops at the
    // first failed result.
    Result result = failed ? Result{{}, "Video encoding failed"} : Encode(frame.get());
    failed = failed || !result.error.empty();
    frame.reset();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back(std::move(result));
    }
    changed_.notify_all();
  }
}

PictureEncoder::Result PictureEncoder::Encode(AVFrame* frame) {
  Result result;
  int r = avcodec_send_frame(encoder_, frame);
  if (r < 0 && r != AVERROR_EOF) {
    result.error = "Video encoding failed: " + AvErrorText(r);
    return result;
  }
  for (;;) {
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
      result.error = "Out of memory";
      return result;
    }
    r = avcodec_receive_packet(encoder_, packet.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return result;
    if (r < 0) {
      result.error = "Video encoding failed: " + AvErrorText(r);
      return result;
    }
    result.packets.push_back(std::move(packet));
  }
}

PictureEncoder::Replay PictureEncoder::ReplayNext(const std::function<bool(AVPacket*)>& write, bool wait) {
  if (outstanding() == 0) return Replay::NotReady;
  Result result;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) changed_.wait(lock, [this] { return !results_.empty(); });
    if (results_.empty()) return Replay::NotReady;
    result = std::move(results_.front());
    results_.pop_front();
  }
  ++replayed_;
  for (PacketPtr& p : result.packets)
    if (!write(p.get())) return Replay::Failed;
  if (result.error.empty()) return Replay::Done;
  if (error_.empty()) error_ = result.error;
  return Replay::Failed;
}

}  // namespace tess::media
