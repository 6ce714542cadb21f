#include "edit/effects/row_kernels.h"

#include <algorithm>

namespace tess::effects::kernels {

TESS_CLONES void AddClamp(uint8_t* __restrict p, const int16_t* __restrict off, int n) {
  for (int i = 0; i < n; ++i) {
    const int16_t v = static_cast<int16_t>(p[i] + off[i]);
    p[i] = static_cast<uint8_t>(std::clamp<int16_t>(v, 0, 255));
  }
}

TESS_CLONES void Saturate(uint8_t* __restrict p, const int16_t* __restrict base, int n, int a,
                          const int16_t* __restrict off) {
  // (c * a) div 256 = c * hi + (c * lo) div 256 for a = 256 hi + lo, in 16 bits.
  const uint16_t hi = static_cast<uint16_t>(a >> 8), lo = static_cast<uint16_t>(a & 255);
  if (off) {
    for (int i = 0; i < n; ++i) {
      const uint16_t c = p[i];
      const int16_t w = static_cast<int16_t>(c * hi + static_cast<uint16_t>(c * lo) / 256);
      const int16_t v = std::clamp<int16_t>(static_cast<int16_t>(base[i] + w), 0, 255);
      p[i] = static_cast<uint8_t>(std::clamp<int16_t>(static_cast<int16_t>(v + off[i]), 0, 255));
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const uint16_t c = p[i];
      const int16_t w = static_cast<int16_t>(c * hi + static_cast<uint16_t>(c * lo) / 256);
      p[i] = static_cast<uint8_t>(std::clamp<int16_t>(static_cast<int16_t>(base[i] + w), 0, 255));
    }
  }
}

TESS_CLONES void BrightnessContrast(uint8_t* __restrict p, int n, int brightness, int contrast) {
  const uint16_t bm = static_cast<uint16_t>(brightness < 0 ? -brightness : brightness);
  const bool up = brightness > 0;
  const uint16_t cm = static_cast<uint16_t>(contrast < 0 ? -contrast : contrast);
  const int16_t sign = contrast < 0 ? -1 : 1;
  for (int i = 0; i < n; ++i) {
    uint16_t v = p[i];
    // Brightness: v + ((255 - v) m) div 256 upward, v - (v m) div 256 downward.
    const uint16_t t = up ? static_cast<uint16_t>((255 - v) * bm) : static_cast<uint16_t>(v * bm);
    v = up ? static_cast<uint16_t>(v + (t >> 8)) : static_cast<uint16_t>(v - (t >> 8));
    // Contrast: D = (|128 - v| m) / 256 toward zero, taken from v below 127.
    const uint16_t dist = v >= 128 ? static_cast<uint16_t>(v - 128) : static_cast<uint16_t>(128 - v);
    const int16_t d = static_cast<int16_t>(sign * static_cast<int16_t>(static_cast<uint16_t>(dist * cm) >> 8));
    const int16_t r = v <= 126 ? static_cast<int16_t>(v - d) : static_cast<int16_t>(v + d);
    p[i] = static_cast<uint8_t>(std::clamp<int16_t>(r, 0, 255));
  }
}

TESS_CLONES void Multiply(uint8_t* __restrict p, const uint8_t* __restrict c, int n) {
  for (int i = 0; i < n; ++i) {
    const uint16_t t = static_cast<uint16_t>(p[i] * c[i]);
    // t div 255 for t <= 255 * 255 (checked in pixel_math.h).
    p[i] = static_cast<uint8_t>((t + 1u + (t >> 8)) >> 8);
  }
}

TESS_CLONES void BlendRows(uint8_t* __restrict out, const uint16_t* __restrict h0, const uint16_t* __restrict h1,
                           int w0, int w1, int n) {
  const uint32_t a = static_cast<uint32_t>(w0), b = static_cast<uint32_t>(w1);
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((h0[i] * a + h1[i] * b + 32768u) >> 16);
}

}  // namespace tess::effects::kernels
