// The completion sound plays without waiting, cuts off a sound still playing
// and stays silent where there is no device or no readable file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/conversion_sound.h"

namespace tess {
namespace {

// A mono 16-bit wave file of the given length.
std::string WriteWave(const std::string& name, int rate, double seconds) {
  const std::string path = ::testing::TempDir() + name;
  const uint32_t samples = static_cast<uint32_t>(rate * seconds);
  const uint32_t dataBytes = samples * 2;
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 64) * 512));
  return path;
}

TEST(CompletionSound, PlaysWithoutWaitingAndCutsOffTheLastSound) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string wave = WriteWave("tone.wav", 8000, 3.0);
  CompletionSound sound;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(sound.Play(wave));
  EXPECT_TRUE(sound.Play(wave));
  const auto took = std::chrono::steady_clock::now() - start;
  // Three seconds of sound were handed over, and the call came back at once.
  EXPECT_LT(took, std::chrono::seconds(2));
  // The second sound replaced the first instead of queueing behind it.
  EXPECT_GT(sound.QueuedBytes(), 0u);
  EXPECT_LE(sound.QueuedBytes(), 8000u * 2 * 3);
  sound.Stop();
  EXPECT_EQ(sound.QueuedBytes(), 0u);
  // Another format reopens the device.
  EXPECT_TRUE(sound.Play(WriteWave("tone22k.wav", 22050, 0.2)));
}

TEST(CompletionSound, MissingFileOrDevicePlaysNothing) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    CompletionSound sound;
    EXPECT_FALSE(sound.Play(::testing::TempDir() + "no-such-sound.wav"));
    const std::string notWave = ::testing::TempDir() + "not-a-wave.wav";
    std::ofstream(notWave) << "plain text";
    EXPECT_FALSE(sound.Play(notWave));
  }
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  CompletionSound sound;
  EXPECT_FALSE(sound.Play(WriteWave("tone2.wav", 8000, 0.2)));
}

}  // namespace
}  // namespace tess
