/*
 * Works on rows of picture bytes in place or from row to row, doing the inner loops of noise,
 * saturation, brightness and contrast, blending, sharpening, blur and a dust position test. Two
 * effects take more than one call: SaturationBase prepares the grey term that Saturate adds, and
 * SharpenKnown prepares the sums that SharpenChain finishes, in 16-bit values that Narrow can turn
 * into bytes. Arithmetic stays in 16-bit lanes where it can, which limits the parameters. Where a
 * processor-specific version exists, a plain loop takes the remainder, except that
 * DustUnderColumns can decline the whole job.
 */
#include "edit/effects/row_kernels.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace tess::effects::kernels {

// The sum is cut to 16 bits before the clamp, so off may go up to 32512; one more, on a byte of
// 255, would wrap negative and end as 0.
TESS_CLONES void AddClamp(uint8_t* __restrict p, const int16_t* __restrict off, int n) {
  for (int i = 0; i < n; ++i) {
    const int16_t v = static_cast<int16_t>(p[i] + off[i]);
    p[i] = static_cast<uint8_t>(std::clamp<int16_t>(v, 0, 255));
  }
}

// With base from SaturationBase for the same a, this moves each byte away from or towards its
// pixel's grey, 256 meaning unchanged. For a = 384, grey 120 and c = 200: base is 120 - 180 = -60,
// w is 200 + 100 = 300, result 240. An a of 0..32767 keeps w within int16_t.
TESS_CLONES void Saturate(uint8_t* __restrict p, const int16_t* __restrict base, int n, int a,
                          const int16_t* __restrict off) {
  // (c * a) div 256 = c * hi + (c * lo) div 256 for a = 256 hi + lo, in 16 bits.
  const uint16_t hi = static_cast<uint16_t>(a >> 8), lo = static_cast<uint16_t>(a & 255);
  // A null off means no offsets; testing it once here keeps the branch out of the loops.
  if (off) {
    for (int i = 0; i < n; ++i) {
      const uint16_t c = p[i];
      const int16_t w = static_cast<int16_t>(c * hi + static_cast<uint16_t>(c * lo) / 256);
      // Clamped before the offset as well as after: 300 with an offset of -60 must give 195, while
      // a single clamp at the end would give 240.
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

// Brightness is applied first and contrast works on its result. The 16-bit products hold for a
// brightness magnitude up to 257 and a contrast magnitude up to 511; at 512 a distance of 128
// would wrap to 0.
TESS_CLONES void BrightnessContrast(uint8_t* __restrict p, int n, int brightness, int contrast) {
  const uint16_t bm = static_cast<uint16_t>(brightness < 0 ? -brightness : brightness);
  const bool up = brightness > 0;
  const uint16_t cm = static_cast<uint16_t>(contrast < 0 ? -contrast : contrast);
  const int16_t sign = contrast < 0 ? -1 : 1;
  for (int i = 0; i < n; ++i) {
    uint16_t v = p[i];
    // Brightness: v + ((255 - v) m) div 256 upward, v - (v m) div 256 downward.
    const uint16_t t = up ? static_cast<uint16_t>((255 - v) * bm) : static_cast<uint16_t>(v * bm);
    // From v = 100, brightness 64 gives 100 + (155 * 64 >> 8) = 138 and -64 gives 100 - (6400 >>
    // 8) = 75. Zero takes the downward form and changes nothing.
    v = up ? static_cast<uint16_t>(v + (t >> 8)) : static_cast<uint16_t>(v - (t >> 8));
    // Contrast: D = (|128 - v| m) / 256 toward zero, taken from v below 127.
    const uint16_t dist = v >= 128 ? static_cast<uint16_t>(v - 128) : static_cast<uint16_t>(128 - v);
    // The shift acts on the magnitude and the sign comes afterwards; shifting a negative product
    // would round away from zero.
    const int16_t d = static_cast<int16_t>(sign * static_cast<int16_t>(static_cast<uint16_t>(dist * cm) >> 8));
    // Contrast 128 moves 100 to 100 - 14 = 86 and 200 to 200 + 36 = 236; a negative contrast flips
    // d and pulls both towards 128.
    const int16_t r = v <= 126 ? static_cast<int16_t>(v - d) : static_cast<int16_t>(v + d);
    p[i] = static_cast<uint8_t>(std::clamp<int16_t>(r, 0, 255));
  }
}

TESS_CLONES void Multiply(uint8_t* __restrict p, const uint8_t* __restrict c, int n) {
  for (int i = 0; i < n; ++i) {
    // 200 * 128 = 25600 gives (25600 + 1 + 100) >> 8 = 100, and a factor of 255 returns p
    // unchanged.
    const uint16_t t = static_cast<uint16_t>(p[i] * c[i]);
    // t div 255 for t <= 255 * 255 (checked in pixel_math.h).
    p[i] = static_cast<uint8_t>((t + 1u + (t >> 8)) >> 8);
  }
}

// The weighted sum is rounded to nearest by adding half of 65536. It must stay below 2^24 with the
// rounding included, or the byte cast wraps: two values of 65280 with weights adding up to 256
// give exactly 255.
TESS_CLONES void BlendRows(uint8_t* __restrict out, const uint16_t* __restrict h0, const uint16_t* __restrict h1,
                           int w0, int w1, int n) {
  const uint32_t a = static_cast<uint32_t>(w0), b = static_cast<uint32_t>(w1);
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((h0[i] * a + h1[i] * b + 32768u) >> 16);
}

// Sums everything but the left neighbour, which SharpenChain subtracts later because it must be
// the already sharpened one. Only source rows are read, so the bytes are independent here. Reads
// reach from b - s to e + s - 1, and results lie in -1785..4080.
TESS_CLONES void SharpenKnown(int16_t* __restrict q, const uint8_t* __restrict row, const uint8_t* __restrict up,
                              const uint8_t* __restrict dn, int b, int e, int s) {
  for (int i = b; i < e; ++i)
    q[i] = static_cast<int16_t>(16 * row[i] - (up[i - s] + up[i] + up[i + s] + dn[i - s] + dn[i] + dn[i + s] + row[i + s]));
}

namespace {
using V16 = int16_t __attribute__((vector_size(32)));

// By reference: vector values are not passed between functions, whose ABI
// would differ between the two forms.
inline void ClampBytes(V16& v) {
  // A vector comparison gives all ones in each lane where it holds, so the masks below zero the
  // negative lanes and put 255 in those above it.
  const V16 zero = {}, top = zero + 255;
  v &= ~(v < zero);
  const V16 over = v > top;
  v = (v & ~over) | (top & over);
}
}  // namespace

// Computes nb[i] = clamp((q[i] - nb[i - s]) >> 3), so a flat area of 100 gives (900 - 100) >> 3 =
// 100 and stays flat. The s entries before b must be set beforehand, and s must be positive. Whole
// vectors are read and written, so q and nb need room up to 15 entries past the last one, and nb
// from e onwards may be overwritten.
TESS_CLONES void SharpenChain(int16_t* nb, const int16_t* q, int b, int e, int s) {
  if (s <= 16) {
    // A chunk of s bytes depends only on the chunk before it, which stays
    // in a register: its first s lanes are the left neighbours.
    V16 prev;
    std::memcpy(&prev, nb + b - s, sizeof prev);
    // Sixteen lanes are stored but only the first s are final; the others used provisional left
    // values and are overwritten by the next chunk, so the step must be s and not 16.
    for (int i = b; i < e; i += s) {
      V16 v;
      std::memcpy(&v, q + i, sizeof v);
      v = (v - prev) >> 3;
      ClampBytes(v);
      std::memcpy(nb + i, &v, sizeof v);
      prev = v;
    }
  } else {
    for (int i = b; i < e; i += 16) {
      V16 v, left;
      std::memcpy(&v, q + i, sizeof v);
      // With s above 16, all sixteen left neighbours lie before i and are already stored, so a
      // full vector can be finished at once.
      std::memcpy(&left, nb + i - s, sizeof left);
      v = (v - left) >> 3;
      ClampBytes(v);
      std::memcpy(nb + i, &v, sizeof v);
    }
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen pixels at a time from pixel `from`: their bytes gathered by channel
// with shuffles, the grey term in 16-bit lanes (sum div 3 as a multiply by
// 0xAAAB and a shift of 17, exact below 2^16), spread back over the pixels'
// bytes. Returns the pixel where it stopped.
__attribute__((target("ssse3"))) static int SaturationBaseSsse3(int16_t* base, const uint8_t* p, int from, int to,
                                                                 int a) {
  // The first digit is the channel, the second the source vector. An index of -1 yields zero, so
  // three shuffled parts can be joined with OR: channel 0 takes bytes 0, 3 .. 15 of v0, then 18,
  // 21 .. 30, which are 2, 5 .. 14 of v1.
  const __m128i m00 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i m01 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m128i m02 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  const __m128i m10 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i m11 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
  const __m128i m12 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
  const __m128i m20 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i m21 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
  const __m128i m22 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
  // These repeat each of eight 16-bit words three times, over 24 words in three registers.
  const __m128i e0 = _mm_setr_epi8(0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 4, 5, 4, 5);
  const __m128i e1 = _mm_setr_epi8(4, 5, 6, 7, 6, 7, 6, 7, 8, 9, 8, 9, 8, 9, 10, 11);
  const __m128i e2 = _mm_setr_epi8(10, 11, 10, 11, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15);
  const __m128i zero = _mm_setzero_si128();
  const __m128i third = _mm_set1_epi16(static_cast<int16_t>(0xAAAB));
  const __m128i hi = _mm_set1_epi16(static_cast<int16_t>(a >> 8)), lo = _mm_set1_epi16(static_cast<int16_t>(a & 255));
  int x = from;
  for (; x + 16 <= to; x += 16) {
    const __m128i* q = reinterpret_cast<const __m128i*>(p + 3 * x);
    const __m128i v0 = _mm_loadu_si128(q), v1 = _mm_loadu_si128(q + 1), v2 = _mm_loadu_si128(q + 2);
    const __m128i c0 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, m00), _mm_shuffle_epi8(v1, m01)),
                                    _mm_shuffle_epi8(v2, m02));
    const __m128i c1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, m10), _mm_shuffle_epi8(v1, m11)),
                                    _mm_shuffle_epi8(v2, m12));
    const __m128i c2 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, m20), _mm_shuffle_epi8(v1, m21)),
                                    _mm_shuffle_epi8(v2, m22));
    const __m128i sums[2] = {
        _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(c0, zero), _mm_unpacklo_epi8(c1, zero)),
                      _mm_unpacklo_epi8(c2, zero)),
        _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(c0, zero), _mm_unpackhi_epi8(c1, zero)),
                      _mm_unpackhi_epi8(c2, zero))};
    __m128i* out = reinterpret_cast<__m128i*>(base + 3 * x);
    for (int half = 0; half < 2; ++half) {
      // The high half of the product is a shift of 16, and one more makes 17: a sum of 765 gives
      // 510, then 255.
      const __m128i g = _mm_srli_epi16(_mm_mulhi_epu16(sums[half], third), 1);
      const __m128i t = _mm_sub_epi16(_mm_sub_epi16(g, _mm_mullo_epi16(g, hi)),
                                      _mm_srli_epi16(_mm_mullo_epi16(g, lo), 8));
      _mm_storeu_si128(out + 3 * half, _mm_shuffle_epi8(t, e0));
      _mm_storeu_si128(out + 3 * half + 1, _mm_shuffle_epi8(t, e1));
      _mm_storeu_si128(out + 3 * half + 2, _mm_shuffle_epi8(t, e2));
    }
  }
  return x;
}
#endif

TESS_CLONES static void SaturationBaseBytes(int16_t* __restrict base, const uint8_t* __restrict p,
                                            const uint8_t* __restrict phase, int from, int n, int a) {
  const uint16_t hi = static_cast<uint16_t>(a >> 8), lo = static_cast<uint16_t>(a & 255);
  // All three sums are formed for every byte whatever its phase, reading from i - 2 to i + 2. That
  // is why the last pixel is left out and from must be at least 2.
  for (int i = from; i < n - 3; ++i) {
    // The pixel's sum seen from each of its three bytes.
    const uint16_t first = static_cast<uint16_t>(p[i] + p[i + 1] + p[i + 2]);
    const uint16_t middle = static_cast<uint16_t>(p[i - 1] + p[i] + p[i + 1]);
    const uint16_t last = static_cast<uint16_t>(p[i - 2] + p[i - 1] + p[i]);
    // The phase is the byte's place within its pixel, 0 to 2; selecting among finished sums gives
    // its three bytes the same grey.
    const uint16_t sum = phase[i] == 0 ? first : (phase[i] == 1 ? middle : last);
    const uint16_t g = static_cast<uint16_t>(sum / 3);
    base[i] = static_cast<int16_t>(g - (g * hi + static_cast<uint16_t>(g * lo) / 256));
  }
}

// n counts bytes. The first and last pixels are not written, so their base entries need another
// source. For n = 300 the vector loop covers pixels 1 to 96 and the byte loop goes on from byte
// 291 to 296.
void SaturationBase(int16_t* base, const uint8_t* p, const uint8_t* phase, int n, int a) {
  int from = 3;
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) from = 3 * SaturationBaseSsse3(base, p, 1, n / 3 - 1, a);
#endif
  SaturationBaseBytes(base, p, phase, from, n, a);
}

// Each byte becomes the truncated mean of its four diagonal neighbours, s bytes to either side in
// the two other rows; row's old content is not read. The values 10, 11, 12 and 14 give 47 >> 2 =
// 11.
TESS_CLONES void SplitBlurRow(uint8_t* __restrict row, const uint8_t* __restrict up, const uint8_t* __restrict dn,
                              int b, int e, int s) {
  for (int i = b; i < e; ++i)
    row[i] = static_cast<uint8_t>((dn[i + s] + up[i + s] + dn[i - s] + up[i - s]) >> 2);
}

namespace {

TESS_CLONES void NoiseParts(uint8_t* __restrict up, uint8_t* __restrict down, const uint32_t* __restrict draws,
                            int w, int half) {
  for (int x = 0; x < w; ++x) {
    // Limiting to 255 either way loses nothing, since such a step already drives any byte to its
    // end. A draw of 40 with half = 64 is -24: up 0, down 24.
    const int n = std::clamp(static_cast<int>(draws[x]) - half, -255, 255);
    up[x] = static_cast<uint8_t>(std::max(n, 0));
    down[x] = static_cast<uint8_t>(std::max(-n, 0));
  }
}

// clamp(p + up - down) with one of the two 0: a saturating add, then a
// saturating subtract.
void AddNoiseBytes(uint8_t* p, const uint8_t* up, const uint8_t* down, int w) {
  for (int x = 0; x < w; ++x)
    for (int k = 0; k < 3; ++k) {
      // The three bytes of a pixel share one noise value.
      const int v = p[3 * x + k] + up[x] - down[x];
      p[3 * x + k] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen pixels (48 bytes) from their sixteen draws of 0..255, each pixel's
// parts spread over its three bytes by three shuffles.
[[gnu::always_inline]] inline __attribute__((target("ssse3"))) void AddSixteenSsse3(uint8_t* p, __m128i d,
                                                                                   __m128i h) {
  const __m128i s0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i s1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i s2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  // Unsigned saturating subtraction stops at 0, so u holds the positive part of d - h and n the
  // negative part, and at least one of them is 0.
  const __m128i u = _mm_subs_epu8(d, h), n = _mm_subs_epu8(h, d);
  __m128i* q = reinterpret_cast<__m128i*>(p);
  const __m128i a0 = _mm_loadu_si128(q), a1 = _mm_loadu_si128(q + 1), a2 = _mm_loadu_si128(q + 2);
  _mm_storeu_si128(q, _mm_subs_epu8(_mm_adds_epu8(a0, _mm_shuffle_epi8(u, s0)), _mm_shuffle_epi8(n, s0)));
  _mm_storeu_si128(q + 1, _mm_subs_epu8(_mm_adds_epu8(a1, _mm_shuffle_epi8(u, s1)), _mm_shuffle_epi8(n, s1)));
  _mm_storeu_si128(q + 2, _mm_subs_epu8(_mm_adds_epu8(a2, _mm_shuffle_epi8(u, s2)), _mm_shuffle_epi8(n, s2)));
}

// Draws of 0..255 only, as 32-bit numbers.
__attribute__((target("ssse3"))) int AddSmallNoiseSsse3(uint8_t* p, const uint32_t* draws, int w, int half) {
  const __m128i h = _mm_set1_epi8(static_cast<char>(half));
  const __m128i* in = reinterpret_cast<const __m128i*>(draws);
  int x = 0;
  for (; x + 16 <= w; x += 16, in += 4) {
    // Two saturating packs bring 32-bit draws down to bytes in order. A draw above 255 would be
    // flattened to 255, hence the range test in AddNoise.
    const __m128i lo = _mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1));
    const __m128i hi = _mm_packs_epi32(_mm_loadu_si128(in + 2), _mm_loadu_si128(in + 3));
    AddSixteenSsse3(p + 3 * x, _mm_packus_epi16(lo, hi), h);
  }
  return x;
}

// The same from byte draws.
__attribute__((target("ssse3"))) int AddByteNoiseSsse3(uint8_t* p, const uint8_t* draws, int w, int half) {
  const __m128i h = _mm_set1_epi8(static_cast<char>(half));
  int x = 0;
  for (; x + 16 <= w; x += 16)
    AddSixteenSsse3(p + 3 * x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(draws + x)), h);
  return x;
}

// Thirty-two pixels (96 bytes, three vectors) at a time. The shuffles stay
// within a vector's 128-bit halves, and each half of the three vectors finds
// the pixels it touches among draws 0-15 or 16-31 (byte i of the run belongs
// to pixel i div 3): halves (0-15, 0-15), (0-15, 16-31), (16-31, 16-31). The
// noise is added as a signed byte: with the pixel's top bit flipped, a
// signed saturating add is clamp(p + n).
struct ByteNoiseSpread {
  alignas(32) int8_t index[3][32];
  ByteNoiseSpread() {
    static const int start[6] = {0, 0, 0, 16, 16, 16};
    // Byte 48 (k = 1, b = 16) belongs to pixel 16, which is index 0 of the upper draws; byte 32
    // belongs to pixel 10 and keeps index 10.
    for (int k = 0; k < 3; ++k)
      for (int b = 0; b < 32; ++b) index[k][b] = static_cast<int8_t>((32 * k + b) / 3 - start[2 * k + b / 16]);
  }
};

__attribute__((target("avx2"))) int AddByteNoiseAvx2(uint8_t* p, const uint8_t* draws, int w, int half) {
  static const ByteNoiseSpread spread;
  __m256i shuffle[3];
  for (int k = 0; k < 3; ++k) shuffle[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(spread.index[k]));
  const __m256i h = _mm256_set1_epi8(static_cast<char>(half));
  const __m256i top = _mm256_set1_epi8(static_cast<char>(0x80));
  int x = 0;
  for (; x + 32 <= w; x += 32) {
    // draw - half lies in -128..127 for a range up to 256.
    const __m256i n = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(draws + x)), h);
    // The first entry repeats the lower sixteen noise bytes in both halves and the last repeats
    // the upper sixteen, so every shuffle finds its pixels within its own half.
    const __m256i halves[3] = {_mm256_permute2x128_si256(n, n, 0x00), n, _mm256_permute2x128_si256(n, n, 0x11)};
    __m256i* q = reinterpret_cast<__m256i*>(p + 3 * x);
    for (int k = 0; k < 3; ++k) {
      const __m256i a = _mm256_xor_si256(_mm256_loadu_si256(q + k), top);
      // Flipping the top bit maps 0..255 to -128..127 and back. A byte of 250 becomes 122, adding
      // 10 saturates at 127, and flipping again gives 255.
      _mm256_storeu_si256(q + k, _mm256_xor_si256(_mm256_adds_epi8(a, _mm256_shuffle_epi8(halves[k], shuffle[k])), top));
    }
  }
  return x;
}
#endif

}  // namespace

// Takes draws of 0..range-1 and centres them by half, so a range of 64 adds -32..31. The range may
// not exceed 256, as the vector forms hold the noise in one byte.
void AddNoise(uint8_t* p, const uint8_t* draws, int w, int range) {
  const int half = range / 2;
  int done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = __builtin_cpu_supports("avx2"), ssse3 = __builtin_cpu_supports("ssse3");
  if (avx2) done = AddByteNoiseAvx2(p, draws, w, half);
  // Continues where the wider loop stopped: for w = 60 that one does 32 pixels, this one 16, and
  // the plain loop the last 12.
  if (ssse3) done += AddByteNoiseSsse3(p + 3 * done, draws + done, w - done, half);
#endif
  for (int x = done; x < w; ++x) {
    const int n = draws[x] - half;
    for (int k = 0; k < 3; ++k) p[3 * x + k] = static_cast<uint8_t>(std::clamp(p[3 * x + k] + n, 0, 255));
  }
}

// This form also takes ranges above 256. up and down are scratch rows with room for w bytes,
// written only from the first pixel the vector loop left.
void AddNoise(uint8_t* p, const uint32_t* draws, int w, int range, uint8_t* up, uint8_t* down) {
  const int half = range / 2;
  int done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3 && range <= 256) done = AddSmallNoiseSsse3(p, draws, w, half);
#endif
  if (done == w) return;
  NoiseParts(up + done, down + done, draws + done, w - done, half);
  AddNoiseBytes(p + 3 * done, up + done, down + done, w - done);
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// Treats each draw as a byte position in a picture with rows of stride bytes and lists the indices
// of draws whose offset in the row is start, start + 1 or start + 2 for one of the starts. With
// stride 300 and magic 3665038760, position 1000 is row 3, offset 100, so a start of 99 hits. out
// needs room for n entries.
__attribute__((target("avx2"))) int DustUnderColumnsAvx2(const uint32_t* draws, int n, uint32_t magic,
                                                          uint32_t stride, const uint32_t* starts, int count,
                                                          uint32_t* out) {
  const __m256i m = _mm256_set1_epi64x(magic), s = _mm256_set1_epi32(static_cast<int>(stride));
  const __m256i two = _mm256_set1_epi32(2);
  int found = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draws + i));
    // p div stride of the even lanes and of the odd ones, as 64-bit products.
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(p, m), 40);
    // The multiply reads only the low 32 bits of each 64-bit lane, so the odd draws are shifted
    // down first and their quotients moved back up for the blend.
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(p, 32), m), 40);
    const __m256i row = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
    const __m256i off = _mm256_sub_epi32(p, _mm256_mullo_epi32(row, s));
    __m256i hit = _mm256_setzero_si256();
    for (int c = 0; c < count; ++c) {
      // An offset before the start wraps to a huge unsigned number, so one comparison with 2
      // checks both ends.
      const __m256i d = _mm256_sub_epi32(off, _mm256_set1_epi32(static_cast<int>(starts[c])));
      hit = _mm256_or_si256(hit, _mm256_cmpeq_epi32(_mm256_min_epu32(d, two), d));  // d <= 2 unsigned
    }
    // One mask bit per lane, taken lowest first, keeps the indices ascending and lists a draw once
    // even if several starts match.
    for (unsigned bits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(hit))); bits; bits &= bits - 1)
      out[found++] = static_cast<uint32_t>(i + __builtin_ctz(bits));
  }
  for (; i < n; ++i) {
    const uint32_t p = draws[i];
    const uint32_t off = p - static_cast<uint32_t>((p * uint64_t{magic}) >> 40) * stride;
    for (int c = 0; c < count; ++c)
      if (off - starts[c] <= 2) {
        out[found++] = static_cast<uint32_t>(i);
        // Stops at the first match so that a draw is not listed twice, as in the vector loop.
        break;
      }
  }
  return found;
}

}  // namespace
#endif

// Returns the number of hits, or -1 with out untouched when the search was not done; the caller
// must tell this from 0, which means no draw hit.
int DustUnderColumns(const uint32_t* draws, int n, uint64_t magic, uint32_t stride, const uint32_t* starts,
                     int count, uint32_t* out) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  // The vector multiply takes 32-bit factors, so a larger magic, which goes with strides of about
  // 256 or less, is declined.
  if (avx2 && magic < (uint64_t{1} << 32))
    return DustUnderColumnsAvx2(draws, n, static_cast<uint32_t>(magic), stride, starts, count, out);
#endif
  (void)draws, (void)n, (void)magic, (void)stride, (void)starts, (void)count, (void)out;
  return -1;
}

// Keeps only the low byte, so the input must already lie in 0..255, as SharpenChain leaves it; 256
// would become 0.
TESS_CLONES void Narrow(uint8_t* __restrict out, const int16_t* __restrict in, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(in[i]);
}

}  // namespace tess::effects::kernels
