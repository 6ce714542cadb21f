#include "edit/effects/smooth_resize.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "edit/effects/row_kernels.h"

namespace tess::effects {

// Pixel centres aligned: source position (x + 0.5) * src / dst - 0.5, with 8
// fractional bits, limited to the picture.
std::vector<SmoothResizer::Tap> SmoothResizer::Taps(int srcSize, int dstSize, int step) {
  std::vector<Tap> taps(static_cast<size_t>(dstSize));
  for (int x = 0; x < dstSize; ++x) {
    int64_t pos = ((2 * static_cast<int64_t>(x) + 1) * srcSize * 256) / (2 * static_cast<int64_t>(dstSize)) - 128;
    if (pos < 0) pos = 0;
    int i0 = static_cast<int>(pos >> 8);
    int f = static_cast<int>(pos & 255);
    if (i0 >= srcSize - 1) {
      i0 = srcSize - 1;
      f = 0;
    }
    const int i1 = std::min(i0 + 1, srcSize - 1);
    taps[static_cast<size_t>(x)] = Tap{i0 * step, i1 * step, static_cast<uint16_t>(256 - f),
                                       static_cast<uint16_t>(f)};
  }
  return taps;
}

SmoothResizer::SmoothResizer(const Bitmap& src, int dstWidth, int dstHeight)
    : src_(src), dw_(dstWidth), dh_(dstHeight) {
  cols_ = Taps(src.Width(), dw_, 3);
  rows_ = Taps(src.Height(), dh_, 1);
  // Spare entries for the last stores, which write a little past the row.
  cache_[0].resize(static_cast<size_t>(dw_) * 3 + 8);
  cache_[1].resize(static_cast<size_t>(dw_) * 3 + 8);
  for (const Tap& t : cols_) {
    i0_.push_back(t.i0);
    i1_.push_back(t.i1);
    for (int k = 0; k < 4; ++k) {
      w0_.push_back(t.w0);
      w1_.push_back(t.w1);
    }
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four pixels at a time: their two source pixels read as 32-bit words (the
// byte after a row's last pixel is its padding, or the picture's padding
// row), bytes widened to 16-bit lanes, weighted, and the fourth lane of each
// pixel squeezed out. Returns the pixels done.
__attribute__((target("ssse3"))) static int HorizontalFour(const uint8_t* s, uint16_t* h, const int32_t* i0,
                                                            const int32_t* i1, const uint16_t* w0,
                                                            const uint16_t* w1, int dw) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i squeeze = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
  const auto word = [s](int32_t at) {
    int32_t v;
    std::memcpy(&v, s + at, 4);
    return v;
  };
  int x = 0;
  for (; x + 4 <= dw; x += 4) {
    const __m128i a = _mm_setr_epi32(word(i0[x]), word(i0[x + 1]), word(i0[x + 2]), word(i0[x + 3]));
    const __m128i b = _mm_setr_epi32(word(i1[x]), word(i1[x + 1]), word(i1[x + 2]), word(i1[x + 3]));
    const __m128i* wa = reinterpret_cast<const __m128i*>(w0 + 4 * x);
    const __m128i* wb = reinterpret_cast<const __m128i*>(w1 + 4 * x);
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_loadu_si128(wa)),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), _mm_loadu_si128(wb)));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_loadu_si128(wa + 1)),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), _mm_loadu_si128(wb + 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 3 * x), _mm_shuffle_epi8(lo, squeeze));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 3 * x + 6), _mm_shuffle_epi8(hi, squeeze));
  }
  return x;
}
#endif

const uint16_t* SmoothResizer::Horizontal(int srcRow, int keepRow) {
  for (int k = 0; k < 2; ++k)
    if (cached_[k] == srcRow) return cache_[k].data();
  const int slot = cached_[0] == keepRow ? 1 : 0;
  cached_[slot] = srcRow;
  uint16_t* h = cache_[slot].data();
  const uint8_t* s = src_.Row(srcRow);
  int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) x = HorizontalFour(s, h, i0_.data(), i1_.data(), w0_.data(), w1_.data(), dw_);
#endif
  // Both source pixels are read as one 32-bit word each when a fourth byte
  // follows them in the row, their three bytes spread to 16-bit lanes of one
  // 64-bit word: a lane's products stay below 2^16, so the lanes never carry
  // into each other.
  const int wordEnd = src_.Width() * 3 - 4;
  const auto spread = [](uint32_t v) -> uint64_t {
    return (v & 0xFFu) | (static_cast<uint64_t>(v & 0xFF00u) << 8) | (static_cast<uint64_t>(v & 0xFF0000u) << 16);
  };
  for (; x < dw_; ++x) {
    const Tap& t = cols_[static_cast<size_t>(x)];
    if (t.i0 <= wordEnd && t.i1 <= wordEnd) {
      uint32_t a, b;
      std::memcpy(&a, s + t.i0, 4);
      std::memcpy(&b, s + t.i1, 4);
      const uint64_t sum = spread(a) * t.w0 + spread(b) * t.w1;
      std::memcpy(h + 3 * x, &sum, 8);  // the fourth lane lands in the spare entry or is rewritten next
    } else {
      for (int k = 0; k < 3; ++k)
        h[3 * x + k] = static_cast<uint16_t>(s[t.i0 + k] * t.w0 + s[t.i1 + k] * t.w1);
    }
  }
  return h;
}

void SmoothResizer::Row(int y, uint8_t* out) {
  const Tap& t = rows_[static_cast<size_t>(y)];
  const uint16_t* h0 = Horizontal(t.i0, t.i1);
  const uint16_t* h1 = Horizontal(t.i1, t.i0);
  kernels::BlendRows(out, h0, h1, t.w0, t.w1, dw_ * 3);
}

}  // namespace tess::effects
