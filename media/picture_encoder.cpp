/*
 * Drains the encoder after each frame sent, so a result may hold no packets or several, and later
 * gives them to a writer in the order made.
 */
#include "media/picture_encoder.h"

namespace tess::media {

PictureEncoder::Result PictureEncoder::Encode(AVCodecContext* encoder, AVFrame* frame) {
  Result result;
  int r = avcodec_send_frame(encoder, frame);
  // A second flush answers AVERROR_EOF, which counts as no packets rather than a failure.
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
    r = avcodec_receive_packet(encoder, packet.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return result;
    if (r < 0) {
      result.error = "Video encoding failed: " + AvErrorText(r);
      return result;
    }
    result.packets.push_back(std::move(packet));
  }
}

PictureEncoder::Replay PictureEncoder::ReplayNext(const std::function<bool(AVPacket*)>& write, bool wait) {
  Result result;
  if (!thread_.Take(&result, wait)) return Replay::NotReady;
  // Packets made before a failure are still written before it is reported.
  for (PacketPtr& p : result.packets)
    if (!write(p.get())) return Replay::Failed;
  if (result.error.empty()) return Replay::Done;
  if (error_.empty()) error_ = result.error;
  return Replay::Failed;
}

}  // namespace tess::media
