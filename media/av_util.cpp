/*
 * Turns FFmpeg error codes into text and rescales timestamps between time bases, to the nearest
 * tick, with the missing-timestamp marker tested first in both directions.
 */
#include "media/av_util.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

namespace tess::media {

std::string AvErrorText(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(err, buf, sizeof buf) < 0 || !buf[0]) return "error " + std::to_string(err);
  return buf;
}

int64_t ToMicroseconds(int64_t ts, AVRational tb) {
  if (ts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  // PASS_MINMAX keeps INT64_MIN and INT64_MAX unscaled; 3003 ticks of 1/90000 come out as 33367.
  return av_rescale_q_rnd(ts, tb, kMicroseconds,
                          static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

int64_t FromMicroseconds(int64_t us, AVRational tb) {
  if (us == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return av_rescale_q_rnd(us, kMicroseconds, tb,
                          static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

double RationalToDouble(AVRational r) { return r.den ? static_cast<double>(r.num) / r.den : 0.0; }

}  // namespace tess::media
