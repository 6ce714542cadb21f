#include "edit/effects/random_source.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "edit/effects/row_kernels.h"

namespace tess::effects {

namespace {

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Outputs of the four streams, lane by lane, in vector registers.
using Lanes = uint64_t __attribute__((vector_size(32)));

// Writes `words` 64-bit outputs to out as 2 words 32-bit candidates.
TESS_CLONES void Generate(uint64_t (&s)[4][4], uint32_t* __restrict out, size_t words) {
  Lanes s0, s1, s2, s3;
  std::memcpy(&s0, s[0], sizeof s0);
  std::memcpy(&s1, s[1], sizeof s1);
  std::memcpy(&s2, s[2], sizeof s2);
  std::memcpy(&s3, s[3], sizeof s3);
  for (size_t k = 0; k < words; k += 4) {
    const Lanes sum = s0 + s3;
    const Lanes result = ((sum << 23) | (sum >> 41)) + s0;
    std::memcpy(out + 2 * k, &result, sizeof result);
    const Lanes t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = (s3 << 45) | (s3 >> 19);
  }
  std::memcpy(s[0], &s0, sizeof s0);
  std::memcpy(s[1], &s1, sizeof s1);
  std::memcpy(s[2], &s2, sizeof s2);
  std::memcpy(s[3], &s3, sizeof s3);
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

}  // namespace

DefaultRandom::DefaultRandom() {
  std::random_device device;
  Seed((static_cast<uint64_t>(device()) << 32) ^ device());
}

DefaultRandom::DefaultRandom(uint64_t seed) { Seed(seed); }

void DefaultRandom::Seed(uint64_t seed) {
  for (auto& word : s_)
    for (uint64_t& lane : word) lane = SplitMix(seed);
  pos_ = kBlock;
}

void DefaultRandom::Refill() {
  Generate(s_, buffer_, kBlock / 2);
  pos_ = 0;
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
    if (pos_ == kBlock) Refill();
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

std::unique_ptr<RandomSource> MakeDefaultRandom() { return std::make_unique<DefaultRandom>(); }

}  // namespace tess::effects
