// The fixture files are what every media test stands on: probe each with
// ffprobe so that a broken fixture shows here and not as a puzzling failure
// elsewhere.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/media/fixture_paths.h"

namespace {

using namespace tess::test;
using Fields = std::map<std::string, std::string>;

// Everything one ffprobe run said about a file. The status stays -1 until the run writes it,
// streams keeps ffprobe's own order, and all values are the printed text, so numbers have to be
// compared as strings or converted first.
struct Probe {
  int status = -1;
  Fields format;
  std::vector<Fields> streams;
  // Copies the matching streams in file order, so index 0 is the first stream of that type. A
  // stream without a codec_type makes at() throw, which gtest reports as a failure.
  std::vector<Fields> OfType(const std::string& type) const {
    std::vector<Fields> out;
    for (const auto& s : streams)
      if (s.at("codec_type") == type) out.push_back(s);
    return out;
  }
};

// Turns one line of the compact output into a map. "stream|codec_type=video|width=640" gives two
// entries: the leading "stream" has no equals sign and is dropped.
Fields ParseFields(const std::string& line) {
  Fields f;
  std::stringstream ss(line);
  std::string item;
  while (std::getline(ss, item, '|')) {
    auto eq = item.find('=');
    // Splits at the first equals sign only, so a value may contain more of them. A repeated key
    // keeps its last value.
    if (eq != std::string::npos) f[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return f;
}

// Reports failure only through the status and through empty fields, so callers assert on these
// before they read values.
Probe FfProbe(const std::string& path) {
  Probe p;
  // The compact writer puts each section on one line that begins with the section's name, which is
  // what the loop below sorts by. Error messages are thrown away, so p.status is the only sign of
  // a failed run.
  std::string out = RunCapture(
      "ffprobe -v error -show_entries "
      "format=format_name,duration:stream=codec_type,codec_name,width,height,"
      "display_aspect_ratio,channels,sample_rate -of compact " +
          ShellQuote(path) + " 2>/dev/null",
      &p.status);
  std::stringstream ss(out);
  std::string line;
  while (std::getline(ss, line)) {
    // rfind with position 0 is a test for a prefix. Lines of other sections are skipped.
    if (line.rfind("stream|", 0) == 0) p.streams.push_back(ParseFields(line));
    else if (line.rfind("format|", 0) == 0) p.format = ParseFields(line);
  }
  return p;
}

// What ffprobe must report for one fixture. Where the codec of a kind is "", the test demands that
// there is no such stream and reads none of the numbers beside it.
struct FixtureCase {
  const char* file;
  const char* format;        // ffprobe's format name
  const char* video;         // codec, or "" for none
  int width, height;
  const char* aspect;        // display aspect ratio
  const char* audio;         // codec, or "" for none
  int sampleRate, channels;
  int subtitles;
  double duration;           // seconds, < 0 for none reported
};

// The aspect is that of the display, not of the pixels: 720x576 is 5:4 by count but shown as 16:9,
// and 641:481 has no common factor to reduce by. Cover art counts as a video stream, so that MP3
// has an mjpeg entry.
const FixtureCase kCases[] = {
    {fixture::kH264Mp4, "mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", "aac", 48000, 2, 0, 2.0},
    {fixture::kMpeg2Mpg, "mpeg", "mpeg2video", 720, 576, "16:9", "ac3", 48000, 6, 0, 2.0},
    {fixture::kOddMkv, "matroska,webm", "h264", 641, 481, "641:481", "aac", 48000, 1, 0, 2.0},
    {fixture::kPortraitMp4, "mov,mp4,m4a,3gp,3g2,mj2", "h264", 480, 640, "3:4", "aac", 48000, 1, 0, 2.0},
    {fixture::kMp3, "mp3", "", 0, 0, "", "mp3", 44100, 2, 0, 2.0},
    {fixture::kWav, "wav", "", 0, 0, "", "pcm_s16le", 44100, 2, 0, 2.0},
    {fixture::kJpeg, "image2", "mjpeg", 640, 480, "4:3", "", 0, 0, 0, 0.04},
    {fixture::kPng, "png_pipe", "png", 320, 240, "4:3", "", 0, 0, 0, -1},
    {fixture::kBmp, "bmp_pipe", "bmp", 160, 120, "N/A", "", 0, 0, 0, -1},
    {fixture::kCoverArtMp3, "mp3", "mjpeg", 640, 480, "4:3", "mp3", 44100, 2, 0, 2.0},
    {fixture::kSubtitleMkv, "matroska,webm", "h264", 320, 240, "4:3", "aac", 48000, 1, 2, 2.0},
    {fixture::kDottedAvi, "avi", "mpeg4", 320, 240, "4:3", "mp3", 44100, 2, 0, 2.0},
    {fixture::kUniformMkv, "matroska,webm", "ffv1", 320, 240, "4:3", "", 0, 0, 0, 1.0},
};

TEST(MediaFixtures, EachFileHasItsStreams) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    Probe p = FfProbe(MediaFixture(c.file));
    // A failed assertion leaves the whole test, so later rows are not looked at. The trace above
    // names the file at fault.
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.format["format_name"], c.format);
    if (c.duration >= 0) {
      // Sound comes in whole frames, 1024 samples or about 21 ms for AAC at 48000 Hz, so lengths
      // are rarely exact. For 2.0 s the tolerance accepts 1.94 to 2.06.
      EXPECT_NEAR(std::stod(p.format["duration"]), c.duration, 0.06);
    }

    auto video = p.OfType("video");
    if (*c.video) {
      // Must be an assertion, because the lines below index the first element.
      ASSERT_EQ(video.size(), 1u);
      EXPECT_EQ(video[0].at("codec_name"), c.video);
      EXPECT_EQ(video[0].at("width"), std::to_string(c.width));
      EXPECT_EQ(video[0].at("height"), std::to_string(c.height));
      EXPECT_EQ(video[0].at("display_aspect_ratio"), c.aspect);
    } else {
      EXPECT_TRUE(video.empty());
    }

    auto audio = p.OfType("audio");
    if (*c.audio) {
      ASSERT_EQ(audio.size(), 1u);
      EXPECT_EQ(audio[0].at("codec_name"), c.audio);
      EXPECT_EQ(audio[0].at("sample_rate"), std::to_string(c.sampleRate));
      EXPECT_EQ(audio[0].at("channels"), std::to_string(c.channels));
    } else {
      EXPECT_TRUE(audio.empty());
    }
    EXPECT_EQ(p.OfType("subtitle").size(), static_cast<size_t>(c.subtitles));
  }
}

// The order matters here: SubRip has to be the first subtitle stream and ASS the second.
TEST(MediaFixtures, SubtitleStreamsAreTextInBothForms) {
  auto subs = FfProbe(MediaFixture(fixture::kSubtitleMkv)).OfType("subtitle");
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0].at("codec_name"), "subrip");
  EXPECT_EQ(subs[1].at("codec_name"), "ass");
}

TEST(MediaFixtures, ShortVideoEndsBeforeItsSound) {
  std::string out = RunCapture("ffprobe -v error -show_entries stream=codec_type,duration:stream_tags=DURATION "
                               "-of csv=p=0 " + ShellQuote(MediaFixture(fixture::kShortVideoMkv)));
  // Each line is type, stream duration, DURATION tag. The stream itself reports no duration, so
  // the tag is what counts. The search stops after the first decimal and so accepts 0.5 up to just
  // below 0.6 s.
  EXPECT_NE(out.find("video,N/A,00:00:00.5"), std::string::npos) << out;
  EXPECT_NE(out.find("audio,N/A,00:00:02.0"), std::string::npos) << out;
}

TEST(MediaFixtures, CoverArtIsAnAttachedPicture) {
  std::string out = RunCapture("ffprobe -v error -select_streams v -show_entries stream_disposition=attached_pic "
                               "-of csv=p=0 " + ShellQuote(MediaFixture(fixture::kCoverArtMp3)));
  // One line is printed for each video stream, so the exact match also proves that the picture is
  // the only one.
  EXPECT_EQ(out, "1\n");
}

TEST(MediaFixtures, MpegProgramStreamStartsLate) {
  // The decoder's timeline tests rely on a container clock that does not start at 0.
  std::string out = RunCapture("ffprobe -v error -show_entries format=start_time -of csv=p=0 " +
                               ShellQuote(MediaFixture(fixture::kMpeg2Mpg)));
  EXPECT_GT(std::stod(out), 0.1);
}

TEST(MediaFixtures, CutMp4HasLostItsIndex) {
  Probe p = FfProbe(MediaFixture(fixture::kCutMp4));
  // An MP4 describes its streams in its index, so without it ffprobe must fail and list no stream
  // at all.
  EXPECT_NE(p.status, 0);
  EXPECT_TRUE(p.streams.empty());
}

}  // namespace
