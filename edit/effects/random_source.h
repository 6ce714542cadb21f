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

  // The same for a range of 2..256, one byte per draw. By default through
  // Draw; a generator can serve it from narrower candidates.
  virtual void DrawBytes(uint8_t* out, size_t n, uint32_t range);

  uint32_t Next(uint32_t range) {
    uint32_t v = 0;
    Draw(&v, 1, range);
    return v;
  }
};

// A fast generator: eight xoshiro256++ streams side by side (so that a block
// is made in vector registers, two independent sets at a time), each 64-bit
// output giving two 32-bit candidates, turned into a range by multiply-shift
// with rejection of the short interval (exactly uniform). Ranges up to 2^16,
// the effects' own, are mapped in 32-bit lanes, eight at a time; byte draws
// come from sixteen sfc32 streams instead, as 16-bit candidates mapped as
// they are made into a block of draws for one range (a change of range drops
// the rest of the block).
// Without a seed it seeds itself from the system, so that runs differ.
class DefaultRandom final : public RandomSource {
 public:
  DefaultRandom();
  explicit DefaultRandom(uint64_t seed);
  void Draw(uint32_t* out, size_t n, uint32_t range) override;
  void DrawBytes(uint8_t* out, size_t n, uint32_t range) override;

 private:
  static constexpr size_t kLanes = 8;
  static constexpr size_t kBlock = 512;       // 32-bit candidates per refill
  static constexpr size_t kByteBlock = 4096;  // byte draws per refill
  void Seed(uint64_t seed);
  void RefillBytes(uint32_t range);

  alignas(64) uint64_t s_[4][kLanes];
  alignas(64) uint32_t buffer_[kBlock];
  alignas(64) uint32_t small_[3][16];  // the byte draws' sfc32 words a, b, c
  uint32_t smallCount_ = 1;            // and their shared counter
  alignas(64) uint8_t bytes_[kByteBlock];
  size_t pos_ = kBlock;
  size_t bytePos_ = 0, byteEnd_ = 0;
  uint32_t byteRange_ = 0;
};

std::unique_ptr<RandomSource> MakeDefaultRandom();

}  // namespace tess::effects
