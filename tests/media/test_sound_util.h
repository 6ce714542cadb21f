// What an output file's sound holds, decoded through the input opener: its
// first channel as floats, the pitch of a tone, where it falls quiet.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include "media/input_source.h"

namespace tess::test {

// Samples of channel 0 of a planar or packed float / s16 / s32 frame.
inline void AppendChannel0(const AVFrame* f, std::vector<float>* out) {
  const auto fmt = AVSampleFormat(f->format);
  const int step = av_sample_fmt_is_planar(fmt) ? 1 : f->ch_layout.nb_channels;
  for (int i = 0; i < f->nb_samples; ++i) {
    const int at = i * step;
    switch (av_get_packed_sample_fmt(fmt)) {
      case AV_SAMPLE_FMT_FLT: out->push_back(reinterpret_cast<const float*>(f->extended_data[0])[at]); break;
      case AV_SAMPLE_FMT_S16: out->push_back(reinterpret_cast<const int16_t*>(f->extended_data[0])[at] / 32768.f); break;
      case AV_SAMPLE_FMT_S32: out->push_back(reinterpret_cast<const int32_t*>(f->extended_data[0])[at] / 2147483648.f); break;
      default: break;
    }
  }
}

// A tone's frequency from its rising zero crossings per second; a crossing
// counts once the wave has been below -10 % of its peak, so coding noise
// around zero does not count twice.
inline double ToneHz(const std::vector<float>& s, int rate) {
  if (s.size() < 2 || rate <= 0) return 0;
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  int rises = 0;
  bool low = false;
  for (float v : s) {
    if (v < -0.1f * peak) low = true;
    else if (low && v >= 0) {
      ++rises;
      low = false;
    }
  }
  return rises * double(rate) / double(s.size());
}

struct Stretch {
  double from = 0, to = 0;  // seconds
  double seconds() const { return to - from; }
};

// Decoded sound laid end to end, as a player plays it.
struct Sound {
  std::vector<float> samples;  // first channel
  int rate = 0;

  double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0; }
  std::vector<float> Span(double from, double to) const {
    const size_t a = std::min(samples.size(), size_t(std::max(0.0, from) * rate));
    const size_t b = std::min(samples.size(), size_t(std::max(0.0, to) * rate));
    return a < b ? std::vector<float>(samples.begin() + long(a), samples.begin() + long(b)) : std::vector<float>{};
  }
  double ToneHz(double from, double to) const { return test::ToneHz(Span(from, to), rate); }
  // The longest run between two times where the sound stays under 5 % of its
  // peak there (a tone's own zero crossings last a sample or two); empty
  // (from == to) when the sound never falls quiet for 5 ms.
  Stretch LongestQuiet(double from, double to) const {
    const std::vector<float> s = Span(from, to);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    size_t bestAt = 0, bestLength = 0, runAt = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i < s.size() && std::fabs(s[i]) < 0.05f * peak) continue;
      if (i - runAt > bestLength) bestAt = runAt, bestLength = i - runAt;
      runAt = i + 1;
    }
    if (bestLength < size_t(rate / 200)) return {from, from};
    return {from + double(bestAt) / rate, from + double(bestAt + bestLength) / rate};
  }
};

// The sound of a file, decoded through the input opener.
inline Sound DecodeSound(const std::string& file) {
  Sound out;
  media::OpenOptions options;
  options.decodeVideo = false;
  std::string error;
  auto input = media::OpenInput(file, options, &error);
  EXPECT_TRUE(input) << error;
  media::InputItem item;
  while (input && input->read(item) == 0) {
    if (item.kind != media::InputItem::Kind::Audio) continue;
    out.rate = item.frame->sample_rate;
    AppendChannel0(item.frame, &out.samples);
  }
  return out;
}

}  // namespace tess::test
