// Sound whose times jump within one input: a hole is filled with silence and
// an overlap cut away, so that the sound after either plays at its own time
// instead of being written back to back with what came before.
#include <filesystem>
#include <fstream>

#include "tests/media/test_sound_util.h"
#include "tests/media/test_transcoder_util.h"

namespace tess::test {
namespace {

// 10 ms sound frames, so that the cuts below fall on frame edges.
std::string Tone(int hz, double seconds) {
  return "-f lavfi -i sine=frequency=" + std::to_string(hz) +
         ":sample_rate=48000:samples_per_frame=480:duration=" + std::to_string(seconds);
}

// 3 s of pictures and a 440 Hz tone whose frames from 1.2 s to 1.5 s are
// left out: the sound's times jump by 0.3 s there.
std::string HoleClip(const ScratchDir& dir) {
  return MakeClip(dir / "hole.mkv",
                  "-f lavfi -i testsrc2=size=160x120:rate=25:duration=3 " + Tone(440, 3) +
                      " -af \"aselect='not(between(t,1.2,1.4999))'\" -c:v libx264 -preset ultrafast "
                      "-pix_fmt yuv420p -c:a pcm_s16le");
}

// Two transport streams end to end: 440 Hz from 0 to 1.5 s, then one whose
// clock starts again at about 1.2 s, silent for its first 0.3 s and then
// 880 Hz to about 3.0 s. Its first 0.3 s overlap the first stream's end.
std::string OverlapClip(const ScratchDir& dir) {
  const std::string a = MakeClip(dir / "a.ts", Tone(440, 1.5) + " -c:a mp2 -b:a 192k");
  const std::string b = MakeClip(dir / "b.ts", Tone(880, 1.8) +
                                                   " -af \"volume=enable='lt(t,0.3)':volume=0\" -c:a mp2 "
                                                   "-b:a 192k -output_ts_offset 1.2");
  const std::string joined = dir / "overlap.ts";
  std::ofstream out(joined, std::ios::binary);
  out << std::ifstream(a, std::ios::binary).rdbuf() << std::ifstream(b, std::ios::binary).rdbuf();
  return joined;
}

struct SyncCase {
  const char* name;
  std::string (*make)(const ScratchDir&);
  const char* options;
  Stretch quiet;     // the silence the output holds around 1.0..2.2 s; empty: none
  int hzAfter;       // the tone from 1.55 s on
  double seconds;    // the output's sound
};
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

// One AAC frame (1024 samples at 48 kHz) and a little for the coding's smear.
constexpr double kFrame = 0.025;

const SyncCase kSyncCases[] = {
    {"HoleIsFilledWithSilence", HoleClip, " -c:a aac", {1.2, 1.5}, 440, 3.0},
    // Resampled and scaled by the filter graph, whose times count in its
    // own rate.
    {"HoleThroughResamplingAndVolume", HoleClip, " -c:a aac -ar 22050 -vol 128", {1.2, 1.5}, 440, 3.0},
    // The overlap is the second stream's silent start: cut away, the 880 Hz
    // tone follows the 440 Hz one directly at 1.5 s (written back to back
    // it would start 0.3 s late, after the silence).
    {"OverlapIsCutAway", OverlapClip, " -c:a aac", {}, 880, 3.0},
};

class SoundSync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SoundSync, SoundAfterTheJumpPlaysAtItsTime) {
  const SyncCase& c = GetParam();
  ScratchDir dir;
  const std::string input = c.make(dir);
  const std::string output = dir / "out.mp4";
  const media::TTerminateInfo end = ConvertOne(input, "", output, c.options);
  ASSERT_TRUE(end.Finished) << end.ErrorText;

  const Sound sound = DecodeSound(output);
  ASSERT_GT(sound.rate, 0);
  EXPECT_NEAR(sound.seconds(), c.seconds, kFrame);
  const Stretch quiet = sound.LongestQuiet(1.0, 2.2);
  EXPECT_NEAR(quiet.seconds(), c.quiet.seconds(), kFrame) << quiet.from << " .. " << quiet.to;
  if (c.quiet.seconds() > 0) {
    EXPECT_NEAR(quiet.from, c.quiet.from, kFrame);
    EXPECT_NEAR(quiet.to, c.quiet.to, kFrame);  // the tone resumes at its own time
  }
  EXPECT_NEAR(sound.ToneHz(0.2, 1.15), 440, 15);
  EXPECT_NEAR(sound.ToneHz(1.55, c.seconds - 0.1), c.hzAfter, 15);
}

INSTANTIATE_TEST_SUITE_P(Transcoder, SoundSync, ::testing::ValuesIn(kSyncCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tess::test
