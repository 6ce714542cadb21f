// The fast effect procedures against their literal forms, byte for byte, on
// every size from 1 x 1 to 33 x 17 with sentinels in the row padding.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit/effects/effect_filters.h"
#include "edit/effects/smooth_resize.h"
#include "effects_reference.h"

namespace tess::effects {
namespace {

namespace ref = reference;

// Two callables that change a picture in place; they must agree for any input the runner makes.
struct Case {
  std::string name;
  std::function<void(Bitmap&)> fast;
  std::function<void(Bitmap&)> literal;
};

// Runs each case on every size and two picture contents; stops at the first
// mismatch of a case so that a fault reports once.
void CompareAllSizes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    bool failed = false;
    for (int h = 1; h <= 17 && !failed; ++h)
      for (int w = 1; w <= 33 && !failed; ++w)
        for (uint32_t seed : {1u, 2u}) {
          // The seed depends on the size as well, so contents vary between sizes yet repeat on
          // each run: seed 1 at 1x1 gives 7919 + 132 = 8051.
          Bitmap fast = testutil::NoisePicture(w, h, seed * 7919u + static_cast<uint32_t>(w * 131 + h));
          // Copied before either version runs, so both start from identical bytes, padding
          // included.
          Bitmap literal = fast;
          c.fast(fast);
          c.literal(literal);
          if (!testutil::SameBytes(fast, literal)) {
            ADD_FAILURE() << c.name << " differs at " << w << "x" << h << " (seed " << seed << ")";
            // Ends the two size loops through their conditions, while the break leaves the seed
            // loop. The next case still runs.
            failed = true;
            break;
          }
        }
  }
}

TEST(EffectDifferential, ColourTables) {
  std::vector<Case> cases;
  for (int a : {-255, -100, -1, 1, 50, 127, 255}) {
    // The strength is captured by value because the lambdas run later, in CompareAllSizes, when
    // the loop variable is gone.
    cases.push_back({"AdjustBrightness " + std::to_string(a), [a](Bitmap& b) { AdjustBrightness(b, a); },
                     [a](Bitmap& b) { ref::AdjustBrightness(b, a); }});
    cases.push_back({"AdjustContrast " + std::to_string(a), [a](Bitmap& b) { AdjustContrast(b, a); },
                     [a](Bitmap& b) { ref::AdjustContrast(b, a); }});
  }
  // Strengths beyond the sliders take the tables of the definition.
  for (auto [b, c] : std::vector<std::pair<int, int>>{{256, 511}, {300, 600}, {-1000, -600}, {-256, -511}}) {
    cases.push_back({"AdjustBrightness " + std::to_string(b), [b](Bitmap& x) { AdjustBrightness(x, b); },
                     [b](Bitmap& x) { ref::AdjustBrightness(x, b); }});
    cases.push_back({"AdjustContrast " + std::to_string(c), [c](Bitmap& x) { AdjustContrast(x, c); },
                     [c](Bitmap& x) { ref::AdjustContrast(x, c); }});
  }
  // Covers a negative strength, 0 (plain grey), values on both sides of 256 (unchanged) and
  // strengths far enough above it to reach the clamp.
  for (int a : {-5, 0, 5, 100, 230, 255, 256, 305, 510, 511, 512, 900}) {
    cases.push_back({"AdjustSaturation " + std::to_string(a), [a](Bitmap& b) { AdjustSaturation(b, a); },
                     [a](Bitmap& b) { ref::AdjustSaturation(b, a); }});
  }
  for (auto [r, g, bl] : std::vector<std::array<int, 3>>{{30, 0, 0}, {0, -30, 0}, {0, 0, 255}, {-255, 100, -7}}) {
    cases.push_back({"AdjustRGB", [=](Bitmap& b) { AdjustRGB(b, r, g, bl); },
                     [=](Bitmap& b) { ref::AdjustRGB(b, r, g, bl); }});
  }
  CompareAllSizes(cases);
}

TEST(EffectDifferential, NeighbourhoodFilters) {
  std::vector<Case> cases;
  // 40 is more than the largest width and height tested, so there all neighbours clamp to an edge;
  // the small distances mix clamped and free samples.
  for (int a : {1, 2, 3, 5, 10, 40}) {
    cases.push_back({"SplitBlur " + std::to_string(a), [a](Bitmap& b) { SplitBlur(b, a); },
                     [a](Bitmap& b) { ref::SplitBlur(b, a); }});
    cases.push_back({"Sharpen " + std::to_string(a), [a](Bitmap& b) { Sharpen(b, a); },
                     [a](Bitmap& b) { ref::Sharpen(b, a); }});
  }
  // Blur runs one pass per distance from n down to 1, so a difference in the order of passes would
  // show here and not under SplitBlur.
  for (int n : {2, 3, 10}) {
    cases.push_back({"Blur " + std::to_string(n), [n](Bitmap& b) { Blur(b, n); },
                     [n](Bitmap& b) { ref::Blur(b, n); }});
  }
  cases.push_back({"Emboss", [](Bitmap& b) { Emboss(b); }, [](Bitmap& b) { ref::Emboss(b); }});
  CompareAllSizes(cases);
}

TEST(EffectDifferential, GeometryAndBlocks) {
  std::vector<Case> cases;
  cases.push_back({"MirrorHorizontal", [](Bitmap& b) { MirrorHorizontal(b); },
                   [](Bitmap& b) { ref::MirrorHorizontal(b); }});
  cases.push_back({"FlipVertical", [](Bitmap& b) { FlipVertical(b); }, [](Bitmap& b) { ref::FlipVertical(b); }});
  // Covers blocks of a single pixel, odd and even sizes, unequal sides, and blocks larger than the
  // picture, where the sampled pixel is clamped to the edge.
  for (auto [xa, ya] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 5}, {5, 3}, {4, 1}, {30, 30}, {40, 2}}) {
    cases.push_back({"Mosaic " + std::to_string(xa) + "x" + std::to_string(ya),
                     [=](Bitmap& b) { Mosaic(b, xa, ya); }, [=](Bitmap& b) { ref::Mosaic(b, xa, ya); }});
  }
  CompareAllSizes(cases);
}

TEST(EffectDifferential, NoiseWithTheSameDraws) {
  std::vector<Case> cases;
  // Up to 256 the draws fit a byte and take the vector path; beyond, the
  // offsets are clamped to +-255 on the way.
  for (int a : {2, 3, 50, 255, 256, 600}) {
    auto fastRandom = std::make_shared<testutil::SeededRandom>(99);
    auto literalRandom = std::make_shared<testutil::SeededRandom>(99);
    cases.push_back({"AddMonoNoise " + std::to_string(a), [=](Bitmap& b) { AddMonoNoise(b, a, *fastRandom); },
                     [=](Bitmap& b) { ref::AddMonoNoise(b, a, *literalRandom); }});
  }
  CompareAllSizes(cases);
  // Rows wide enough for the 32-pixel step followed by the 16-pixel one and
  // the last few pixels alone.
  for (int w : {48, 63, 64, 95, 721}) {
    for (const Case& c : cases) {
      Bitmap fast = testutil::NoisePicture(w, 3, static_cast<uint32_t>(w)), literal = fast;
      c.fast(fast);
      c.literal(literal);
      EXPECT_TRUE(testutil::SameBytes(fast, literal)) << c.name << " at " << w << "x3";
    }
  }
}

// Outside the common runner because three pictures take part and two of them are written.
TEST(EffectDifferential, MultiplyBlendChangesBothPictures) {
  for (int alpha : {0, 1, 128, 255, 256}) {
    for (int h = 1; h <= 17; h += 4)
      for (int w = 1; w <= 33; w += 3) {
        // Different seeds give the two sources different contents, so mixing them up would be
        // noticed. The destination starts as noise, so a pixel left unwritten shows too.
        Bitmap dst = testutil::NoisePicture(w, h, 5), s1 = testutil::NoisePicture(w, h, 6), s2 = testutil::NoisePicture(w, h, 7);
        Bitmap rdst = dst, rs1 = s1, rs2 = s2;
        MultiplyBlend(dst, s1, s2, alpha);
        ref::MultiplyBlend(rdst, rs1, rs2, alpha);
        ASSERT_TRUE(testutil::SameBytes(dst, rdst)) << "dst, alpha " << alpha << " at " << w << "x" << h;
        // The first source must hold the same product as in the literal form, since the
        // overwriting is part of the result.
        ASSERT_TRUE(testutil::SameBytes(s1, rs1)) << "src1, alpha " << alpha << " at " << w << "x" << h;
        // The literal form only reads the second source, so this checks that the fast one leaves
        // it unchanged.
        ASSERT_TRUE(testutil::SameBytes(s2, rs2));
      }
  }
}

TEST(EffectDifferential, SmoothResizeRowsEqualTheWholePicture) {
  // The overlay takes resized rows one at a time, in order; the whole-picture
  // resize must give the same bytes as the literal one, and never touch the
  // padding.
  // Wider pictures go four pixels at a time, with a tail.
  for (auto [sw, sh, dw, dh] : std::vector<std::array<int, 4>>{
           {1, 1, 7, 5}, {5, 3, 1, 1}, {9, 7, 33, 17}, {33, 17, 9, 7}, {16, 12, 16, 12}, {3, 9, 20, 2},
           {32, 24, 72, 48}, {37, 11, 83, 29}, {83, 29, 37, 11}}) {
    const Bitmap src = testutil::NoisePicture(sw, sh, 11);
    Bitmap whole = testutil::NoisePicture(dw, dh, 12), literal = whole;
    SmoothResize(src, whole);
    ref::SmoothResize(src, literal);
    ASSERT_TRUE(testutil::SameBytes(whole, literal)) << sw << "x" << sh << " -> " << dw << "x" << dh;
    SmoothResizer rows(src, dw, dh);
    std::vector<uint8_t> row(static_cast<size_t>(dw) * 3);
    for (int y = 0; y < dh; ++y) {
      rows.Row(y, row.data());
      ASSERT_EQ(0, std::memcmp(row.data(), whole.Row(y), row.size())) << sw << "x" << sh << " -> " << dw << "x" << dh;
      for (int i = 3 * dw; i < whole.Stride(); ++i) ASSERT_EQ(testutil::kSentinel, whole.Row(y)[i]);
    }
  }
}

}  // namespace
}  // namespace tess::effects
