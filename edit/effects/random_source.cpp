#include "edit/effects/random_source.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "edit/effects/row_kernels.h"

namespace tess::effects {

namespace {

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Outputs of four streams, lane by lane, in a vector register; the eight
// streams are two such sets, stepped side by side so that one need not wait
// for the other.
using Lanes = uint64_t __attribute__((vector_size(32)));

struct LaneSet {
  Lanes s0, s1, s2, s3;
  // Inlined into each clone, so its vector result crosses no call.
  [[gnu::always_inline]] inline void Step(Lanes* result) {
    const Lanes sum = s0 + s3;
    *result = ((sum << 23) | (sum >> 41)) + s0;
    const Lanes t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = (s3 << 45) | (s3 >> 19);
  }
};

constexpr size_t kStepBytes = 2 * sizeof(Lanes);

// Writes `steps` outputs of every stream to out, 64 bytes a step.
TESS_CLONES void Generate(uint64_t (&s)[4][8], void* __restrict out, size_t steps) {
  LaneSet a, b;
  Lanes* const words[4][2] = {{&a.s0, &b.s0}, {&a.s1, &b.s1}, {&a.s2, &b.s2}, {&a.s3, &b.s3}};
  for (int w = 0; w < 4; ++w) {
    std::memcpy(words[w][0], s[w], sizeof(Lanes));
    std::memcpy(words[w][1], s[w] + 4, sizeof(Lanes));
  }
  auto* bytes = static_cast<unsigned char*>(out);
  for (size_t k = 0; k < steps; ++k) {
    Lanes ra, rb;
    a.Step(&ra);
    b.Step(&rb);
    std::memcpy(bytes + k * kStepBytes, &ra, sizeof ra);
    std::memcpy(bytes + k * kStepBytes + sizeof ra, &rb, sizeof rb);
  }
  for (int w = 0; w < 4; ++w) {
    std::memcpy(s[w], words[w][0], sizeof(Lanes));
    std::memcpy(s[w] + 4, words[w][1], sizeof(Lanes));
  }
}

// A candidate c gives (c * range) >> 32 unless the low half of the product
// falls below 2^32 mod range; those few are drawn again. Returns whether any
// of the m candidates was rejected.
TESS_CLONES bool MapWide(uint32_t* __restrict out, const uint32_t* __restrict c, size_t m, uint32_t range,
                         uint32_t threshold) {
  uint32_t rejected = 0;
  for (size_t j = 0; j < m; ++j) {
    const uint64_t product = static_cast<uint64_t>(c[j]) * range;
    out[j] = static_cast<uint32_t>(product >> 32);
    rejected |= static_cast<uint32_t>(static_cast<uint32_t>(product) < threshold);
  }
  return rejected != 0;
}

// The same for a range up to 2^16, in 32-bit arithmetic: with c = hi 2^16 +
// lo, t = hi range + (lo range) >> 16 stays below 2^32, the draw is t >> 16
// and the product's low half (t << 16) | (lo range mod 2^16).
TESS_CLONES bool MapNarrow(uint32_t* __restrict out, const uint32_t* __restrict c, size_t m, uint32_t range,
                           uint32_t threshold) {
  uint32_t rejected = 0;
  for (size_t j = 0; j < m; ++j) {
    const uint32_t low = (c[j] & 0xFFFF) * range;
    const uint32_t t = (c[j] >> 16) * range + (low >> 16);
    out[j] = t >> 16;
    rejected |= static_cast<uint32_t>(((t << 16) | (low & 0xFFFF)) < threshold);
  }
  return rejected != 0;
}

// Byte draws from 16-bit candidates, range <= 256: c gives (c * range) >> 16
// unless the product's low half falls below 2^16 mod range; those are
// dropped, the others kept in order. Returns how many were kept.
size_t MapBytesPlain(uint8_t* __restrict out, const uint16_t* __restrict c, size_t m, uint32_t range,
                     uint32_t threshold) {
  size_t kept = 0;
  for (size_t j = 0; j < m; ++j) {
    const uint32_t product = c[j] * range;
    out[kept] = static_cast<uint8_t>(product >> 16);
    kept += (product & 0xFFFF) >= threshold;
  }
  return kept;
}

// The byte draws' generator: sixteen sfc32 streams side by side (two sets
// of eight 32-bit lanes), cheaper per bit than xoshiro256++ in vector
// registers, where a 64-bit rotation costs three instructions.
using Lanes32 = uint32_t __attribute__((vector_size(32)));

struct SmallLaneSet {
  Lanes32 a, b, c;
  [[gnu::always_inline]] inline void Step(Lanes32 counter, Lanes32* result) {
    const Lanes32 t = a + b + counter;
    a = b ^ (b >> 9);
    b = c + (c << 3);
    c = ((c << 21) | (c >> 11)) + t;
    *result = t;
  }
};

#if defined(__x86_64__) && defined(__GNUC__)
// The same step in AVX2 registers.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i Step(__m256i& a, __m256i& b, __m256i& c,
                                                                          __m256i counter) {
  const __m256i t = _mm256_add_epi32(_mm256_add_epi32(a, b), counter);
  a = _mm256_xor_si256(b, _mm256_srli_epi32(b, 9));
  b = _mm256_add_epi32(c, _mm256_slli_epi32(c, 3));
  c = _mm256_add_epi32(_mm256_or_si256(_mm256_slli_epi32(c, 21), _mm256_srli_epi32(c, 11)), t);
  return t;
}

// Generation and MapBytesPlain in one pass, thirty-two candidates a step
// kept in registers; a step with a dropped candidate (rare: under 2 % of
// steps for the effects' ranges) is mapped one by one. Fills out with at
// least capacity - 31 draws; returns how many.
__attribute__((target("avx2"))) size_t FillBytesAvx2(uint32_t (&s)[3][16], uint32_t& count, uint8_t* __restrict out,
                                                     size_t capacity, uint32_t range, uint32_t threshold) {
  __m256i x[3], y[3];
  __m256i counter = _mm256_set1_epi32(static_cast<int>(count));
  const __m256i one = _mm256_set1_epi32(1);
  for (int w = 0; w < 3; ++w) {
    x[w] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s[w]));
    y[w] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s[w] + 8));
  }
  const __m256i r = _mm256_set1_epi16(static_cast<short>(range));
  const __m256i t = _mm256_set1_epi16(static_cast<short>(threshold));
  size_t filled = 0;
  while (filled + 32 <= capacity) {
    const __m256i ca = Step(x[0], x[1], x[2], counter);
    const __m256i cb = Step(y[0], y[1], y[2], counter);
    counter = _mm256_add_epi32(counter, one);
    // Non-zero where a low half is below the threshold.
    const __m256i below = _mm256_or_si256(_mm256_subs_epu16(t, _mm256_mullo_epi16(ca, r)),
                                          _mm256_subs_epu16(t, _mm256_mullo_epi16(cb, r)));
    if (!_mm256_testz_si256(below, below)) {
      alignas(32) uint16_t c[32];
      _mm256_store_si256(reinterpret_cast<__m256i*>(c), ca);
      _mm256_store_si256(reinterpret_cast<__m256i*>(c + 16), cb);
      filled += MapBytesPlain(out + filled, c, 32, range, threshold);
      continue;
    }
    // The pack works per 128-bit half: put the quarters back in order.
    const __m256i packed = _mm256_packus_epi16(_mm256_mulhi_epu16(ca, r), _mm256_mulhi_epu16(cb, r));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + filled), _mm256_permute4x64_epi64(packed, 0xD8));
    filled += 32;
  }
  for (int w = 0; w < 3; ++w) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s[w]), x[w]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s[w] + 8), y[w]);
  }
  count = static_cast<uint32_t>(_mm256_cvtsi256_si32(counter));
  return filled;
}
#endif

size_t FillBytes(uint32_t (&s)[3][16], uint32_t& count, uint8_t* out, size_t capacity, uint32_t range,
                 uint32_t threshold) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return FillBytesAvx2(s, count, out, capacity, range, threshold);
#endif
  SmallLaneSet x, y;
  Lanes32* const words[3][2] = {{&x.a, &y.a}, {&x.b, &y.b}, {&x.c, &y.c}};
  for (int w = 0; w < 3; ++w) {
    std::memcpy(words[w][0], s[w], sizeof(Lanes32));
    std::memcpy(words[w][1], s[w] + 8, sizeof(Lanes32));
  }
  size_t filled = 0;
  while (filled + 32 <= capacity) {
    Lanes32 c[2];
    const Lanes32 counter = Lanes32{} + count++;
    x.Step(counter, &c[0]);
    y.Step(counter, &c[1]);
    uint16_t candidates[32];
    std::memcpy(candidates, c, sizeof candidates);
    filled += MapBytesPlain(out + filled, candidates, 32, range, threshold);
  }
  for (int w = 0; w < 3; ++w) {
    std::memcpy(s[w], words[w][0], sizeof(Lanes32));
    std::memcpy(s[w] + 8, words[w][1], sizeof(Lanes32));
  }
  return filled;
}

}  // namespace

void RandomSource::DrawBytes(uint8_t* out, size_t n, uint32_t range) {
  uint32_t block[256];
  while (n > 0) {
    const size_t m = std::min(n, std::size(block));
    Draw(block, m, range);
    for (size_t j = 0; j < m; ++j) out[j] = static_cast<uint8_t>(block[j]);
    out += m;
    n -= m;
  }
}

DefaultRandom::DefaultRandom() {
  std::random_device device;
  Seed((static_cast<uint64_t>(device()) << 32) ^ device());
}

DefaultRandom::DefaultRandom(uint64_t seed) { Seed(seed); }

void DefaultRandom::Seed(uint64_t seed) {
  for (auto& word : s_)
    for (uint64_t& lane : word) lane = SplitMix(seed);
  pos_ = kBlock;
  // sfc32's own seeding: three words, a counter of 1 (one counter serves
  // all the streams), and a few steps discarded before the first draw.
  for (int lane = 0; lane < 16; ++lane) {
    const uint64_t x = SplitMix(seed), y = SplitMix(seed);
    small_[0][lane] = static_cast<uint32_t>(x);
    small_[1][lane] = static_cast<uint32_t>(x >> 32);
    small_[2][lane] = static_cast<uint32_t>(y);
  }
  smallCount_ = 1;
  uint8_t discard[32 * 12];
  FillBytes(small_, smallCount_, discard, sizeof discard, 256, 0);
  bytePos_ = byteEnd_ = 0;
}

void DefaultRandom::Draw(uint32_t* out, size_t n, uint32_t range) {
  if (range <= 1) {
    std::fill(out, out + n, 0u);
    return;
  }
  const uint32_t threshold = static_cast<uint32_t>(-range) % range;
  const bool narrow = range <= 65536;
  size_t i = 0;
  while (i < n) {
    if (pos_ == kBlock) {
      Generate(s_, buffer_, sizeof buffer_ / kStepBytes);
      pos_ = 0;
    }
    const size_t m = std::min(n - i, kBlock - pos_);
    const uint32_t* c = buffer_ + pos_;
    const bool rejected = narrow ? MapNarrow(out + i, c, m, range, threshold) : MapWide(out + i, c, m, range, threshold);
    pos_ += m;
    if (!rejected) {
      i += m;
      continue;
    }
    // Rare: drop the rejected candidates, keeping the order of the others;
    // the places left over are filled from the next candidates.
    size_t kept = i;
    for (size_t j = 0; j < m; ++j) {
      const uint64_t product = static_cast<uint64_t>(c[j]) * range;
      if (static_cast<uint32_t>(product) >= threshold) out[kept++] = static_cast<uint32_t>(product >> 32);
    }
    i = kept;
  }
}

void DefaultRandom::RefillBytes(uint32_t range) {
  byteEnd_ = FillBytes(small_, smallCount_, bytes_, kByteBlock, range, 65536 % range);
  bytePos_ = 0;
  byteRange_ = range;
}

void DefaultRandom::DrawBytes(uint8_t* out, size_t n, uint32_t range) {
  if (range <= 1) {
    std::fill(out, out + n, uint8_t{0});
    return;
  }
  if (range != byteRange_) bytePos_ = byteEnd_;  // the block's draws are of another range
  while (n > 0) {
    if (bytePos_ == byteEnd_ && n >= 64) {
      // A long request takes the stream's next draws straight, the same
      // draws the block would have held.
      const size_t m = FillBytes(small_, smallCount_, out, n, range, 65536 % range);
      out += m;
      n -= m;
      continue;
    }
    if (bytePos_ == byteEnd_) RefillBytes(range);
    const size_t m = std::min(n, byteEnd_ - bytePos_);
    std::memcpy(out, bytes_ + bytePos_, m);
    bytePos_ += m;
    out += m;
    n -= m;
  }
}

std::unique_ptr<RandomSource> MakeDefaultRandom() { return std::make_unique<DefaultRandom>(); }

}  // namespace tess::effects
