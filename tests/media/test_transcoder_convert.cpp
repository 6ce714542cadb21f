// Conversions of the fixture clips through the transcoder, one option text of
// each kind, every output probed for what the options asked.
#include <filesystem>

#include "tests/media/test_transcoder_util.h"

namespace tess::test {
namespace {

// Rows of the table fill this by position, so a new field belongs at the end; anywhere else it
// shifts the values of the rows below. An empty codec name demands that the stream is absent,
// which is stricter than the empty or zero values that skip a check.
struct Expect {
  // ffprobe gives one list of names for a family of containers, such as "mov,mp4,m4a,3gp,3g2,mj2",
  // so "mp4" and "3gp" both match the same list.
  std::string format;          // substring of ffprobe's format_name
  std::string vcodec;          // empty: no picture stream
  // Compared whenever vcodec is set, so a row with a picture has to give both; zero does not skip
  // them.
  int width = 0, height = 0;
  std::string aspect;          // display aspect, empty: not checked
  // Zero skips the rate check and the picture duration check, and the format duration then gets a
  // fixed slack instead of one picture's length.
  double fps = 0;
  std::string acodec;          // empty: no sound stream
  // Zero leaves either value unchecked, for rows where the options do not settle it.
  int channels = 0, sampleRate = 0;
  double duration = 0;         // 0: not checked
  std::string tag;             // codec tag of the picture stream
  std::string scodec;          // subtitle stream, empty: none
};

struct Case {
  // Becomes the last part of the test's name, so it must be unique in the table and hold just
  // letters, digits and underscores.
  const char* name;
  const char* input;           // fixture name, or "ntsc" for a clip made here
  // Kept apart from the output's options because their place matters: SeekAndDuration skips 0.5 s
  // here, and its output's "-t 1" still expects a full second.
  const char* inputOptions;
  const char* output;          // file name in the scratch folder
  const char* options;
  Expect expect;
};

// A tiny 29.97 fps clip: the NTSC targets take their norm from it.
std::string NtscClip(const ScratchDir& dir) {
  // The rate is the exact fraction 30000/1001, about 29.97. Picture and tone both last 1 s, which
  // is why TargetDvdNormFromInput expects 1.0 s without giving a -t.
  return MakeClip(dir / "ntsc.mp4",
                  "-f lavfi -i testsrc2=size=320x240:rate=30000/1001:duration=1 -f lavfi -i "
                  "sine=frequency=500:sample_rate=48000:duration=1 -c:v libx264 -preset ultrafast "
                  "-pix_fmt yuv420p -c:a aac -shortest");
}

// Holds no state of its own; the scratch folder is made in the test body, once for each row.
class ConvertTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConvertTest, OutputHasWhatTheOptionsAsk) {
  const Case& c = GetParam();
  ScratchDir dir;
  // The input is turned into a string first, since comparing two char pointers would compare
  // addresses and not text.
  std::string input = std::string(c.input) == "ntsc" ? NtscClip(dir) : MediaFixture(c.input);
  std::string output = dir / c.output;

  media::TTerminateInfo end = ConvertOne(input, c.inputOptions, output, c.options);
  // A conversion that did not finish ends the test here with its own error text, before the probe
  // can add misleading mismatches.
  ASSERT_TRUE(end.Finished) << end.ErrorText;
  // Checked as well as Finished because the two are separate flags: a stopped task, for one,
  // reports neither.
  ASSERT_FALSE(end.Failed);

  Probed p = ProbeOutput(output);
  ASSERT_TRUE(p.ok);
  const Expect& e = c.expect;
  EXPECT_NE(p.format.find(e.format), std::string::npos) << p.format;
  const ProbedStream* v = p.first("video");
  if (e.vcodec.empty()) {
    // This is how the rows with -vn prove that the picture was really dropped, even where a video
    // codec was named too.
    EXPECT_EQ(v, nullptr);
  } else {
    // An assertion and not an expectation, because the checks below dereference v.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ((*v)["codec_name"], e.vcodec);
    EXPECT_EQ(v->num("width"), e.width);
    EXPECT_EQ(v->num("height"), e.height);
    if (!e.aspect.empty()) { EXPECT_EQ((*v)["display_aspect_ratio"], e.aspect); }
    // Rate turns ffprobe's fraction into a number. A slack of 0.01 still tells 29.97 from 30 and
    // 23.976 from 24, which lie about 0.03 and 0.024 apart.
    if (e.fps > 0) { EXPECT_NEAR(Rate((*v)["r_frame_rate"]), e.fps, 0.01); }
    if (!e.tag.empty()) { EXPECT_EQ((*v)["codec_tag_string"], e.tag); }
  }
  const ProbedStream* a = p.first("audio");
  if (e.acodec.empty()) {
    EXPECT_EQ(a, nullptr);
  } else {
    ASSERT_NE(a, nullptr);
    EXPECT_EQ((*a)["codec_name"], e.acodec);
    if (e.channels) { EXPECT_EQ(a->num("channels"), e.channels); }
    if (e.sampleRate) { EXPECT_EQ(a->num("sample_rate"), e.sampleRate); }
  }
  const ProbedStream* sub = p.first("subtitle");
  if (e.scodec.empty()) {
    // An unexpected subtitle stream fails the row. The mp4 row asks for a copy and still expects
    // none, and the -sn row expects none from an input whose subtitles can be copied.
    EXPECT_EQ(sub, nullptr);
  } else {
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ((*sub)["codec_name"], e.scodec);
  }
  if (e.duration > 0) {
    // The end may fall one picture early or late. At 25 fps that is 0.04 s, so a 1 s target passes
    // from 0.93 to 1.07; rows without a rate get 0.08 s in all.
    double frame = e.fps > 0 ? 1.0 / e.fps : 0.05;
    EXPECT_NEAR(p.duration, e.duration, frame + 0.03) << "format duration";
    // A stream that yields no positive duration is left to the format check above. Otherwise the
    // limit is tighter, 0.041 s at 25 fps, so the picture cannot be more than about one frame off.
    if (v && e.fps > 0 && v->num("duration") > 0) {
      EXPECT_NEAR(v->num("duration"), e.duration, frame + 0.001) << "picture duration";
    }
  }
}

// Rows leave the trailing checks they do not need at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const Case kCases[] = {
    {"Mp4ProfileOptions", fixture::kH264Mp4, " -ss 0", "out.mp4",
     " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a aac -astrict experimental -c:v libx264 "
     "-aspect 4:3 -t 1 -vf \"scale=320:240\"",
     {"mp4", "h264", 320, 240, "4:3", 25, "aac", 2, 44100, 1.0}},
    {"TargetPalDvd", fixture::kMpeg2Mpg, " -ss 0", "out_pal_dvd.mpg", " -target pal-dvd -t 1",
     {"mpeg", "mpeg2video", 720, 576, "16:9", 25, "ac3", 0, 48000, 1.0}},
    {"TargetDvdNormFromInput", "ntsc", "", "out_auto_dvd.mpg", " -target dvd",
     {"mpeg", "mpeg2video", 720, 480, "", 29.97, "ac3", 0, 48000, 1.0}},
    {"TargetNtscVcd", fixture::kH264Mp4, "", "out_ntsc_vcd.mpg", " -target ntsc-vcd -t 1",
     {"mpeg", "mpeg1video", 352, 240, "", 29.97, "mp2", 2, 44100, 1.0}},
    {"TargetSvcdPalFromInput", fixture::kH264Mp4, "", "out_svcd.mpg", " -target svcd -t 1",
     {"mpeg", "mpeg2video", 480, 576, "", 25, "mp2", 0, 44100, 1.0}},
    {"TargetWithExplicitCodecWins", fixture::kH264Mp4, "", "out_vcd.mpg",
     " -target pal-vcd -c:a libmp3lame -t 1",
     {"mpeg", "mpeg1video", 352, 288, "", 25, "mp3", 2, 44100, 1.0}},
    {"QscaleMpeg4Avi", fixture::kH264Mp4, "", "out.avi",
     " -qscale 4 -c:v mpeg4 -tag:v DIVX -vstrict unofficial -t 1",
     {"avi", "mpeg4", 640, 480, "4:3", 25, "mp3", 2, 0, 1.0, "DIVX"}},
    {"QscaleLibx264", fixture::kH264Mp4, "", "out_q.mp4", " -qscale 0.01  -c:v libx264 -t 1",
     {"mp4", "h264", 640, 480, "4:3", 25, "aac", 2, 0, 1.0}},
    {"AspectWithCropPadScale", fixture::kH264Mp4, "", "out_chain.mkv",
     " -aspect 16:9 -t 1 -vf \"crop=600:400:20:40,pad=600:500:0:50:black,scale=300:250\"",
     {"matroska", "h264", 300, 250, "16:9", 25, "vorbis", 2, 0, 1.0}},
    {"SeekAndDuration", fixture::kH264Mp4, " -ss 0.5", "out_ss.mp4", " -t 1 -r 15000/1001",
     {"mp4", "h264", 640, 480, "", 14.985, "aac", 2, 0, 1.0}},
    {"RateSnapsForMpeg2", fixture::kH264Mp4, "", "out_snap.mpg", " -c:v mpeg2video -r 23.97 -t 1",
     {"mpeg", "mpeg2video", 640, 480, "", 23.976, "mp2", 2, 0, 1.0}},
    {"OddSizeRoundsDownForMpeg4", fixture::kOddMkv, "", "out_odd.avi", " -c:v mpeg4 -t 1",
     {"avi", "mpeg4", 640, 480, "", 25, "mp3", 0, 0, 1.0}},
    {"AudioOnlyMp3", fixture::kH264Mp4, "", "out.mp3", " -vn  -b:a 96k -ac 1 -ar 22050",
     {"mp3", "", 0, 0, "", 0, "mp3", 1, 22050, 2.0}},
    {"AudioInputWma", fixture::kWav, " -vn -ss 0", "out.wma", " -vn -c:a wmav2 -b:a 64k -ar 0 -t 0",
     {"asf", "", 0, 0, "", 0, "wmav2", 2, 44100, 2.0}},
    {"ThreeGpDefaultsWithoutAmr", fixture::kH264Mp4, "", "out.3gp",
     " -b:a 128k -b:a 12.2k -ac 1 -ar 8000 -vf \"scale=176:144\" -t 1",
     {"3gp", "h263", 176, 144, "", 25, "aac", 1, 8000, 1.0}},
    {"VideoCodecWithVnIgnored", fixture::kH264Mp4, "", "out_vn.m4a", " -c:v libx264 -vn -t 1",
     {"mp4", "", 0, 0, "", 0, "aac", 2, 0, 1.0}},
    {"ThreadsAndVolume", fixture::kDottedAvi, "", "out_vol.mp4", " -vol 512 -threads 2 -t 1",
     {"mp4", "h264", 320, 240, "", 25, "aac", 2, 44100, 1.0}},
    {"FiveOneDownmixedToStereo", fixture::kMpeg2Mpg, "", "out_ac.mp4", " -ac 2 -c:a aac -t 1",
     {"mp4", "h264", 720, 576, "16:9", 25, "aac", 2, 48000, 1.0}},
    {"SubtitleCopyIntoMkv", fixture::kSubtitleMkv, "", "out_sub.mkv", " -c:s copy -t 1.5",
     {"matroska", "h264", 320, 240, "", 25, "vorbis", 0, 0, 1.5, "", "subrip"}},
    {"SubtitleCopyIntoMp4IsLeftOut", fixture::kSubtitleMkv, "", "out_sub.mp4", " -c:s copy -t 1",
     {"mp4", "h264", 320, 240, "", 25, "aac", 0, 0, 1.0}},
    {"NoSubtitlesWithSn", fixture::kSubtitleMkv, "", "out_sn.mkv", " -sn -t 1",
     {"matroska", "h264", 320, 240, "", 25, "vorbis", 0, 0, 1.0}},
};

// Readable names in failure messages instead of the bytes of the case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << ": " << c.options; }

// Each row becomes a test of its own ending in the row's name, so a single conversion can be
// picked with a filter such as *TargetPalDvd.
INSTANTIATE_TEST_SUITE_P(Transcoder, ConvertTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tess::test

namespace tess::test {
namespace {

// Adds up the packets of the picture stream, which leaves container overhead and sound out of the
// comparison. ffprobe prints one size per line, and empty output gives 0.
int64_t VideoBytes(const std::string& path) {
  std::string sizes = RunCapture("ffprobe -v error -select_streams v -show_entries packet=size -of csv=p=0 " +
                                 ShellQuote(path));
  std::istringstream in(sizes);
  int64_t total = 0;
  std::string line;
  while (std::getline(in, line)) total += std::atoll(line.c_str());
  return total;
}

// The quality choice must reach the encoder: a fixed quantiser gives what the
// ffmpeg tool gives for it, and the H.264 profiles' choices land on their
// rate factors (the encoder writes its settings into the stream).
TEST(TranscoderQuality, QscaleReachesTheEncoder) {
  ScratchDir dir;
  std::string input = MediaFixture(fixture::kH264Mp4);
  // Two values far apart, so an encoder that ignored the option and used one fixed quality could
  // not match both.
  for (const char* q : {"2", "8"}) {
    // The same text goes to the transcoder and to the ffmpeg tool, so the quantiser, codec and
    // length agree on both sides.
    std::string options = std::string(" -qscale ") + q + " -c:v mpeg4 -t 1";
    std::string ours = dir / (std::string("ours") + q + ".avi");
    ASSERT_TRUE(ConvertOne(input, "", ours, options).Finished);
    std::string theirs = MakeClip(dir / (std::string("ffmpeg") + q + ".avi"),
                                  "-i " + ShellQuote(input) + options);
    // The cast keeps the fraction; integer division would turn 0.98 into 0. With 100000 bytes from
    // ffmpeg, 97000 to 103000 pass.
    double ratio = static_cast<double>(VideoBytes(ours)) / VideoBytes(theirs);
    EXPECT_NEAR(ratio, 1.0, 0.03) << "-qscale " << q;
  }
  // One value for each of three steps: 0.01 expects 18, 4 expects 23 and 100 expects 30.
  for (auto [q, crf] : {std::pair{"0.01", "crf=18.0"}, {"4", "crf=23.0"}, {"100", "crf=30.0"}}) {
    std::string out = dir / (std::string("x") + q + ".mp4");
    // A few pictures are enough, because the rate factor is read from the settings text and not
    // judged by size.
    ASSERT_TRUE(ConvertOne(input, "", out, std::string(" -t 0.3 -c:v libx264 -qscale ") + q).Finished);
    // -a makes grep search the binary file as text, -o prints just the match, and head keeps the
    // first. The output ends in a newline, which the comparison below includes.
    std::string found = RunCapture("grep -a -o 'crf=[0-9.]*' " + ShellQuote(out) + " | head -1");
    EXPECT_EQ(found, std::string(crf) + "\n") << "-qscale " << q;
  }
}

}  // namespace
}  // namespace tess::test
