// Small helpers over the FFmpeg libraries shared by the engine's parts:
// readable error texts and time conversions to the engine's microseconds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

namespace tess::media {

inline constexpr AVRational kMicroseconds{1, 1000000};

// The text FFmpeg gives for an AVERROR code ("Invalid data found when
// processing input"), or "error N" for a code it does not know.
std::string AvErrorText(int err);

// A timestamp in time base tb as microseconds; AV_NOPTS_VALUE stays so.
int64_t ToMicroseconds(int64_t ts, AVRational tb);
// Microseconds as a timestamp in time base tb; AV_NOPTS_VALUE stays so.
int64_t FromMicroseconds(int64_t us, AVRational tb);

// num/den as a double; 0 when the denominator is 0.
double RationalToDouble(AVRational r);
// A rational is usable when both terms are positive.
inline bool IsValidRational(AVRational r) { return r.num > 0 && r.den > 0; }

// Owners of a frame or packet that free it with its references.
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

}  // namespace tess::media
