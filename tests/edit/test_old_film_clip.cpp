// The shipped old-film clip through the media engine's decoder, and the
// overlay with it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "edit/effects/effect_pipeline.h"

namespace tess::effects {
namespace {

namespace fs = std::filesystem;

// Exercises the shipped clip directly, decoding it to the end and rewinding, and then inside an
// EffectPipeline that takes ownership of it and applies it to plain frames. Both paths judge
// brightness by the mean byte, summed row by row over 3 * width bytes so that row padding stays
// out; this needs 24-bit pictures with at least one pixel. The last test expects a null clip and a
// filled error text when the file is absent or cut short.
double MeanByte(const Bitmap& b) {
  double sum = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int i = 0; i < 3 * b.Width(); ++i) sum += b.Row(y)[i];
  return sum / (3.0 * b.Width() * b.Height());
}

TEST(OldFilmClip, ShippedClipIsNearWhiteAndRewinds) {
  std::string error;
  auto clip = OpenOldFilmClip(TESS_PROGRAM_DIR, &error);
  ASSERT_NE(clip, nullptr) << error;
  int frames = 0;
  Bitmap first;
  while (clip->DecodeNextFrame()) {
    const Bitmap& f = clip->Frame();
    ASSERT_EQ(f.BitsPerPixel(), 24);
    ASSERT_FALSE(f.Empty());
    EXPECT_GT(MeanByte(f), 200.0) << "picture " << frames;
    // A copy, because `f` only refers to the clip's own frame and this picture is needed again
    // after the rewind.
    if (frames == 0) first = f;
    ++frames;
    // Bounds the loop, so a clip that never reports its end fails instead of hanging.
    ASSERT_LT(frames, 1000);
  }
  EXPECT_GE(frames, 25);
  EXPECT_TRUE(clip->EndOfStream());
  clip->SeekTo(0);
  ASSERT_TRUE(clip->DecodeNextFrame());
  EXPECT_EQ(clip->Frame().Width(), first.Width());
  EXPECT_EQ(0, std::memcmp(clip->Frame().Data(), first.Data(), first.SizeBytes()));
}

TEST(OldFilmClip, OverlayMultipliesTheClipInAcrossRewinds) {
  std::string error;
  EffectPipeline pipeline;
  auto clip = OpenOldFilmClip(TESS_PROGRAM_DIR, &error);
  ASSERT_NE(clip, nullptr) << error;
  pipeline.SetOldFilmClip(std::move(clip));
  EffectStrengths s;
  s.OldFilm = 1;
  // More frames than the clip has pairs of pictures: it rewinds on the way.
  for (int f = 0; f < 40; ++f) {
    Bitmap frame(72, 48);
    // Starting from 200 everywhere, a mean below 199 can only come from the overlay.
    std::fill(frame.Data(), frame.Data() + frame.SizeBytes(), 200);
    pipeline.ApplyEffects(frame, true, s);
    const double mean = MeanByte(frame);
    ASSERT_LT(mean, 199.0) << "frame " << f;  // the clip darkens a little
    ASSERT_GT(mean, 150.0) << "frame " << f;
  }
}

TEST(OldFilmClip, MissingOrDamagedClipIsReported) {
  const fs::path dir = fs::temp_directory_path() / ("tess_oldfilm_" + std::to_string(::getpid()));
  // The folder exists but holds no clip yet.
  fs::create_directories(dir / "Data");
  std::string error;
  EXPECT_EQ(OpenOldFilmClip(dir.string(), &error), nullptr);
  EXPECT_FALSE(error.empty());

  // The start of the real clip without the rest: its index is missing.
  std::ifstream in(fs::path(TESS_PROGRAM_DIR) / kOldFilmClipName, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 4000u);
  std::ofstream(dir / kOldFilmClipName, std::ios::binary).write(bytes.data(), 4000);
  // Cleared so that the text checked below must come from the second open.
  error.clear();
  EXPECT_EQ(OpenOldFilmClip(dir.string() + "/", &error), nullptr);
  EXPECT_FALSE(error.empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tess::effects
