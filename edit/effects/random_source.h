// The random draws of the picture effects (noise, old-film dust and scratch
// lines) come from one source, asked for a block of draws at a time so that
// no effect pays a call per pixel. Tests inject a fixed sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tess::effects {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Writes n integers, each uniform in 0..range-1, to out. A range of 0 or 1
  // gives zeros.
  virtual void Draw(uint32_t* out, size_t n, uint32_t range) = 0;

  uint32_t Next(uint32_t range) {
    uint32_t v = 0;
    Draw(&v, 1, range);
    return v;
  }
};

// A fast generator: four xoshiro256++ streams side by side (so that a block
// is made in vector registers), each 64-bit output giving two 32-bit
// candidates, turned into a range by multiply-shift with rejection of the
// short interval (exactly uniform). Ranges up to 2^16, the effects' own, are
// mapped in 32-bit lanes, eight at a time. Without a seed it seeds itself
// from the system, so that runs differ.
class DefaultRandom final : public RandomSource {
 public:
  DefaultRandom();
  explicit DefaultRandom(uint64_t seed);
  void Draw(uint32_t* out, size_t n, uint32_t range) override;

 private:
  static constexpr size_t kLanes = 4;
  static constexpr size_t kBlock = 512;  // candidates per refill
  void Seed(uint64_t seed);
  void Refill();

  uint64_t s_[4][kLanes];
  uint32_t buffer_[kBlock];
  size_t pos_ = kBlock;
};

std::unique_ptr<RandomSource> MakeDefaultRandom();

}  // namespace tess::effects
