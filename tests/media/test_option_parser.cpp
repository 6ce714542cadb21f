// The option texts of a task, read with the ffmpeg tool's rules.
#include <gtest/gtest.h>

#include "media/encoder_setup.h"
#include "media/option_parser.h"
#include "media/target_presets.h"

namespace tess::media {
namespace {

// Follows a task's option text from splitting through parsing to the values an encoder is given.
// ParseOutputOptions and ParseInputOptions fill a set of fields or return false with an error
// text, and ApplyTargetPreset then fills in what a -target implies, given the input's frame rate.
// Helpers for bit rates, quality, frame rates and sample rates are checked on their own. The
// tables pair a text or value with its expected result, with times in microseconds and rates as
// exact fractions.
TEST(OptionParser, SplitsAtRunsOfBlanksAndKeepsQuotedChainsWhole) {
  // Runs of blanks count as one separator and those at the ends give no empty parts. Quotes keep a
  // filter chain in one piece and are themselves removed.
  EXPECT_EQ(SplitOptionText("  -b:v  1000k   -vf \"crop=10:10:0:0,scale=320:240\" -qscale 4 "),
            (std::vector<std::string>{"-b:v", "1000k", "-vf", "crop=10:10:0:0,scale=320:240",
                                      "-qscale", "4"}));
  EXPECT_TRUE(SplitOptionText("   ").empty());
}

TEST(OptionParser, ReadsEveryOutputOptionAndTheLastValueWins) {
  OutputOptionSet o;
  std::string error;
  // -b:a and -ac are given twice and the later value stands, so 12.2k gives 12200 and not 128000.
  // -target is only recorded at this stage: the format stays psp although pal-dvd is named as
  // well.
  ASSERT_TRUE(ParseOutputOptions(
      " -vol 300 -qscale 0.01  -b:v 1000k -b:a 128k -b:a 12.2k -f psp -target pal-dvd -ac 1 -ac 2"
      " -ar 44100 -r 23.97 -c:a aac -astrict experimental -c:v mpeg4 -tag:v DIVX -vstrict unofficial"
      " -aspect 16:9 -t 60 -c:s copy -vf \"scale=640:480\" -threads 4",
      &o, &error))
      << error;
  EXPECT_EQ(o.volume, 300);
  EXPECT_DOUBLE_EQ(*o.qscale, 0.01);
  EXPECT_EQ(o.videoBitRate, 1000000);
  EXPECT_EQ(o.audioBitRate, 12200);
  EXPECT_EQ(o.format, "psp");
  EXPECT_EQ(o.target, "pal-dvd");
  EXPECT_EQ(o.channels, 2);
  EXPECT_EQ(o.sampleRate, 44100);
  // Frame rates are kept as fractions, so 23.97 is exactly 2397/100 and is not yet moved to the
  // film rate 24000/1001.
  EXPECT_EQ(av_cmp_q(*o.frameRate, AVRational{2397, 100}), 0);
  EXPECT_EQ(o.audioCodec, "aac");
  EXPECT_EQ(o.audioStrict, "experimental");
  EXPECT_EQ(o.videoCodec, "mpeg4");
  EXPECT_EQ(o.videoTag, "DIVX");
  EXPECT_EQ(o.videoStrict, "unofficial");
  EXPECT_EQ(av_cmp_q(*o.aspect, AVRational{16, 9}), 0);
  EXPECT_EQ(o.durationUs, 60000000);
  EXPECT_EQ(o.subtitleCodec, "copy");
  EXPECT_EQ(o.videoFilters, "scale=640:480");
  EXPECT_EQ(o.threads, 4);
}

TEST(OptionParser, ValuesThatMeanNotGiven) {
  // A rate or length of zero or less counts as not given and is no error. -vn drops the video
  // encoder whether it stands before or after -c:v.
  struct Case {
    const char* text;
    bool sampleRateSet, durationSet, videoCodecSet;
  } const cases[] = {
      {" -ar 0", false, false, false},
      {" -ar -1 -t 0", false, false, false},
      {" -t -5", false, false, false},
      {" -c:v libx264 -vn", false, false, false},
      {" -vn -c:v libx264", false, false, false},
      {" -ar 8000 -t 0.5 -c:v libx264", true, true, true},
  };
  for (const Case& c : cases) {
    OutputOptionSet o;
    std::string error;
    ASSERT_TRUE(ParseOutputOptions(c.text, &o, &error)) << c.text << ": " << error;
    EXPECT_EQ(o.sampleRate.has_value(), c.sampleRateSet) << c.text;
    EXPECT_EQ(o.durationUs > 0, c.durationSet) << c.text;
    EXPECT_EQ(!o.videoCodec.empty(), c.videoCodecSet) << c.text;
  }
}

TEST(OptionParser, RefusesWithFfmpegsTexts) {
  // The texts are compared whole. An encoder that does not exist and one of the wrong kind, such
  // as aac for video, have different messages, and a number with anything left over, such as
  // 12.2q, is refused.
  struct Case {
    const char* text;
    const char* error;
  } const cases[] = {
      {" -s 640x480", "Unrecognized option 's'"},
      {" -b:v 100k stray", "Unexpected argument 'stray'"},
      {" -c:v x265", "Unknown encoder 'x265'"},
      {" -c:a mp3", "Unknown encoder 'mp3'"},
      {" -c:v aac", "Invalid encoder type 'aac'"},
      {" -b:a 12.2q", "Invalid value '12.2q' for option 'b:a'"},
      {" -r", "Missing argument for option 'r'"},
      {" -aspect wide", "Invalid value 'wide' for option 'aspect'"},
  };
  for (const Case& c : cases) {
    OutputOptionSet o;
    std::string error;
    EXPECT_FALSE(ParseOutputOptions(c.text, &o, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  InputOptionSet in;
  std::string error;
  // Input and output have separate option lists: -f is accepted for an output but unknown here.
  EXPECT_FALSE(ParseInputOptions(" -ss 1 -f mpeg", &in, &error));
  EXPECT_EQ(error, "Unrecognized option 'f'");
}

TEST(OptionParser, InputOptions) {
  InputOptionSet in;
  std::string error;
  ASSERT_TRUE(ParseInputOptions(" -vn  -ss 12.5 -t 3 -vf \"crop=100:100:0:0,scale=64:64\"", &in, &error));
  EXPECT_TRUE(in.noVideo);
  EXPECT_EQ(in.startUs, 12500000);
  EXPECT_EQ(in.durationUs, 3000000);
  EXPECT_EQ(in.videoFilters, "crop=100:100:0:0,scale=64:64");
  // The same set is used again on purpose. The -t 3 of the first text must be gone, so the length
  // is back at -1, and 00:01:02.5 is 62.5 s.
  ASSERT_TRUE(ParseInputOptions(" -ss 00:01:02.5", &in, &error));
  EXPECT_EQ(in.startUs, 62500000);
  EXPECT_EQ(in.durationUs, -1);
}

TEST(OptionParser, BitRateSuffixes) {
  struct Case {
    const char* text;
    // k is 1000 and Ki is 1024, while a trailing B means bytes and multiplies by 8: 1kB is 1000 *
    // 8 = 8000 bits.
    int64_t bits;
  } const cases[] = {{"128k", 128000}, {"12.2k", 12200}, {"2M", 2000000}, {"1Ki", 1024},
                     {"64000", 64000}, {"1kB", 8000}};
  for (const Case& c : cases) {
    int64_t bits = 0;
    ASSERT_TRUE(ParseBitRate(c.text, &bits)) << c.text;
    EXPECT_EQ(bits, c.bits) << c.text;
  }
}

TEST(TargetPresets, NormFromPrefixOrInputRateFilmAt23976AndExplicitOptionsWin) {
  OutputOptionSet o;
  std::string error;
  // The target has no norm prefix, so the input rate of 30000/1001 picks NTSC: 720x480 with a GOP
  // of 18. A 25 fps input would give the PAL size.
  ASSERT_TRUE(ParseOutputOptions(" -b:v 3000k -target dvd -ar 44100", &o, &error));
  ASSERT_TRUE(ApplyTargetPreset({30000, 1001}, &o, &error)) << error;
  EXPECT_EQ(o.format, "dvd");
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 480);
  EXPECT_EQ(av_cmp_q(*o.frameRate, AVRational{30000, 1001}), 0);
  EXPECT_EQ(o.gopSize, 18);
  EXPECT_EQ(o.videoBitRate, 3000000);  // explicit, though written before -target
  EXPECT_EQ(o.sampleRate, 44100);
  EXPECT_EQ(o.maxRate, 9000000);
  EXPECT_EQ(o.bufferSize, 1835008);
  EXPECT_EQ(o.packetSize, 2048);
  EXPECT_EQ(o.muxRate, 10080000);
  EXPECT_EQ(o.audioCodec, "ac3");

  // The film- targets are NTSC sizes at film's own rate, not at 29.97.
  struct Case {
    const char* target;
    AVRational input;
    // A prefix settles the norm whatever the input, even at an unknown rate of 0/1. Without one,
    // 25 and 50 fps lead to PAL and 24000/1001 to NTSC, while 15 fps or an unknown rate decides
    // nothing and fails, as does an unknown target name.
    bool ok;
    int width, height;
    AVRational rate;
  } const cases[] = {
      {"vcd", {25, 1}, true, 352, 288, {25, 1}},
      {"vcd", {24000, 1001}, true, 352, 240, {30000, 1001}},
      {"pal-svcd", {30000, 1001}, true, 480, 576, {25, 1}},
      {"ntsc-dvd", {0, 1}, true, 720, 480, {30000, 1001}},
      {"film-dvd", {25, 1}, true, 720, 480, {24000, 1001}},
      {"film-vcd", {0, 1}, true, 352, 240, {24000, 1001}},
      {"film-svcd", {30000, 1001}, true, 480, 480, {24000, 1001}},
      {"dvd", {50, 1}, true, 720, 576, {25, 1}},
      {"dvd", {15, 1}, false, 0, 0, {}},
      {"svcd", {0, 1}, false, 0, 0, {}},
      {"pal-cd", {25, 1}, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    OutputOptionSet t;
    t.target = c.target;
    EXPECT_EQ(ApplyTargetPreset(c.input, &t, &error), c.ok) << c.target;
    if (c.ok) {
      EXPECT_EQ(t.width, c.width) << c.target;
      EXPECT_EQ(t.height, c.height) << c.target;
      // The rate is optional and is dereferenced on the next line, so the test has to stop here if
      // it is missing.
      ASSERT_TRUE(t.frameRate) << c.target;
      EXPECT_EQ(av_cmp_q(*t.frameRate, c.rate), 0) << c.target << " at " << t.frameRate->num << "/"
                                                   << t.frameRate->den;
    }
  }
}

TEST(EncoderSetup, QscaleMapsMonotonicallyOntoTheRateFactor) {
  EXPECT_NEAR(QscaleToCrf(0.01), 18, 1e-9);
  EXPECT_NEAR(QscaleToCrf(4), 23, 1e-9);
  EXPECT_NEAR(QscaleToCrf(100), 30, 1e-9);
  // Zero is a valid input too, and its result may not lie above that of any larger qscale.
  double last = QscaleToCrf(0);
  // Growing by a factor of 1.3 covers tiny and huge values in a few dozen steps. The result may
  // stay level but never fall, and it stays within 51, the top of the usual x264 scale.
  for (double q = 0.005; q < 1000; q *= 1.3) {
    double crf = QscaleToCrf(q);
    EXPECT_GE(crf, last) << q;
    EXPECT_LE(crf, 51);
    last = crf;
  }
}

TEST(EncoderSetup, RatesSnapToWhatTheEncoderTakes) {
  const AVCodec* mpeg2 = avcodec_find_encoder_by_name("mpeg2video");
  const AVCodec* mpeg4 = avcodec_find_encoder_by_name("mpeg4");
  ASSERT_NE(mpeg2, nullptr);
  // MPEG-2 has a fixed list of frame rates, so 23.97 goes to 24000/1001, its nearest entry. MPEG-4
  // has no such list and keeps 2397/100 as it is.
  EXPECT_EQ(av_cmp_q(SnapFrameRate(mpeg2, {2397, 100}), AVRational{24000, 1001}), 0);
  EXPECT_EQ(av_cmp_q(SnapFrameRate(mpeg2, {2997, 100}), AVRational{30000, 1001}), 0);
  EXPECT_EQ(av_cmp_q(SnapFrameRate(mpeg4, {2397, 100}), AVRational{2397, 100}), 0);
  // 47000 Hz is not an MP3 rate; 48000 is 1000 away and 44100 is 2900 away, so the nearer one is
  // chosen. A rate the encoder supports, like 44100 for AC-3, is left alone.
  EXPECT_EQ(ChooseSampleRate(avcodec_find_encoder_by_name("libmp3lame"), 47000), 48000);
  EXPECT_EQ(ChooseSampleRate(avcodec_find_encoder_by_name("ac3"), 44100), 44100);
}

}  // namespace
}  // namespace tess::media
