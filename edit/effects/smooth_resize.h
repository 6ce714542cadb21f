// Bilinear resize, one output row at a time, so that the old-film overlay can
// multiply each resized clip row straight into the frame without a picture of
// its own. SmoothResize (effect_filters.h) is the whole-picture form of it.
#pragma once

#include <cstdint>
#include <vector>

#include "media/bitmap.h"

namespace tess::effects {

class SmoothResizer {
 public:
  // src must stay unchanged and alive while rows are taken; dstWidth and
  // dstHeight at least 1, src not empty and 24-bit.
  SmoothResizer(const Bitmap& src, int dstWidth, int dstHeight);

  // Writes output row y (3 * dstWidth bytes). Rows are cheapest taken in order.
  void Row(int y, uint8_t* out);

 private:
  struct Tap {
    int i0, i1;  // byte offsets of the two source pixels
    uint16_t w0, w1;
  };
  static std::vector<Tap> Taps(int srcSize, int dstSize, int bytesPerStep);
  // The horizontal pass of a source row, kept for the next output row; the
  // slot holding keepRow is not reused.
  const uint16_t* Horizontal(int srcRow, int keepRow);

  const Bitmap& src_;
  int dw_, dh_;
  std::vector<Tap> cols_, rows_;
  // The column taps laid out for four pixels at a time: byte offsets, and
  // each weight repeated over its pixel's four 16-bit lanes.
  std::vector<int32_t> i0_, i1_;
  std::vector<uint16_t> w0_, w1_;
  std::vector<uint16_t> cache_[2];
  int cached_[2] = {-1, -1};
};

}  // namespace tess::effects
