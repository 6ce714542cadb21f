// The decoder against the fixture files and against the ffmpeg tools' own
// reading of them: stream facts, description lines, seek accuracy and the
// pixels of converted pictures.
#include "media/decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/media/fixture_paths.h"

#include <unistd.h>

namespace {

using namespace tess::media;
using namespace tess::test;
using tess::Bitmap;

// Presentation times (µs, on the timeline starting at 0) of every picture of
// the first video stream, as ffprobe decodes them.
std::vector<int64_t> ReferenceFrameTimes(const std::string& file) {
  // Runs TFFDecoder over the fixture files and compares what it reports with fixed tables and with
  // the output of ffprobe and ffmpeg. The helpers supply reference times and reference pictures,
  // and measure how far a converted bitmap strays from them. In the tests the order is OpenFile,
  // an optional SeekTo, DecodeNextFrame, and then FrameTime or FrameToBitmap for the picture just
  // decoded. Many tests reuse one decoder for several files, so they also check that a new open
  // leaves nothing behind from the previous one. The later tests cover failed opens, damaged files
  // and two decoders working in parallel.
  std::string q = ShellQuote(MediaFixture(file));
  double start = 0;
  std::string s = RunCapture("ffprobe -v error -show_entries format=start_time -of csv=p=0 " + q);
  // ffprobe prints "N/A" when the container states no start time; the start then stays 0.
  if (!s.empty() && s[0] != 'N') start = std::stod(s);
  std::string out = RunCapture(
      "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time -of csv=p=0 " + q);
  std::vector<int64_t> times;
  std::stringstream ss(out);
  std::string line;
  while (std::getline(ss, line)) {
    // Keeps only lines that begin with a number, since a frame without a usable timestamp is
    // printed as "N/A" and std::stod would throw on it.
    if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-')) continue;
    // Moves the container's clock to a timeline that starts at 0: a picture at 1.04 s in a file
    // starting at 0.5 s becomes 540000. Rounding matters because the difference of two doubles can
    // fall just below the whole microsecond.
    times.push_back(std::llround((std::stod(line) - start) * 1e6));
  }
  return times;
}

// Picture number `index` of the first video stream as the ffmpeg tool
// converts it to packed BGR.
std::string ReferencePicture(const std::string& file, int index) {
  // The backslash before the comma reaches ffmpeg through the shell's double quotes and keeps the
  // filter parser from taking the comma as the start of another filter. If ffmpeg fails, the
  // result is empty, which Compare reports as a size mismatch.
  return RunCapture("ffmpeg -v error -nostdin -i " + ShellQuote(MediaFixture(file)) +
                    " -map 0:v:0 -vf \"select=eq(n\\," + std::to_string(index) +
                    ")\" -frames:v 1 -f rawvideo -pix_fmt bgr24 - 2>/dev/null");
}

// Byte differences over the three colour channels. A `max` of 1000 lies outside the possible 0 to
// 255 and means that the sizes did not match.
struct PixelDiff {
  int max = 0;
  double mean = 0;
};

// Compares a bitmap (24 or 32 bits, padded rows) with packed BGR rows.
PixelDiff Compare(const Bitmap& bmp, const std::string& bgr) {
  PixelDiff d;
  const int w = bmp.Width(), h = bmp.Height(), bpp = bmp.BytesPerPixel();
  // Checked before any pixel is read, since the loops below index the reference by the bitmap's
  // size. A 640 x 480 picture needs exactly 921600 bytes.
  if (bgr.size() != static_cast<size_t>(w) * h * 3) {
    d.max = 1000;
    return d;
  }
  int64_t sum = 0;
  for (int y = 0; y < h; ++y) {
    // The bitmap's row comes from Row() because its rows may be padded, while the reference rows
    // follow each other directly at w * 3 bytes.
    const uint8_t* row = bmp.Row(y);
    const uint8_t* ref = reinterpret_cast<const uint8_t*>(bgr.data()) + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Stepping by bpp on one side and by 3 on the other lets one 24-bit reference serve both
        // depths; the fourth byte of a 32-bit pixel is not compared.
        int diff = std::abs(row[x * bpp + c] - ref[x * 3 + c]);
        d.max = std::max(d.max, diff);
        sum += diff;
      }
    }
  }
  d.mean = static_cast<double>(sum) / (static_cast<double>(w) * h * 3);
  return d;
}

// Every picture time our decoder gives from the start to the end.
std::vector<int64_t> DecodeAllTimes(TFFDecoder& dec) {
  // Begins wherever the decoder stands, so the caller opens the file first, and leaves the decoder
  // at the end of the stream.
  std::vector<int64_t> times;
  while (dec.DecodeNextFrame(-1)) times.push_back(dec.FrameTime());
  return times;
}

// Expected values for one fixture. Where a kind of stream is absent, its fields hold the defaults
// that a failed query leaves in the record: an empty codec name, size 0, rate 0/1 and aspect -1
// for video, and -1 for the sample rate and channels.
struct FactsCase {
  const char* file;
  int videoStreams;
  const char* videoCodec;
  int width, height;
  int rateNum, rateDen;
  double aspect;        // display aspect, -1 for none
  int audioStreams;
  int sampleRate, channels;
  int64_t durationUs;   // expected within 50 ms
};

// The aspect is that of the displayed picture, not of the pixel counts: 720 x 576 is 1.25 by
// pixels but shown at 16:9. Still pictures last 40000 µs, one frame at 25 per second, and cover
// art does not count as a video stream.
const FactsCase kFacts[] = {
    {fixture::kH264Mp4, 1, "h264", 640, 480, 25, 1, 4.0 / 3, 1, 48000, 2, 2000000},
    {fixture::kMpeg2Mpg, 1, "mpeg2video", 720, 576, 25, 1, 16.0 / 9, 1, 48000, 6, 2000000},
    {fixture::kOddMkv, 1, "h264", 641, 481, 25, 1, 641.0 / 481, 1, 48000, 1, 2000000},
    {fixture::kPortraitMp4, 1, "h264", 480, 640, 25, 1, 0.75, 1, 48000, 1, 2000000},
    {fixture::kDottedAvi, 1, "mpeg4", 320, 240, 25, 1, 4.0 / 3, 1, 44100, 2, 2000000},
    {fixture::kSubtitleMkv, 1, "h264", 320, 240, 25, 1, 4.0 / 3, 1, 48000, 1, 2000000},
    {fixture::kMp3, 0, "", 0, 0, 0, 1, -1, 1, 44100, 2, 2000000},
    {fixture::kWav, 0, "", 0, 0, 0, 1, -1, 1, 44100, 2, 2000000},
    {fixture::kJpeg, 1, "mjpeg", 640, 480, 25, 1, 4.0 / 3, 0, -1, -1, 40000},
    {fixture::kPng, 1, "png", 320, 240, 25, 1, 4.0 / 3, 0, -1, -1, 40000},
    {fixture::kBmp, 1, "bmp", 160, 120, 25, 1, 4.0 / 3, 0, -1, -1, 40000},
    {fixture::kCoverArtMp3, 0, "", 0, 0, 0, 1, -1, 1, 44100, 2, 2000000},
};

TEST(Decoder, ReportsTheFactsOfEachFixture) {
  TFFDecoder dec;
  for (const auto& c : kFacts) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(dec.OpenFile(MediaFixture(c.file))) << dec.LastErrorText();
    EXPECT_EQ(dec.VideoStreamCount(), c.videoStreams);
    EXPECT_EQ(dec.AudioStreamCount(), c.audioStreams);

    TFileStreamInfo file;
    ASSERT_TRUE(dec.QueryFileInfo(file));
    // The margin leaves room for containers that state slightly more than 2 s, such as 2.040 s for
    // the AVI file.
    EXPECT_NEAR(file.Duration, c.durationUs, 50000);
    EXPECT_EQ(file.FileSize, static_cast<int64_t>(std::filesystem::file_size(MediaFixture(c.file))));

    TVideoStreamInfo v;
    // The fields are checked even when the query returns false, because a failed query must still
    // fill the record with its defaults.
    EXPECT_EQ(dec.QueryVideoStream(0, v), c.videoStreams > 0);
    EXPECT_EQ(v.CodecName, c.videoCodec);
    EXPECT_EQ(v.Width, c.width);
    EXPECT_EQ(v.Height, c.height);
    if (c.videoStreams > 0 && std::string(c.videoCodec) != "png" && std::string(c.videoCodec) != "bmp") {
      // A lone PNG or BMP has no rate of its own; every other input states 25.
      EXPECT_EQ(v.FrameRateNum, c.rateNum);
      EXPECT_EQ(v.FrameRateDen, c.rateDen);
    }
    EXPECT_NEAR(v.DisplayAspectRatio, c.aspect, 1e-3);
    if (c.videoStreams > 0) {
      EXPECT_NEAR(v.Duration, c.durationUs, 60000);
    }

    TAudioStreamInfo a;
    EXPECT_EQ(dec.QueryAudioStream(0, a), c.audioStreams > 0);
    EXPECT_EQ(a.SampleRate, c.sampleRate);
    EXPECT_EQ(a.Channels, c.channels);

    // Picture size as decoded.
    EXPECT_EQ(dec.DecodeNextFrame(-1), c.videoStreams > 0);
    // Without a video stream the decode fails and the frame size stays 0 x 0, which is what the
    // table holds for the sound files.
    EXPECT_EQ(dec.FrameWidth(), c.width);
    EXPECT_EQ(dec.FrameHeight(), c.height);
    // With no pictures to give, the first failed decode already counts as the end.
    if (c.videoStreams == 0) {
      EXPECT_TRUE(dec.EndOfStream());
    }
  }
}

TEST(Decoder, StreamBitRatesAreThoseTheContainerStates) {
  TFFDecoder dec;
  TAudioStreamInfo a;
  ASSERT_TRUE(dec.OpenFile(MediaFixture(fixture::kWav)));
  ASSERT_TRUE(dec.QueryAudioStream(0, a));
  // Uncompressed sound: 44100 samples * 2 channels * 16 bits = 1411200 bits per second.
  EXPECT_EQ(a.BitRate, 44100 * 2 * 16);
  ASSERT_TRUE(dec.OpenFile(MediaFixture(fixture::kMp3)));
  ASSERT_TRUE(dec.QueryAudioStream(0, a));
  EXPECT_EQ(a.BitRate, 128000);
  EXPECT_EQ(a.CodecName, "mp3");

  // Matroska stores no per-stream rate: unknown, not 0.
  TVideoStreamInfo v;
  ASSERT_TRUE(dec.OpenFile(MediaFixture(fixture::kOddMkv)));
  ASSERT_TRUE(dec.QueryVideoStream(0, v));
  EXPECT_EQ(v.BitRate, -1);
  ASSERT_TRUE(dec.OpenFile(MediaFixture(fixture::kH264Mp4)));
  ASSERT_TRUE(dec.QueryVideoStream(0, v));
  // Only a lower bound, as the exact rate depends on how the encoder compressed the pictures.
  EXPECT_GT(v.BitRate, 100000);
}

TEST(Decoder, SizeAndDurationTextsTakeThePartsForms) {
  // A unit changes only above its limit, not on it: 1024 is still bytes and 1025 is the first KB
  // value, shown as 1.00 because 1025 / 1024 rounds to that. Likewise 1048576 is 1024.00 KB and
  // one byte more is 1.00 MB.
  struct {
    int64_t bytes;
    const char* text;
  } sizes[] = {
      {0, "0 Byte"},          {1024, "1024 Byte"},        {1025, "1.00 KB"},
      {1536, "1.50 KB"},      {1048576, "1024.00 KB"},    {1048577, "1.00 MB"},
      {5767168, "5.50 MB"},   {1073741824, "1024.00 MB"}, {1073741825, "1.00 GB"},
      {10737418240LL, "10.00 GB"},
  };
  for (const auto& s : sizes) EXPECT_EQ(FileSizeText(s.bytes), s.text) << s.bytes;

  // Times round to the nearest millisecond before they are split, so 1999600 µs becomes 2000 ms
  // and carries into the seconds. Hours are not wrapped and grow to three digits at 100, and a
  // negative duration gives "N/A".
  struct {
    int64_t us;
    const char* text;
  } durations[] = {
      {0, "00:00:00.000"},          {40000, "00:00:00.040"},        {1999600, "00:00:02.000"},
      {3723456789, "01:02:03.457"}, {360000000000, "100:00:00.000"}, {-1, "N/A"},
  };
  for (const auto& d : durations) EXPECT_EQ(DurationText(d.us), d.text) << d.us;
}

TEST(Decoder, DescriptionHoldsTheTwoLinesTheLoaderCuts) {
  struct {
    const char* file;
    const char* duration;  // the 12 characters after "Duration: "
  } cases[] = {
      {fixture::kH264Mp4, "00:00:02.000"}, {fixture::kMpeg2Mpg, "00:00:02.016"},
      {fixture::kJpeg, "00:00:00.040"},    {fixture::kPng, "00:00:00.040"},
      {fixture::kBmp, "00:00:00.040"},
      {fixture::kWav, "00:00:02.000"},     {fixture::kDottedAvi, "00:00:02.040"},
  };
  TFFDecoder dec;
  // Before the first open there is nothing to describe, and the text is empty.
  EXPECT_EQ(dec.FileInfoText(), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(dec.OpenFile(MediaFixture(c.file)));
    // Start and overall rate as ffprobe states them for the container.
    std::string probe = RunCapture("ffprobe -v error -show_entries format=start_time,bit_rate -of csv=p=0 " +
                                   ShellQuote(MediaFixture(c.file)));
    // ffprobe prints both values on one line, start first, separated by a comma. The newline stays
    // attached to the rate and is stripped below.
    auto comma = probe.find(',');
    ASSERT_NE(comma, std::string::npos) << probe;
    std::string start = probe.substr(0, comma), rate = probe.substr(comma + 1);
    while (!rate.empty() && std::isspace(static_cast<unsigned char>(rate.back()))) rate.pop_back();
    // A container without a start time is described with an explicit zero in six decimals, the
    // same form ffprobe uses for known times.
    if (start == "N/A") start = "0.000000";
    // The rate is cut to whole thousands, not rounded: 128999 gives "128 kb/s". An unknown rate
    // stays "N/A" without a unit.
    rate = rate == "N/A" ? rate : std::to_string(std::stoll(rate) / 1000) + " kb/s";
    auto size = static_cast<int64_t>(std::filesystem::file_size(MediaFixture(c.file)));

    // The whole text is compared, so the labels, the separators and the "\r\n" after both lines
    // are fixed by this test.
    EXPECT_EQ(dec.FileInfoText(), "File Size: " + FileSizeText(size) + "\r\nDuration: " + c.duration +
                                      ", start: " + start + ", bitrate: " + rate + "\r\n");
  }
}

TEST(Decoder, MpegProgramStreamTimelineStartsAtZeroAndNamesItsStart) {
  TFFDecoder dec;
  ASSERT_TRUE(dec.OpenFile(MediaFixture(fixture::kMpeg2Mpg)));
  // The description keeps the container's own start time, although picture times are counted from
  // 0.
  EXPECT_NE(dec.FileInfoText().find(", start: 0.5"), std::string::npos) << dec.FileInfoText();
  ASSERT_TRUE(dec.DecodeNextFrame(-1));
  EXPECT_GE(dec.FrameTime(), 0);
  // Within the first frame time of 40 ms, rather than exactly 0, since the sound may start a
  // little before the first picture.
  EXPECT_LT(dec.FrameTime(), 40000);
}

// The targets run on one decoder without reopening, so each seek starts from where the previous
// one left it.
struct SeekCase {
  const char* file;
  std::vector<int64_t> targets;  // µs, in the order they are sought
};

// Seeks land between keyframes, on exact picture times, before the first and
// after the last picture, and go backwards.
const SeekCase kSeeks[] = {
    {fixture::kH264Mp4, {100000, 520000, 1000000, 1300000, 1960000, 200000, 0, 2500000}},
    {fixture::kMpeg2Mpg, {100000, 730000, 1450000, 300000, 0}},
    {fixture::kOddMkv, {100000, 990000, 1500000, 10000}},
    {fixture::kDottedAvi, {100000, 1234567, 480000}},
};

TEST(Decoder, SeekYieldsTheFirstPictureAtOrAfterTheTarget) {
  for (const auto& c : kSeeks) {
    SCOPED_TRACE(c.file);
    std::vector<int64_t> ref = ReferenceFrameTimes(c.file);
    ASSERT_GT(ref.size(), 10u);

    TFFDecoder dec;
    ASSERT_TRUE(dec.OpenFile(MediaFixture(c.file)));
    // Our own times are first matched one by one with ffprobe's, within 2 µs of rounding. After
    // that they serve as the exact values the seeks must reproduce.
    std::vector<int64_t> ours = DecodeAllTimes(dec);
    EXPECT_TRUE(dec.EndOfStream());
    ASSERT_EQ(ours.size(), ref.size());
    for (size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(ours[i], ref[i], 2) << "picture " << i;

    for (int64_t target : c.targets) {
      SCOPED_TRACE("target " + std::to_string(target));
      ASSERT_TRUE(dec.SeekTo(0, target));
      EXPECT_FALSE(dec.EndOfStream());
      // The first time not below the target. With pictures every 40000 µs from 0, a target of
      // 100000 gives 120000, picture number 3; a target that equals a picture's time gives that
      // picture.
      auto it = std::lower_bound(ours.begin(), ours.end(), target);
      // A target after the last picture, such as 2500000 in a 2 s file, is no error for SeekTo;
      // only the decode that follows reports the end.
      if (it == ours.end()) {
        EXPECT_FALSE(dec.DecodeNextFrame(-1));
        EXPECT_TRUE(dec.EndOfStream());
        continue;
      }
      ASSERT_TRUE(dec.DecodeNextFrame(-1));
      EXPECT_EQ(dec.FrameTime(), *it);
      Bitmap bmp;
      ASSERT_TRUE(dec.FrameToBitmap(bmp));
      // The position in `ours` doubles as ffmpeg's picture number, which holds because both lists
      // have the same length and order. Comparing pixels shows that the decoder delivers the right
      // picture and not just the right time.
      PixelDiff d = Compare(bmp, ReferencePicture(c.file, static_cast<int>(it - ours.begin())));
      EXPECT_LE(d.max, 2);
      // The pictures that follow go on in order.
      ASSERT_TRUE(dec.DecodeNextFrame(-1) || it + 1 == ours.end());
      // The last picture has no successor to compare.
      if (it + 1 != ours.end()) {
        EXPECT_EQ(dec.FrameTime(), *(it + 1));
      }
    }
  }
}

TEST(Decoder, FrameToBitmapMatchesTheReferenceConversion) {
  const char* files[] = {fixture::kH264Mp4, fixture::kMpeg2Mpg,  fixture::kOddMkv,
                         fixture::kPortraitMp4, fixture::kJpeg, fixture::kPng,
                         fixture::kDottedAvi, fixture::kUniformMkv, fixture::kBmp};
  TFFDecoder dec;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    // One 24-bit reference is enough for both depths.
    std::string ref = ReferencePicture(file, 0);
    for (int bits : {24, 32}) {
      SCOPED_TRACE(bits);
      // Reopened for the second depth to get the first picture again; the depth is set before the
      // picture is decoded and converted.
      ASSERT_TRUE(dec.OpenFile(MediaFixture(file)));
      dec.BitmapBits = bits;
      ASSERT_TRUE(dec.DecodeNextFrame(-1));
      Bitmap bmp(3, 3, 24);  // resized by the conversion
      ASSERT_TRUE(dec.FrameToBitmap(bmp));
      EXPECT_EQ(bmp.BitsPerPixel(), bits);
      EXPECT_EQ(bmp.Width(), dec.FrameWidth());
      EXPECT_EQ(bmp.Height(), dec.FrameHeight());
      // Rows are padded to multiples of 4 bytes. The 641 pixel wide fixture shows it at 24 bits:
      // 1923 bytes of pixels need at least 1924.
      EXPECT_EQ(bmp.Stride() % 4, 0);
      PixelDiff d = Compare(bmp, ref);
      EXPECT_LE(d.max, 2);
      // A single byte may be off by 2, but the low mean rules out a constant shift of even 1 over
      // the whole picture.
      EXPECT_LT(d.mean, 0.05);
      if (bits == 32) {
        // Compare skips the fourth byte, so it is checked here: it must be 255 in every pixel.
        bool opaque = true;
        for (int y = 0; y < bmp.Height() && opaque; ++y)
          for (int x = 0; x < bmp.Width() && opaque; ++x) opaque = bmp.Row(y)[x * 4 + 3] == 255;
        EXPECT_TRUE(opaque);
      }
    }
  }
}

TEST(Decoder, UniformClipConvertsToItsOwnGrey) {
  TFFDecoder dec;
  ASSERT_TRUE(dec.OpenFile(MediaFixture(fixture::kUniformMkv)));
  ASSERT_TRUE(dec.DecodeNextFrame(-1));
  Bitmap bmp;
  ASSERT_TRUE(dec.FrameToBitmap(bmp));
  // Samples the first pixel of the top, middle and bottom rows.
  for (int y : {0, bmp.Height() / 2, bmp.Height() - 1})
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(bmp.Row(y)[c], 0x80, 2);
}

TEST(Decoder, FailuresNameTheFileAndLeaveDefaults) {
  TFFDecoder dec;
  // Something is open before the failures begin, so that they have a file to close.
  ASSERT_TRUE(dec.OpenFile(MediaFixture(fixture::kH264Mp4)));

  // A failed open closes what was open before.
  std::string cut = MediaFixture(fixture::kCutMp4);
  EXPECT_FALSE(dec.OpenFile(cut));
  EXPECT_NE(dec.LastErrorText().find(cut), std::string::npos) << dec.LastErrorText();
  EXPECT_NE(dec.LastErrorText().find("moov atom not found"), std::string::npos) << dec.LastErrorText();

  std::string missing = MediaFixture("no such file.mp4");
  EXPECT_FALSE(dec.OpenFile(missing));
  EXPECT_NE(dec.LastErrorText().find(missing), std::string::npos);
  EXPECT_NE(dec.LastErrorText().find("No such file"), std::string::npos) << dec.LastErrorText();

  // The file itself is good; naming an unknown format must fail instead of falling back to
  // detection.
  EXPECT_FALSE(dec.OpenFile(MediaFixture(fixture::kH264Mp4), "no_such_format"));
  EXPECT_FALSE(dec.OpenFile("opendvd:/nowhere|Title=1,FromChapter=1,ToChapter=1,AudioID=128,"
                            "SubtitleID=0,AudioChannels=2,Deinterlace=0"));
  EXPECT_NE(dec.LastErrorText().find("DVD support is not available"), std::string::npos);

  // Nothing open: every call fails softly and the records keep their defaults.
  EXPECT_EQ(dec.VideoStreamCount(), 0);
  EXPECT_FALSE(dec.DecodeNextFrame(-1));
  EXPECT_FALSE(dec.SeekTo(0, 100000));
  Bitmap bmp;
  EXPECT_FALSE(dec.FrameToBitmap(bmp));
  EXPECT_EQ(dec.FileInfoText(), "");
  TVideoStreamInfo v;
  // Set to a wrong value first, so that -1 afterwards shows the failed query reset the field.
  v.BitRate = 5;
  EXPECT_FALSE(dec.QueryVideoStream(0, v));
  EXPECT_EQ(v.BitRate, -1);
  EXPECT_EQ(v.FrameRateNum, 0);
  EXPECT_EQ(v.FrameRateDen, 1);
  EXPECT_EQ(v.DisplayAspectRatio, -1.0f);
  TAudioStreamInfo a;
  EXPECT_FALSE(dec.QueryAudioStream(0, a));
  EXPECT_EQ(a.SampleRate, -1);
  EXPECT_EQ(a.Channels, -1);
  EXPECT_EQ(a.BitRate, -1);
  TFileStreamInfo f;
  EXPECT_FALSE(dec.QueryFileInfo(f));
  EXPECT_EQ(f.Duration, -1);

  // Usable again afterwards.
  ASSERT_TRUE(dec.OpenFile(MediaFixture(fixture::kPortraitMp4)));
  EXPECT_TRUE(dec.DecodeNextFrame(-1));
  EXPECT_EQ(dec.FrameWidth(), 480);
}

// A copy of a fixture in the test's own folder, changed by `damage`.
std::string DamagedCopy(const char* file, const std::string& name,
                        const std::function<void(std::string&)>& damage) {
  // The process id keeps test programs running at the same time out of each other's folder.
  std::string dir = testing::TempDir() + "tess_damaged_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  // The string holds raw bytes, zeros included, since RunCapture appends by length. `damage` may
  // change both the content and the size.
  std::string bytes = RunCapture("cat " + ShellQuote(MediaFixture(file)));
  damage(bytes);
  std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

TEST(Decoder, DamagedInputsEndCleanly) {
  // Zeroed blocks inside the streams: the good pictures around them still come,
  // and the end is reached rather than a hang or a crash.
  struct {
    const char* file;
    const char* name;
  } cases[] = {{fixture::kMpeg2Mpg, "holes.mpg"}, {fixture::kH264Mp4, "holes.mp4"},
               {fixture::kDottedAvi, "holes.avi"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = DamagedCopy(c.file, c.name, [](std::string& b) {
      // Each hole is 8000 bytes long, clamped to the end of the file. In a file of 90000 bytes
      // they would start at 30000, 45000 and 67500.
      for (size_t at : {b.size() / 3, b.size() / 2, b.size() * 3 / 4})
        std::fill(b.begin() + at, b.begin() + std::min(b.size(), at + 8000), '\0');
    });
    TFFDecoder dec;
    ASSERT_TRUE(dec.OpenFile(path)) << dec.LastErrorText();
    int pictures = 0;
    Bitmap bmp;
    // The limit is about ten times the pictures in 2 s at 25 per second, so a decoder that never
    // ends leaves the loop and is caught by the checks below.
    for (int i = 0; i < 500 && dec.DecodeNextFrame(-1); ++i) {
      ++pictures;
      EXPECT_TRUE(dec.FrameToBitmap(bmp));
    }
    EXPECT_TRUE(dec.EndOfStream());
    EXPECT_GT(pictures, 10);
    // Seeking must still work after the end was reached through damaged data.
    EXPECT_TRUE(dec.SeekTo(0, 1500000));
  }

  // Cut in half: what is there decodes, then the end.
  std::string half = DamagedCopy(fixture::kMpeg2Mpg, "half.mpg", [](std::string& b) { b.resize(b.size() / 2); });
  TFFDecoder dec;
  ASSERT_TRUE(dec.OpenFile(half));
  std::vector<int64_t> times = DecodeAllTimes(dec);
  EXPECT_TRUE(dec.EndOfStream());
  EXPECT_GT(times.size(), 10u);
  // The whole file has about 50 pictures and its first half roughly 25; the wide bounds allow for
  // uneven compression.
  EXPECT_LT(times.size(), 40u);

  // Not media at all.
  std::string junk = DamagedCopy(fixture::kWav, "junk.mp4", [](std::string& b) {
    // A fixed formula instead of random bytes, so every run sees the same junk.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 7919) >> 3);
  });
  EXPECT_FALSE(dec.OpenFile(junk));
  EXPECT_NE(dec.LastErrorText().find(junk), std::string::npos);
  // All the copies of this test share one folder, so removing the parent of the last one removes
  // them all.
  std::filesystem::remove_all(std::filesystem::path(junk).parent_path());
}

TEST(Decoder, TwoDecodersOnTwoThreadsAtOnce) {
  struct Run {
    std::string file;
    std::vector<int64_t> times;
    std::vector<uint64_t> sums;
  };
  auto decodeAll = [](Run& r) {
    TFFDecoder dec;
    // A failed open just leaves the vectors empty, and the count check in the main thread then
    // reports it.
    if (!dec.OpenFile(MediaFixture(r.file))) return;
    Bitmap bmp;
    while (dec.DecodeNextFrame(-1) && dec.FrameToBitmap(bmp)) {
      r.times.push_back(dec.FrameTime());
      uint64_t sum = 0;
      // The sum depends on the order of the bytes, so swapped pixels change it too. It wraps
      // around in 64 bits, which is well defined for unsigned values.
      for (size_t i = 0; i < bmp.SizeBytes(); ++i) sum = sum * 31 + bmp.Data()[i];
      r.sums.push_back(sum);
    }
    // Back to the start and once more through the first pictures.
    dec.SeekTo(0, 0);
    for (int i = 0; i < 5 && dec.DecodeNextFrame(-1); ++i) r.times.push_back(dec.FrameTime());
  };
  Run alone[2] = {{fixture::kH264Mp4, {}, {}}, {fixture::kMpeg2Mpg, {}, {}}};
  // The runs without competition come first and give the results that the parallel ones must
  // repeat exactly.
  for (auto& r : alone) decodeAll(r);
  Run together[2] = {alone[0], alone[1]};
  // The copies were made only for the file names; results left in them would be counted twice.
  for (auto& r : together) r.times.clear(), r.sums.clear();
  std::thread t0([&] { decodeAll(together[0]); });
  std::thread t1([&] { decodeAll(together[1]); });
  // Both threads must be finished before their results are read.
  t0.join();
  t1.join();
  for (int i = 0; i < 2; ++i) {
    // The 50 pictures of 2 s at 25 per second plus the 5 decoded again after the rewind.
    EXPECT_EQ(alone[i].times.size(), 55u);
    EXPECT_EQ(together[i].times, alone[i].times);
    EXPECT_EQ(together[i].sums, alone[i].sums);
  }
}

}  // namespace
