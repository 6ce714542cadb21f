// Plain, literal versions of the effect procedures: pixel by pixel in walking
// order, reading the picture as it stands at each moment, with the arithmetic
// written out as stated. The fast versions are compared against these byte
// for byte. Slow on purpose; never use them outside the tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "edit/effects/effect_filters.h"
#include "edit/effects/old_line.h"
#include "edit/effects/random_source.h"
#include "media/bitmap.h"

namespace tess::effects::reference {

// Three bytes a pixel, with k = 0 blue, 1 green and 2 red as AdjustRGB uses them. The result is a
// live reference with no range check, so filters that look at neighbours pass their coordinates
// through Cx and Cy first.
inline uint8_t& P(Bitmap& b, int x, int y, int k) { return b.Row(y)[3 * x + k]; }
inline int Cx(const Bitmap& b, int x) { return ClampToRange(x, 0, b.Width() - 1); }
inline int Cy(const Bitmap& b, int y) { return ClampToRange(y, 0, b.Height() - 1); }

// f gets a reference into the picture itself, so a byte it writes is what later calls read.
// SplitBlur and Sharpen depend on this and on the order y, x, k.
template <typename F>
void EachByte(Bitmap& b, F f) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      for (int k = 0; k < 3; ++k) f(x, y, k, P(b, x, y, k));
}

inline void AdjustBrightness(Bitmap& b, int a) {
  int t[256];
  // A positive a moves i towards 255, otherwise i moves towards 0: 100 becomes 177 at a = 128 and
  // 50 at a = -128.
  for (int i = 0; i < 256; ++i)
    t[i] = ClampToByte(a > 0 ? i + ((255 - i) * a) / 256 : i - (i * std::abs(a)) / 256);
  EachByte(b, [&](int, int, int, uint8_t& v) { v = static_cast<uint8_t>(t[v]); });
}

inline void AdjustContrast(Bitmap& b, int a) {
  int t[256];
  for (int i = 0; i < 256; ++i) {
    // Truncation is towards zero for either sign of a: i = 100 with a = -100 gives -10.9, so d is
    // -10 and the result 110.
    const int d = static_cast<int>(std::trunc(std::abs(128 - i) * static_cast<double>(a) / 256.0));
    t[i] = ClampToByte(i <= 126 ? i - d : i + d);
  }
  EachByte(b, [&](int, int, int, uint8_t& v) { v = static_cast<uint8_t>(t[v]); });
}

inline void AdjustSaturation(Bitmap& b, int a) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      // The grey is taken before any byte of the pixel is overwritten. At a = 256 each byte keeps
      // its value, at a = 0 all three become g.
      const int g = (P(b, x, y, 0) + P(b, x, y, 1) + P(b, x, y, 2)) / 3;
      for (int k = 0; k < 3; ++k) {
        const int c = P(b, x, y, k);
        P(b, x, y, k) = static_cast<uint8_t>(ClampToByte(g - (g * a) / 256 + (c * a) / 256));
      }
    }
}

inline void AdjustRGB(Bitmap& b, int r, int g, int bl) {
  const int off[3] = {bl, g, r};
  EachByte(b, [&](int, int, int k, uint8_t& v) { v = static_cast<uint8_t>(ClampToByte(v + off[k])); });
}

inline void MultiplyBlend(Bitmap& dst, Bitmap& s1, Bitmap& s2, int alpha) {
  for (int y = 0; y < dst.Height(); ++y)
    for (int x = 0; x < dst.Width(); ++x)
      for (int k = 0; k < 3; ++k) {
        const int m = P(s1, x, y, k) * P(s2, x, y, k) / 255;
        // The product is stored back, so s1 is changed on return. If s1 and s2 are one bitmap, b
        // below already reads the product.
        P(s1, x, y, k) = static_cast<uint8_t>(m);
        const int b = P(s2, x, y, k);
        // m is never above b, so the difference is zero or negative and floor matters: alpha 128
        // with m - b = -3 gives -2, where integer division would give -1.
        P(dst, x, y, k) = static_cast<uint8_t>(b + std::floor(alpha * (m - b) / 256.0));
      }
}

inline void MirrorHorizontal(Bitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x <= (b.Width() - 1) / 2; ++x)
      for (int k = 0; k < 3; ++k) std::swap(P(b, x, y, k), P(b, b.Width() - 1 - x, y, k));
}

inline void FlipVertical(Bitmap& b) {
  for (int y = 0; y <= (b.Height() - 1) / 2; ++y)
    for (int x = 0; x < b.Width(); ++x)
      for (int k = 0; k < 3; ++k) std::swap(P(b, x, y, k), P(b, x, b.Height() - 1 - y, k));
}

inline void AddMonoNoise(Bitmap& b, int a, RandomSource& random) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      // One draw a pixel, shared by its three bytes, so the noise shifts brightness alike in each.
      // The draws must be taken row by row to match a given sequence.
      const int n = static_cast<int>(random.Next(static_cast<uint32_t>(a))) - a / 2;
      for (int k = 0; k < 3; ++k) P(b, x, y, k) = static_cast<uint8_t>(ClampToByte(P(b, x, y, k) + n));
    }
}

inline void SplitBlur(Bitmap& b, int a) {
  EachByte(b, [&](int x, int y, int k, uint8_t& v) {
    // Away from the borders, the neighbours in the row above are already blurred and those below
    // are not, so another walking order gives other bytes.
    v = static_cast<uint8_t>((P(b, Cx(b, x + a), Cy(b, y + a), k) + P(b, Cx(b, x + a), Cy(b, y - a), k) +
                              P(b, Cx(b, x - a), Cy(b, y + a), k) + P(b, Cx(b, x - a), Cy(b, y - a), k)) /
                             4);
  });
}

inline void Blur(Bitmap& b, int n) {
  // Each pass works on the result of the wider one before it; n below 1 leaves the picture alone.
  for (int a = n; a >= 1; --a) SplitBlur(b, a);
}

inline void Sharpen(Bitmap& b, int a) {
  EachByte(b, [&](int x, int y, int k, uint8_t& v) {
    int s = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dx != 0 || dy != 0) s += P(b, Cx(b, x + dx * a), Cy(b, y + dy * a), k);
    // The weights are 2 for the byte and -1/8 for each of eight neighbours, so flat areas keep
    // their value: 100 gives (25600 - 12800) / 128 = 100.
    v = static_cast<uint8_t>(ClampToByte(static_cast<int>(std::trunc((256.0 * v - 16.0 * s) / 128.0))));
  });
}

inline void Emboss(Bitmap& b) {
  Bitmap before = b;
  EachByte(b, [&](int x, int y, int k, uint8_t& v) {
    const int n = P(before, Cx(b, x + 1), Cy(b, y + 1), k);
    v = static_cast<uint8_t>(((255 - n) + v) / 2);
  });
}

inline void Mosaic(Bitmap& b, int xa, int ya) {
  // A step of zero would never end the loops below.
  if (xa < 1 || ya < 1) return;
  // Half the block, rounded up: 5 gives 3, 4 gives 2. A size of 1 gives 1, so the sample is then
  // the next pixel, not the block's own.
  const int hx = xa / 2 + xa % 2, hy = ya / 2 + ya % 2;
  for (int by = 0; by < b.Height(); by += ya)
    for (int bx = 0; bx < b.Width(); bx += xa) {
      uint8_t c[3];
      for (int k = 0; k < 3; ++k)
        c[k] = P(b, std::min(bx + hx, b.Width() - 1), std::min(by + hy, b.Height() - 1), k);
      for (int y = by; y < std::min(by + ya, b.Height()); ++y)
        for (int x = bx; x < std::min(bx + xa, b.Width()); ++x)
          for (int k = 0; k < 3; ++k) P(b, x, y, k) = c[k];
    }
}

// Bilinear resize with pixel centres aligned: the source position of output
// x is (x + 0.5) * sw / dw - 0.5 with 8 fractional bits, limited to the
// picture; each output byte is the two-by-two weighted sum, rounded.
inline void SmoothResize(const Bitmap& src, Bitmap& dst) {
  const auto tap = [](int x, int s, int d, int* i0, int* i1, int* f) {
    // The half-pixel offsets are doubled to stay in integers. Halving 4 pixels to 2, x = 0 gives
    // 1024 / 4 - 128 = 128, midway between pixels 0 and 1.
    int64_t pos = ((2 * int64_t{x} + 1) * s * 256) / (2 * int64_t{d}) - 128;
    // Enlarging puts the first outputs before pixel 0: 2 to 4 gives -64 at x = 0. This must
    // precede the shift and mask, which would yield index -1.
    if (pos < 0) pos = 0;
    *i0 = static_cast<int>(pos >> 8);
    *f = static_cast<int>(pos & 255);
    if (*i0 >= s - 1) *i0 = s - 1, *f = 0;
    *i1 = std::min(*i0 + 1, s - 1);
  };
  for (int y = 0; y < dst.Height(); ++y)
    for (int x = 0; x < dst.Width(); ++x) {
      int x0, x1, fx, y0, y1, fy;
      tap(x, src.Width(), dst.Width(), &x0, &x1, &fx);
      tap(y, src.Height(), dst.Height(), &y0, &y1, &fy);
      for (int k = 0; k < 3; ++k) {
        const auto row = [&](int sy) {
          return src.Row(sy)[3 * x0 + k] * (256 - fx) + src.Row(sy)[3 * x1 + k] * fx;
        };
        // The weights sum to 65536, so 32768 rounds to nearest and the result cannot pass 255.
        dst.Row(y)[3 * x + k] = static_cast<uint8_t>((row(y0) * (256 - fy) + row(y1) * fy + 32768) >> 16);
      }
    }
}

}  // namespace tess::effects::reference

namespace tess::effects::testutil {

// A deterministic source for the tests: any block split of the same draws
// gives the same sequence.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(uint32_t seed) : gen_(seed) {}
  void Draw(uint32_t* out, size_t n, uint32_t range) override {
    // A range of 0 or 1 yields 0 without advancing the generator, yet still counts as draws below.
    for (size_t i = 0; i < n; ++i) out[i] = range <= 1 ? 0 : static_cast<uint32_t>(gen_() % range);
    draws_ += n;
  }
  size_t draws() const { return draws_; }

 private:
  std::mt19937 gen_;
  size_t draws_ = 0;
};

// Bytes of every row's padding set to a sentinel, the pixels to noise (with
// a fair share of 0 and 255 so that every clamp is reached).
constexpr uint8_t kSentinel = 0xA5;

inline Bitmap NoisePicture(int w, int h, uint32_t seed) {
  Bitmap b(w, h);
  std::mt19937 gen(seed);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.Row(y);
    for (int i = 0; i < b.Stride(); ++i) {
      const uint32_t r = gen() % 10;
      // Padding bytes also use up one number each, so the pixels depend on the stride as well as
      // the seed.
      row[i] = i >= 3 * w ? kSentinel : (r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(gen()));
    }
  }
  return b;
}

// The comparison spans SizeBytes, not just 3 * Width a row, so altered padding within it counts as
// a difference.
inline bool SameBytes(const Bitmap& a, const Bitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.SizeBytes() == b.SizeBytes() &&
         (a.SizeBytes() == 0 || std::memcmp(a.Data(), b.Data(), a.SizeBytes()) == 0);
}

}  // namespace tess::effects::testutil
