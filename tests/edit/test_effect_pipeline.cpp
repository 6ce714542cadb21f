// The effect pipeline: order of steps, the Old Film overlay against a literal
// run of its steps, scratch-line lifecycle, clip rewinds and retries, per-task
// snapshots, the preview seam and calls from several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "edit/effects/effect_pipeline.h"
#include "effects_reference.h"

namespace tess::effects {
namespace {

namespace ref = reference;
using testutil::NoisePicture;
using testutil::SameBytes;
using testutil::SeededRandom;

Bitmap Uniform(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  Bitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bmp.Row(y)[3 * x] = b;
      bmp.Row(y)[3 * x + 1] = g;
      bmp.Row(y)[3 * x + 2] = r;
    }
  return bmp;
}

// A clip of given pictures; "broken" never yields one and never ends.
class FakeClip final : public ClipDecoder {
 public:
  explicit FakeClip(std::vector<Bitmap> frames, bool broken = false) : frames_(std::move(frames)), broken_(broken) {}
  bool DecodeNextFrame() override {
    ++decodes;
    if (broken_) return false;
    if (pos_ >= frames_.size()) {
      eof_ = true;
      return false;
    }
    current_ = pos_++;
    return true;
  }
  bool EndOfStream() const override { return eof_; }
  void SeekTo(int64_t) override {
    ++seeks;
    pos_ = 0;
    eof_ = false;
  }
  const Bitmap& Frame() const override { return frames_[current_]; }

  int decodes = 0, seeks = 0;

 private:
  std::vector<Bitmap> frames_;
  bool broken_;
  size_t pos_ = 0, current_ = 0;
  bool eof_ = false;
};

std::vector<Bitmap> ClipFrames(int count, int w, int h, uint32_t seed) {
  std::vector<Bitmap> frames;
  for (int i = 0; i < count; ++i) frames.push_back(NoisePicture(w, h, seed + static_cast<uint32_t>(i)));
  return frames;
}

// The steps as written, on the literal procedures: a scratch copy R of the
// frame, lines drawn on it and renewed by removal and appending, dust copied
// byte by byte through a bottom-up buffer, the clip blended through a frame
// copy and a resized clip picture, then the strength steps one by one.
struct LiteralPipeline {
  std::vector<TOLDLine> lines;
  FakeClip clip;
  SeededRandom random;
  bool flip = false, mirror = false;

  LiteralPipeline(std::vector<Bitmap> clipFrames, uint32_t seed) : clip(std::move(clipFrames)), random(seed) {}

  void SetOldFilmStrength(int value, int width) {
    lines.clear();
    for (int i = 0; i < value / 5 + 1; ++i) lines.push_back(TOLDLine::Random(random, width));
  }

  void Apply(Bitmap& bmp, const EffectStrengths& s) {
    Bitmap work = bmp;
    if (s.OldFilm != 0) {
      Bitmap r = bmp;
      const size_t count = lines.size();
      size_t i = 0;
      for (size_t done = 0; done < count; ++done) {
        lines[i].Draw(r);
        if (lines[i].Dead) {
          lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
          lines.push_back(TOLDLine::Random(random, bmp.Width()));
        } else {
          ++i;
        }
      }
      const int w = bmp.Width(), h = bmp.Height(), stride = bmp.Stride();
      for (int t = 0; t < w * h; ++t) {
        const int p = static_cast<int>(random.Next(static_cast<uint32_t>(w * h * 3)));
        const int bottomUpRow = p / stride, off = p % stride;
        const size_t at = static_cast<size_t>(h - 1 - bottomUpRow) * stride + off;
        r.Data()[at] = bmp.Data()[at];
      }
      clip.DecodeNextFrame();
      bool ok = clip.DecodeNextFrame();
      for (int tries = 0; !ok && tries < EffectPipeline::kClipRetries; ++tries) {
        if (clip.EndOfStream()) clip.SeekTo(0);
        clip.DecodeNextFrame();
        ok = clip.DecodeNextFrame();
      }
      if (ok) {
        Bitmap frameCopy = r, resized(w, h), result(w, h);
        SmoothResize(clip.Frame(), resized);
        ref::MultiplyBlend(result, frameCopy, resized, 255);
        for (int y = 0; y < h; ++y) std::memcpy(r.Row(y), result.Row(y), static_cast<size_t>(w) * 3);
      }
      work = r;
    }
    if (flip) ref::FlipVertical(work);
    if (mirror) ref::MirrorHorizontal(work);
    if (s.Brightness) ref::AdjustBrightness(work, s.Brightness);
    if (s.Contrast) ref::AdjustContrast(work, s.Contrast);
    if (s.Saturation) ref::AdjustSaturation(work, s.Saturation + 255);
    if (s.Mosaic) ref::Mosaic(work, s.Mosaic, s.Mosaic);
    if (s.Blur) ref::Blur(work, s.Blur);
    if (s.Sharpen) ref::Sharpen(work, s.Sharpen);
    if (s.Emboss) ref::Emboss(work);
    if (s.Noise) ref::AddMonoNoise(work, s.Noise, random);
    if (s.OldFilm) ref::AdjustSaturation(work, std::max(0, 255 - 25 * s.OldFilm));
    if (s.Red) ref::AdjustRGB(work, s.Red, 0, 0);
    if (s.Green) ref::AdjustRGB(work, 0, s.Green, 0);
    if (s.Blue) ref::AdjustRGB(work, 0, 0, s.Blue);
    bmp = work;
  }
};

EffectStrengths All(int oldFilm) {
  EffectStrengths s;
  s.Brightness = 50;
  s.Contrast = 50;
  s.Saturation = 50;
  s.Red = s.Green = s.Blue = 30;
  s.Mosaic = 2;
  s.Blur = s.Sharpen = s.Emboss = 3;
  s.Noise = 50;
  s.OldFilm = oldFilm;
  return s;
}

bool SameLines(const std::vector<TOLDLine>& a, const std::vector<TOLDLine>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Dead != b[i].Dead || a[i].Life != b[i].Life || a[i].X != b[i].X || a[i].DX != b[i].DX) return false;
  return true;
}

TEST(EffectPipeline, MatchesTheLiteralStepsFrameAfterFrame) {
  struct Case {
    int w, h;
    EffectStrengths s;
    bool flip, mirror;
    int frames;
  };
  EffectStrengths only;
  only.OldFilm = 30;
  EffectStrengths negative;
  negative.Brightness = -70;
  negative.Contrast = -200;
  negative.Saturation = -255;
  negative.Red = -5;
  negative.Blue = 255;
  const Case cases[] = {
      {33, 17, All(10), false, false, 4},
      {7, 5, All(3), true, false, 3},
      {20, 9, only, false, true, 120},  // long enough for every line to die and be renewed
      {1, 1, All(11), true, true, 3},
      {16, 16, negative, false, false, 1},
      {200, 30, only, false, false, 40},  // rows wide enough for the dust's vector pass
  };
  for (const Case& c : cases) {
    EffectPipeline fast(std::make_unique<SeededRandom>(17));
    fast.SetOldFilmClip(std::make_unique<FakeClip>(ClipFrames(5, 6, 4, 40)));
    fast.SetFlip(c.flip);
    fast.SetMirror(c.mirror);
    LiteralPipeline literal(ClipFrames(5, 6, 4, 40), 17);
    literal.flip = c.flip;
    literal.mirror = c.mirror;
    fast.SetOldFilmStrength(c.s.OldFilm, c.w);
    literal.SetOldFilmStrength(c.s.OldFilm, c.w);
    for (int f = 0; f < c.frames; ++f) {
      Bitmap a = NoisePicture(c.w, c.h, 300 + static_cast<uint32_t>(f)), b = a;
      fast.ApplyEffects(a, true, c.s);
      literal.Apply(b, c.s);
      ASSERT_TRUE(SameBytes(a, b)) << c.w << "x" << c.h << " frame " << f;
      ASSERT_TRUE(SameLines(fast.OldFilmLines(), literal.lines)) << c.w << "x" << c.h << " frame " << f;
    }
  }
}

TEST(EffectPipeline, StrengthEdgeCases) {
  const Bitmap original = NoisePicture(24, 10, 5);
  EffectPipeline pipeline(std::make_unique<SeededRandom>(1));
  pipeline.SetOldFilmClip(
      std::make_unique<FakeClip>(std::vector<Bitmap>{Uniform(3, 3, 255, 255, 255), Uniform(3, 3, 255, 255, 255)}));

  Bitmap none = original;
  pipeline.ApplyEffects(none, true, EffectStrengths{});
  EXPECT_TRUE(SameBytes(none, original)) << "all strengths 0";

  EffectStrengths plusOne;
  plusOne.Saturation = 1;  // 256: colours unchanged
  Bitmap same = original;
  pipeline.ApplyEffects(same, true, plusOne);
  EXPECT_TRUE(SameBytes(same, original)) << "saturation +1";

  EffectStrengths grey;
  grey.Saturation = -255;
  Bitmap g = original;
  pipeline.ApplyEffects(g, true, grey);
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x) {
      const uint8_t* p = g.Row(y) + 3 * x;
      const uint8_t* o = original.Row(y) + 3 * x;
      ASSERT_EQ(p[0], (o[0] + o[1] + o[2]) / 3);
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]);
    }

  // Old Film from 11 on is fully grey before the colour offsets; a white
  // clip and no lines leave the frame's own grey.
  EffectStrengths oldRed;
  oldRed.OldFilm = 11;
  oldRed.Red = 100;
  Bitmap o = original;
  pipeline.ApplyEffects(o, true, oldRed);
  for (int y = 0; y < o.Height(); ++y)
    for (int x = 0; x < o.Width(); ++x) {
      const uint8_t* p = o.Row(y) + 3 * x;
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[2], std::min(255, p[1] + 100));
    }
}

TEST(EffectPipeline, FlipAndMirrorComeAfterTheOverlayAndBeforeMosaic) {
  // Mosaic 1 moves the picture up and left; done after the flip, the bottom
  // row (the old top row) is what is repeated.
  Bitmap column(1, 3);
  for (int y = 0; y < 3; ++y) column.Row(y)[0] = static_cast<uint8_t>(10 + y);
  EffectPipeline pipeline;
  pipeline.SetFlip(true);
  EffectStrengths s;
  s.Mosaic = 1;
  pipeline.ApplyEffects(column, true, s);
  EXPECT_EQ((std::vector<int>{column.Row(0)[0], column.Row(1)[0], column.Row(2)[0]}), (std::vector<int>{11, 10, 10}));
}

// A source that serves the scratch lines' draws from a script (recording the
// ranges asked) and puts every dust draw into the top row's last byte.
class ScriptedRandom final : public RandomSource {
 public:
  ScriptedRandom(std::vector<uint32_t> script, uint32_t dustRange) : script_(std::move(script)), dust_(dustRange) {}
  void Draw(uint32_t* out, size_t n, uint32_t range) override {
    for (size_t i = 0; i < n; ++i) {
      if (range == dust_) {
        out[i] = range - 1;
        continue;
      }
      ranges.push_back(range);
      out[i] = next_ < script_.size() ? script_[next_++] : 0;
    }
  }
  std::vector<uint32_t> ranges;

 private:
  std::vector<uint32_t> script_;
  size_t next_ = 0;
  uint32_t dust_;
};

TEST(EffectPipeline, ScratchLinesLiveDieAndAreRenewed) {
  const int w = 40, h = 2;
  auto random = std::make_unique<ScriptedRandom>(
      std::vector<uint32_t>{0, 5, 7, /**/ 1, 9, 20, /**/ 89, 0, 30, /* renewal */ 40, 2, 3}, w * h * 3);
  ScriptedRandom* script = random.get();
  EffectPipeline pipeline(std::move(random));
  pipeline.SetOldFilmStrength(12, w);  // 12 div 5 + 1 = 3 lines
  EXPECT_EQ(script->ranges, (std::vector<uint32_t>{90, 10, 40, 90, 10, 40, 90, 10, 40}));
  std::vector<TOLDLine> lines = pipeline.OldFilmLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Life, 10);
  EXPECT_DOUBLE_EQ(lines[0].DX, 0.0);
  EXPECT_DOUBLE_EQ(lines[0].X, 7.0);
  EXPECT_DOUBLE_EQ(lines[1].DX, 0.8);
  EXPECT_EQ(lines[2].Life, 99);
  EXPECT_DOUBLE_EQ(lines[2].DX, -1.0);

  EffectStrengths s;
  s.OldFilm = 1;
  for (int frame = 1; frame <= 10; ++frame) {
    Bitmap bmp = Uniform(w, h, 200, 200, 200);
    pipeline.ApplyEffects(bmp, true, s);
    if (frame == 1) {
      for (int col : {7, 20, 30})
        for (int y = 0; y < h; ++y) EXPECT_EQ(bmp.Row(y)[3 * col], 0) << "column " << col;
      EXPECT_EQ(bmp.Row(0)[3 * 8], 200);
    }
  }
  // The first line has run out after its tenth draw: removed, and a new one
  // (drawing Life, DX, X) appended behind the others.
  lines = pipeline.OldFilmLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Life, 1);
  EXPECT_NEAR(lines[0].X, 28.0, 1e-9);
  EXPECT_NEAR(lines[1].X, 20.0, 1e-9);
  EXPECT_EQ(lines[2].Life, 50);
  EXPECT_NEAR(lines[2].DX, -0.6, 1e-9);
  EXPECT_DOUBLE_EQ(lines[2].X, 3.0);

  pipeline.SetOldFilmStrength(0, w);
  EXPECT_EQ(pipeline.OldFilmLines().size(), 1u);
  pipeline.SetOldFilmStrength(30, w);
  EXPECT_EQ(pipeline.OldFilmLines().size(), 7u);
}

TEST(EffectPipeline, ClipRewindsAtItsEndAndGivesUpOnADeadClip) {
  EffectStrengths s;
  s.OldFilm = 1;
  // Grey clip pictures on a white frame without lines: the output is the
  // clip picture used. Two pictures per frame; at the end, the clip rewinds
  // and its second picture is used.
  {
    std::vector<Bitmap> frames;
    for (uint8_t v : {50, 100, 150, 200}) frames.push_back(Uniform(4, 2, v, v, v));
    EffectPipeline pipeline;
    pipeline.SetOldFilmClip(std::make_unique<FakeClip>(std::move(frames)));
    std::vector<int> used;
    for (int i = 0; i < 3; ++i) {
      Bitmap bmp = Uniform(8, 4, 255, 255, 255);
      pipeline.ApplyEffects(bmp, true, s);
      used.push_back(bmp.Row(3)[3 * 7]);
    }
    EXPECT_EQ(used, (std::vector<int>{100, 200, 100}));
  }
  // A clip of one picture, or one that never decodes: bounded tries, then the
  // frame goes on without the blend (same result as without any clip).
  for (bool broken : {false, true}) {
    auto clip = std::make_unique<FakeClip>(std::vector<Bitmap>{Uniform(4, 2, 9, 9, 9)}, broken);
    FakeClip* fake = clip.get();
    EffectPipeline with(std::make_unique<SeededRandom>(3)), without(std::make_unique<SeededRandom>(3));
    with.SetOldFilmClip(std::move(clip));
    with.SetOldFilmStrength(10, 12);
    without.SetOldFilmStrength(10, 12);
    for (int frame = 0; frame < 3; ++frame) {
      Bitmap a = NoisePicture(12, 6, 77), b = a;
      with.ApplyEffects(a, true, s);
      without.ApplyEffects(b, true, s);
      EXPECT_TRUE(SameBytes(a, b)) << (broken ? "broken" : "one picture") << " frame " << frame;
    }
    EXPECT_LE(fake->decodes, 3 * 2 * (1 + EffectPipeline::kClipRetries));
  }
}

TEST(EffectPipeline, TasksKeepTheirOwnSnapshot) {
  EffectPipeline pipeline;
  TDVDItem brighter, redder;
  brighter.Brightness = 50;
  redder.Red = 100;
  EXPECT_TRUE(EffectStrengths::FromItem(brighter).Any());
  EXPECT_FALSE(EffectStrengths::FromItem(TDVDItem{}).Any());
  pipeline.BeginTask(0, brighter);
  pipeline.BeginTask(1, redder);
  brighter.Brightness = -200;  // changed after the task started: not seen

  Bitmap a = Uniform(5, 3, 100, 100, 100), b = a, c = a;
  pipeline.ApplyTaskEffects(0, a);
  pipeline.ApplyTaskEffects(1, b);
  pipeline.ApplyTaskEffects(7, c);  // no such task
  EXPECT_EQ(a.Row(0)[0], 130);
  EXPECT_EQ((std::vector<int>{b.Row(2)[12], b.Row(2)[13], b.Row(2)[14]}), (std::vector<int>{100, 100, 200}));
  EXPECT_EQ(c.Row(0)[0], 100);

  pipeline.EndTasks();
  Bitmap d = Uniform(5, 3, 100, 100, 100);
  pipeline.ApplyTaskEffects(0, d);
  EXPECT_EQ(d.Row(0)[0], 100);
}

TEST(EffectPipeline, PreviewLeavesTheFrameAndShowsTheResult) {
  struct Seam : PreviewSteps {
    EffectPipeline* pipeline = nullptr;
    std::vector<std::string> calls;
    Bitmap shown;
    bool renderingWhenShown = false;
    void ProcessMessages() override { calls.push_back("messages"); }
    void PrepareFrame(Bitmap&) override { calls.push_back("prepare"); }
    void ShowResult(const Bitmap& result) override {
      calls.push_back("show");
      shown = result;
      renderingWhenShown = pipeline->Rendering();
    }
    void RestoreFrame(Bitmap&) override {
      calls.push_back(pipeline->Rendering() ? "restore while rendering" : "restore");
    }
  } seam;
  EffectPipeline pipeline;
  seam.pipeline = &pipeline;
  EffectStrengths s;
  s.Brightness = 50;
  for (int bits : {24, 32}) {
    seam.calls.clear();
    Bitmap frame(4, 2, bits);
    std::fill(frame.Data(), frame.Data() + frame.SizeBytes(), 100);
    const Bitmap before = frame;
    pipeline.ApplyEffects(frame, false, s, &seam);
    EXPECT_TRUE(SameBytes(frame, before));
    EXPECT_EQ(seam.calls, (std::vector<std::string>{"messages", "prepare", "show", "restore"}));
    EXPECT_TRUE(seam.renderingWhenShown);
    ASSERT_EQ(seam.shown.BitsPerPixel(), 24);
    EXPECT_EQ(seam.shown.Row(1)[11], 130);
  }
  EXPECT_FALSE(pipeline.Rendering());

  // A conversion never calls the seam, and a 32-bit frame keeps its depth.
  seam.calls.clear();
  Bitmap frame32(3, 3, 32);
  std::fill(frame32.Data(), frame32.Data() + frame32.SizeBytes(), 100);
  pipeline.ApplyEffects(frame32, true, s, &seam);
  EXPECT_TRUE(seam.calls.empty());
  EXPECT_EQ(frame32.BitsPerPixel(), 32);
  EXPECT_EQ(frame32.Row(2)[8], 130);
  EXPECT_EQ(frame32.Row(2)[11], 100);  // the fourth byte is left alone
}

TEST(EffectPipeline, TasksOnSeveralThreadsTakeTurns) {
  EffectPipeline pipeline;
  pipeline.SetOldFilmClip(std::make_unique<FakeClip>(ClipFrames(7, 16, 12, 3)));
  pipeline.SetOldFilmStrength(10, 64);
  TDVDItem item;
  item.OldFilm = 10;
  item.Noise = 20;
  for (int t = 0; t < 4; ++t) pipeline.BeginTask(t, item);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&pipeline, t] {
      for (int f = 0; f < 15; ++f) {
        Bitmap frame = NoisePicture(64 + t, 48, static_cast<uint32_t>(f));
        pipeline.ApplyTaskEffects(t, frame);
      }
    });
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(pipeline.OldFilmLines().size(), 3u);
}

}  // namespace
}  // namespace tess::effects
