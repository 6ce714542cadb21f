// Hand-computed results of each effect procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "edit/effects/effect_filters.h"
#include "edit/effects/old_line.h"
#include "effects_reference.h"

namespace tess::effects {
namespace {

using Pixel = std::array<int, 3>;  // blue, green, red

// Components are narrowed to bytes, so callers must pass 0 to 255; a larger value would wrap
// without notice.
Bitmap Row(const std::vector<Pixel>& pixels) {
  Bitmap b(static_cast<int>(pixels.size()), 1);
  for (size_t x = 0; x < pixels.size(); ++x)
    for (int k = 0; k < 3; ++k) b.Row(0)[3 * x + k] = static_cast<uint8_t>(pixels[x][k]);
  return b;
}

Bitmap GreyRow(const std::vector<int>& values) {
  std::vector<Pixel> p;
  for (int v : values) p.push_back({v, v, v});
  return Row(p);
}

std::vector<Pixel> Pixels(const Bitmap& b, int y = 0) {
  std::vector<Pixel> out;
  for (int x = 0; x < b.Width(); ++x) {
    const uint8_t* p = b.Row(y) + 3 * x;
    out.push_back({p[0], p[1], p[2]});
  }
  return out;
}

// Reads the green byte only, so it stands for the whole pixel just where the effect treats the
// three channels alike.
std::vector<int> Greys(const Bitmap& b, int y = 0) {
  std::vector<int> out;
  for (int x = 0; x < b.Width(); ++x) out.push_back(b.Row(y)[3 * x + 1]);
  return out;
}

// The brightness rows fit a step toward the limit, cut to whole numbers: +50 takes 100 to 100 +
// 155 * 50 div 256 = 130, and -50 takes it to 100 - 100 * 50 div 256 = 81. The contrast rows fit v
// + (v - 128) * A / 256, clamped to a byte: +100 takes 200 to 200 + 28 = 228, and 0 to -50, stored
// as 0.
TEST(EffectProcedures, ByteTables) {
  struct {
    const char* what;
    void (*apply)(Bitmap&, int);
    int a;
    std::vector<int> in, out;
  } cases[] = {
      {"brightness -255", AdjustBrightness, -255, {0, 100, 200, 255}, {0, 1, 1, 1}},
      {"brightness +255", AdjustBrightness, 255, {0, 100, 200, 255}, {254, 254, 254, 255}},
      {"brightness +50", AdjustBrightness, 50, {0, 100, 255}, {49, 130, 255}},
      {"brightness -50", AdjustBrightness, -50, {0, 100, 255}, {0, 81, 206}},
      // D truncates toward zero: -100 at 1 gives D = -49, not -50.
      {"contrast -100", AdjustContrast, -100, {1, 127, 128, 255}, {50, 127, 128, 206}},
      {"contrast +100", AdjustContrast, 100, {0, 100, 127, 128, 200, 255}, {0, 90, 127, 128, 228, 255}},
      {"contrast -255", AdjustContrast, -255, {0, 127, 128, 255}, {127, 127, 128, 129}},
  };
  for (const auto& c : cases) {
    Bitmap b = GreyRow(c.in);
    c.apply(b, c.a);
    EXPECT_EQ(Greys(b), c.out) << c.what;
  }
}

// 128 is the pivot, so its offset is 0. 127 lies one below it, and 1 * |A| / 256 stays under 1 up
// to strength 255, so truncating toward zero leaves it in place; flooring would move it for
// positive strengths.
TEST(EffectProcedures, ContrastKeepsTheMiddleForEveryStrength) {
  for (int a = -255; a <= 255; ++a) {
    Bitmap b = GreyRow({127, 128});
    AdjustContrast(b, a);
    ASSERT_EQ(Greys(b), (std::vector<int>{127, 128})) << a;
  }
}

TEST(EffectProcedures, SaturationAndChannelOffsets) {
  // The grey of (10, 20, 90) is 120 / 3 = 40. The outputs fit grey - grey * a div 256 + v * a div
  // 256, each product cut on its own: at 510 red becomes 40 - 79 + 179 = 140, where a single
  // product of the difference would give 139. Blue comes to 40 - 79 + 19 = -20 and is clamped to
  // 0.
  struct {
    int a;
    Pixel out;
  } saturation[] = {
      {256, {10, 20, 90}}, {0, {40, 40, 40}}, {128, {25, 30, 65}}, {510, {0, 0, 140}},
  };
  for (const auto& c : saturation) {
    Bitmap b = Row({{10, 20, 90}});
    AdjustSaturation(b, c.a);
    EXPECT_EQ(Pixels(b)[0], c.out) << "saturation " << c.a;
  }
  Bitmap b = Row({{10, 20, 200}, {250, 5, 0}});
  // The offsets are passed as red, green, blue while the pixels list blue first. The first pixel
  // becomes 10 + 5, 20 - 30 clamped to 0, and 200 + 100 clamped to 255.
  AdjustRGB(b, 100, -30, 5);
  EXPECT_EQ(Pixels(b), (std::vector<Pixel>{{15, 0, 255}, {255, 0, 100}}));
}

// The first source is overwritten with the product, 200 * 128 / 255 = 100 for blue, and the target
// is then mixed from the second source toward it. At alpha 255 blue is 128 + floor(255 * (100 -
// 128) / 256) = 128 - 28 = 100, so flooring is what lets 255 reach the product exactly.
TEST(EffectProcedures, MultiplyBlendFloorsTowardMinusInfinity) {
  struct {
    int alpha;
    Pixel dst, src1;
  } cases[] = {
      {255, {100, 100, 0}, {100, 100, 0}},
      // 128 * (100 - 255) / 256 = -77.5 floors to -78.
      {128, {114, 177, 0}, {100, 100, 0}},
      {0, {128, 255, 0}, {100, 100, 0}},
  };
  for (const auto& c : cases) {
    Bitmap dst(1, 1), s1 = Row({{200, 100, 50}}), s2 = Row({{128, 255, 0}});
    MultiplyBlend(dst, s1, s2, c.alpha);
    EXPECT_EQ(Pixels(dst)[0], c.dst) << c.alpha;
    EXPECT_EQ(Pixels(s1)[0], c.src1) << c.alpha;
  }
  // White in the second picture leaves the first as it was.
  Bitmap s1 = testutil::NoisePicture(9, 4, 3), expected = s1, dst(9, 4), white(9, 4);
  std::fill(white.Data(), white.Data() + white.SizeBytes(), 255);
  MultiplyBlend(dst, s1, white, 255);
  // Compares against a copy taken before the call, because the blend also writes its first source.
  // 27 is 9 pixels of 3 bytes, which keeps row padding out of the comparison.
  for (int y = 0; y < 4; ++y) EXPECT_EQ(0, std::memcmp(dst.Row(y), expected.Row(y), 27));
}

TEST(EffectProcedures, MirrorFlipAndNoise) {
  Bitmap b = Row({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  MirrorHorizontal(b);
  EXPECT_EQ(Pixels(b), (std::vector<Pixel>{{7, 8, 9}, {4, 5, 6}, {1, 2, 3}}));

  Bitmap column(1, 3);
  for (int y = 0; y < 3; ++y) column.Row(y)[0] = static_cast<uint8_t>(y + 1);
  FlipVertical(column);
  EXPECT_EQ((std::vector<int>{column.Row(0)[0], column.Row(1)[0], column.Row(2)[0]}), (std::vector<int>{3, 2, 1}));

  // One draw per pixel, the same n on all three bytes: draws 0, 4, 2 of A = 5
  // give -2, +2, 0.
  struct Scripted : RandomSource {
    std::vector<uint32_t> values{0, 4, 2};
    size_t next = 0;
    void Draw(uint32_t* out, size_t n, uint32_t range) override {
      for (size_t i = 0; i < n; ++i) {
        // The range asked for must equal the strength, since the noise is the draw minus A div 2.
        EXPECT_EQ(range, 5u);
        out[i] = values[next++ % values.size()];
      }
    }
  } scripted;
  Bitmap noisy = Row({{1, 128, 254}, {1, 128, 254}, {1, 128, 254}});
  AddMonoNoise(noisy, 5, scripted);
  EXPECT_EQ(Pixels(noisy), (std::vector<Pixel>{{0, 126, 252}, {3, 130, 255}, {1, 128, 254}}));

  Bitmap same = testutil::NoisePicture(7, 3, 4), before = same;
  testutil::SeededRandom random(1);
  // At strength 1 the only possible draw is 0 and 1 div 2 is 0, so whatever the source yields the
  // picture stays as it is.
  AddMonoNoise(same, 1, random);
  EXPECT_TRUE(testutil::SameBytes(same, before));
}

TEST(EffectProcedures, FiltersReadNeighboursAlreadyRewritten) {
  // One row reads itself: the left neighbour is already new, the right one
  // and the pixel itself still old.
  Bitmap blur = GreyRow({0, 100, 200});
  // In a single row each result is the mean of left and right, with the pixel itself standing in
  // beyond an edge: (0 + 100) / 2 = 50, then (50 + 200) / 2 = 125 using the new 50, then (125 +
  // 200) / 2 = 162.5, cut to 162.
  SplitBlur(blur, 1);
  EXPECT_EQ(Greys(blur), (std::vector<int>{50, 125, 162}));

  Bitmap sharp = GreyRow({0, 100, 200});
  Sharpen(sharp, 1);
  EXPECT_EQ(Greys(sharp), (std::vector<int>{0, 100, 237}));  // 237.5 truncated

  Bitmap emboss = GreyRow({0, 200});
  // The values fit (pixel + 255 - right neighbour) / 2: (0 + 55) / 2 = 27. The last pixel is
  // paired with itself, (200 + 55) / 2 = 127, which is why a picture of one pixel turns 127 in
  // every channel.
  Emboss(emboss);
  EXPECT_EQ(Greys(emboss), (std::vector<int>{27, 127}));
  Bitmap one = Row({{0, 90, 255}});
  Emboss(one);
  EXPECT_EQ(Pixels(one)[0], (Pixel{127, 127, 127}));
}

TEST(EffectProcedures, MosaicBlocks) {
  // A 10-row column with blocks of 4: bands of 4, 4 and 2 rows, each the
  // colour of the pixel 2 rows below the band's top (limited to the last).
  Bitmap column(1, 10);
  for (int y = 0; y < 10; ++y) column.Row(y)[0] = static_cast<uint8_t>(10 * y);
  Mosaic(column, 4, 4);
  std::vector<int> got;
  for (int y = 0; y < 10; ++y) got.push_back(column.Row(y)[0]);
  EXPECT_EQ(got, (std::vector<int>{20, 20, 20, 20, 60, 60, 60, 60, 90, 90}));

  // Blocks larger than the picture: one colour, from (min(hx, W-1), min(hy, H-1)).
  Bitmap big = testutil::NoisePicture(5, 3, 8);
  const uint8_t* c = big.Row(2) + 3 * 4;
  // The colour is copied out before the call because c points into the picture that Mosaic is
  // about to overwrite.
  const Pixel expected{c[0], c[1], c[2]};
  Mosaic(big, 30, 30);
  for (int y = 0; y < 3; ++y)
    for (const Pixel& p : Pixels(big, y)) EXPECT_EQ(p, expected);

  // Blocks of one pixel move the picture up and left by one.
  Bitmap shift = GreyRow({1, 2, 3});
  Mosaic(shift, 1, 1);
  EXPECT_EQ(Greys(shift), (std::vector<int>{2, 3, 3}));
}

TEST(EffectProcedures, NothingToDoLeavesThePictureAlone) {
  testutil::SeededRandom random(3);
  const Bitmap original = testutil::NoisePicture(6, 5, 21);
  struct {
    const char* what;
    std::function<void(Bitmap&)> apply;
  } idle[] = {
      {"blur 0", [](Bitmap& b) { Blur(b, 0); }},
      {"mosaic 0", [](Bitmap& b) { Mosaic(b, 0, 0); }},
      {"saturation 256", [](Bitmap& b) { AdjustSaturation(b, 256); }},
      {"brightness 0", [](Bitmap& b) { AdjustBrightness(b, 0); }},
      {"sharpen 0", [](Bitmap& b) { Sharpen(b, 0); }},
  };
  for (const auto& c : idle) {
    Bitmap b = original;
    c.apply(b);
    EXPECT_TRUE(testutil::SameBytes(b, original)) << c.what;
  }

  // Empty pictures, and pictures of other depths or sizes, come to no harm.
  std::vector<Bitmap> odd;
  odd.emplace_back();
  odd.emplace_back(0, 5);
  odd.emplace_back(5, 0);
  odd.emplace_back(3, 2, 32);
  // Brightness, noise or Emboss would alter even a black 24-bit picture, so equal bytes show that
  // each procedure returns without writing when there are no pixels or the depth is 32 bits.
  for (Bitmap& b : odd) {
    const Bitmap before = b;
    AdjustBrightness(b, 10);
    AdjustContrast(b, 10);
    AdjustSaturation(b, 0);
    AdjustRGB(b, 1, 2, 3);
    MirrorHorizontal(b);
    FlipVertical(b);
    AddMonoNoise(b, 50, random);
    Blur(b, 3);
    Sharpen(b, 3);
    Emboss(b);
    Mosaic(b, 3, 3);
    EXPECT_TRUE(testutil::SameBytes(b, before));
  }
  // Mismatched sizes and empty pictures on either side: these calls only have to return, reading
  // and writing within the bounds of every picture involved.
  Bitmap small(2, 2), large = testutil::NoisePicture(9, 7, 2), other = testutil::NoisePicture(4, 9, 3);
  MultiplyBlend(large, other, small, 255);  // walks the 2 x 2 they share
  MultiplyBlend(small, large, other, 128);
  Bitmap empty;
  MultiplyBlend(empty, large, other, 255);
  SmoothResize(large, empty);
  SmoothResize(empty, large);
}

TEST(EffectProcedures, ScratchLineDrawsMovesAndDies) {
  Bitmap b(6, 4);
  std::fill(b.Data(), b.Data() + b.SizeBytes(), 255);
  TOLDLine line(0, 3, 0.5, clBlack);
  // X is set directly to start on a half. Each Draw paints the rounded column first and then moves
  // by DX and ages, so the third draw still paints although it leaves Life at 0.
  line.X = 2.5;  // halves to even: column 2, then 3.0, then 3.5 -> 4
  std::vector<int> columns;
  for (int i = 0; i < 3; ++i) {
    Bitmap before = b;
    line.Draw(b);
    for (int x = 0; x < 6; ++x) {
      bool black = true;
      for (int y = 0; y < 4; ++y)
        for (int k = 0; k < 3; ++k) black = black && b.Row(y)[3 * x + k] == 0;
      // Counts a column only when it has just turned black; those painted by earlier draws are
      // still black and would otherwise be listed again.
      if (black && before.Row(0)[3 * x] != 0) columns.push_back(x);
    }
    EXPECT_EQ(line.Dead, i == 2);
  }
  EXPECT_EQ(columns, (std::vector<int>{2, 3, 4}));
  EXPECT_DOUBLE_EQ(line.X, 4.0);
  EXPECT_EQ(line.Life, 0);

  // Outside the picture: nothing drawn, still moves and ages.
  TOLDLine outside(6, 1, -1.0, clBlack);
  const Bitmap before = b;
  outside.Draw(b);
  EXPECT_TRUE(testutil::SameBytes(b, before));
  EXPECT_DOUBLE_EQ(outside.X, 5.0);
  EXPECT_TRUE(outside.Dead);
}

TEST(EffectProcedures, NewScratchLineDrawsLifeThenDxThenX) {
  struct Recording : RandomSource {
    std::vector<uint32_t> ranges;
    std::vector<uint32_t> values{89, 0, 719};
    void Draw(uint32_t* out, size_t n, uint32_t range) override {
      for (size_t i = 0; i < n; ++i) {
        // The number of ranges recorded so far picks the value, so it must be read before the
        // push: 89 answers the first draw and gives Life 10 + 89 = 99, 0 gives the lowest DX, and
        // 719 the last column.
        out[i] = values[ranges.size() % values.size()];
        ranges.push_back(range);
      }
    }
  } random;
  const TOLDLine line = TOLDLine::Random(random, 720);
  EXPECT_EQ(random.ranges, (std::vector<uint32_t>{90, 10, 720}));
  EXPECT_EQ(line.Life, 99);
  EXPECT_DOUBLE_EQ(line.DX, -1.0);
  EXPECT_DOUBLE_EQ(line.X, 719.0);
  EXPECT_FALSE(line.Dead);
  EXPECT_EQ(line.Color, clBlack);
}

// Two generators with one seed must give the same sequence whether it is drawn at once or in
// pieces, so callers may choose block sizes freely. The fixed seeds also make the bin counts
// repeatable.
TEST(EffectProcedures, DefaultRandomIsUniformWhateverTheBlocks) {
  for (uint32_t range : {2u, 10u, 255u, 1036800u, 0x80000001u}) {
    DefaultRandom whole(42), pieces(42);
    std::vector<uint32_t> a(20000), b(20000);
    whole.Draw(a.data(), a.size(), range);
    // 20000 is not a multiple of 7, so the last block holds a single draw.
    for (size_t at = 0; at < b.size(); at += 7) pieces.Draw(b.data() + at, std::min<size_t>(7, b.size() - at), range);
    EXPECT_EQ(a, b) << range;
    for (uint32_t v : a) ASSERT_LT(v, range);
    // Ten equal bins of the range each get about a tenth of the draws.
    std::vector<int> bins(10);
    // Widened to 64 bits because v * 10 would overflow 32 bits for the largest range. As v is
    // below range, the bin stays within 0 to 9.
    for (uint32_t v : a) ++bins[static_cast<size_t>(static_cast<uint64_t>(v) * 10 / range)];
    // With a range of 2 only bins 0 and 5 could fill, so the tenths are checked from 10 upward.
    if (range >= 10) {
      for (int count : bins) EXPECT_NEAR(count, 2000, 200) << range;
    }
  }
  // Byte draws, the noise's own, come from their own streams: the same
  // promises, also when the range changes between calls.
  for (uint32_t range : {2u, 3u, 50u, 129u, 255u, 256u}) {
    DefaultRandom whole(7), pieces(7);
    std::vector<uint8_t> a(40000), b(40000), other(5);
    whole.DrawBytes(a.data(), a.size(), range);
    for (size_t at = 0; at < b.size(); at += 33) pieces.DrawBytes(b.data() + at, std::min<size_t>(33, b.size() - at), range);
    EXPECT_EQ(a, b) << range;
    // A short draw with a different range goes in between; b is then refilled, so the bounds and
    // counts below are measured on draws made after the switch back.
    pieces.DrawBytes(other.data(), other.size(), range == 2 ? 3 : 2);
    pieces.DrawBytes(b.data(), b.size(), range);
    std::vector<int> bins(range);
    for (uint8_t v : b) {
      ASSERT_LT(v, range);
      ++bins[v];
    }
    // The tolerance grows with the square root of the expected count: range 256 expects 156.25 per
    // value and allows about 64 either way.
    for (int count : bins) EXPECT_NEAR(count, 40000.0 / range, 5 * std::sqrt(40000.0 / range) + 2) << range;
  }
}

TEST(EffectProcedures, SmoothResizeInterpolatesBetweenCentres) {
  Bitmap src = GreyRow({0, 200}), dst(4, 1);
  // Target centres map to source positions -0.25, 0.25, 0.75 and 1.25. The outer two are held at
  // the edge pixels, the inner ones give 200 * 0.25 = 50 and 200 * 0.75 = 150. At equal size the
  // centres coincide, so the copy is exact.
  SmoothResize(src, dst);
  EXPECT_EQ(Greys(dst), (std::vector<int>{0, 50, 150, 200}));
  Bitmap same(2, 1);
  SmoothResize(src, same);
  EXPECT_EQ(Greys(same), (std::vector<int>{0, 200}));
}

}  // namespace
}  // namespace tess::effects
