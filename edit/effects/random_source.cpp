#include "edit/effects/random_source.h"

#include <random>

namespace tess::effects {

namespace {

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

inline uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

DefaultRandom::DefaultRandom() {
  std::random_device device;
  uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device();
  for (uint64_t& s : s_) s = SplitMix(seed);
}

DefaultRandom::DefaultRandom(uint64_t seed) {
  for (uint64_t& s : s_) s = SplitMix(seed);
}

uint64_t DefaultRandom::NextBits() {
  const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

void DefaultRandom::Draw(uint32_t* out, size_t n, uint32_t range) {
  if (range <= 1) {
    for (size_t i = 0; i < n; ++i) out[i] = 0;
    return;
  }
  // Multiply-shift with rejection of the short interval (unbiased); each
  // 64-bit output gives two 32-bit candidates.
  const uint32_t threshold = static_cast<uint32_t>(-range) % range;
  size_t i = 0;
  while (i < n) {
    const uint64_t bits = NextBits();
    for (int half = 0; half < 2 && i < n; ++half) {
      const uint32_t x = static_cast<uint32_t>(half ? bits >> 32 : bits);
      const uint64_t m = static_cast<uint64_t>(x) * range;
      if (static_cast<uint32_t>(m) >= threshold) out[i++] = static_cast<uint32_t>(m >> 32);
    }
  }
}

std::unique_ptr<RandomSource> MakeDefaultRandom() { return std::make_unique<DefaultRandom>(); }

}  // namespace tess::effects
