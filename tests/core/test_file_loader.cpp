/*
 * Checks the loader from its text helpers up to a whole load. The first tests feed literal tables
 * to the cutting, naming and thumbnail helpers. The later ones run LoadFileItems on media fixtures
 * and compare what it leaves in an ItemListState, which carries the list, the current item and the
 * DVD mode from one call to the next. Item numbers and expected counts therefore depend on the
 * order of paths and calls.
 */
#include "core/file_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/media/fixture_paths.h"

namespace tess {
namespace {

using test::MediaFixture;
namespace fx = test::fixture;

// Each row runs through all three cutters, so a text lacking one value also shows what the others
// return. A missing or damaged duration gives "00:00:00", a missing size or rate an empty text.
// The size comes back in capitals, and the rate keeps the blank before "kb/s".
TEST(FileLoaderCuts, DescriptionTexts) {
  struct Case {
    const char* description;
    const char* size;
    const char* duration;
    const char* rate;
  };
  // In the last row "File Size: " takes 11 of the 51 characters, so 40 digits remain and the X's
  // fall away.
  const Case cases[] = {
      {"File Size: 1.50 Mb\r\nDuration: 00:01:02.345, start: 0.000000, bitrate: 1234 kb/s\r\n",
       "1.50 MB", "00:01:02", "1234 "},
      {"File Size: 17 Byte\r\nDuration: N/A, bitrate: N/A\r\n", "17 BYTE", "00:00:00", ""},
      // Cut-off or damaged texts stay inside the text and give no garbage.
      {"File Size:", "", "00:00:00", ""},
      {"Duration: 00:0", "", "00:00:00", ""},
      {"", "", "00:00:00", ""},
      {"Duration: 1x:00:00.000, bitrate: 9", "", "00:00:00", ""},
      // A line end missing within 51 characters cuts the value there.
      {"File Size: 0123456789012345678901234567890123456789XXXXXXXXXX", "0123456789012345678901234567890123456789", "00:00:00", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutFileSizeText(c.description), c.size) << c.description;
    EXPECT_EQ(CutDurationText(c.description), c.duration) << c.description;
    EXPECT_EQ(CutOverallBitrateText(c.description), c.rate) << c.description;
  }
}

// The stream's own rate counts only inside a range; outside it the description's number times 1000
// is taken, so 5,000,000 with "900 kb/s" gives 900,000.
TEST(FileLoaderCuts, SourceVideoBitrateRules) {
  struct Case {
    const char* overall;  // the description's bit-rate text
    int64_t stream;
    int64_t expected;
  };
  const Case cases[] = {
      {"900 kb/s", 1000, 900000},            // 1000 is not inside the stream range
      {"900 kb/s", 5000000, 900000},
      {"900 kb/s", 1234567, 1234000},        // cut down to whole kbit/s
      {"9000 kb/s", 8000000, 9000000},       // no upper limit
      {"N/A", 1234567, 1234000},
      {"N/A", -1, 0},                        // no rate anywhere
      {"garbage kb/s", 8000000, 0},          // no number counts 0
  };
  for (const Case& c : cases) {
    const std::string d = std::string("File Size: 1 KB\r\nDuration: 00:00:01.000, start: 0.0, bitrate: ") +
                          c.overall + "\r\n";
    EXPECT_EQ(SourceVideoBitrate(d, c.stream), c.expected) << c.overall << " / " << c.stream;
  }
}

// Dots in the folder part do not count, so "/a.b/noext" has no format. The dot before the
// extension becomes an underscore too, which keeps clip.avi and clip.mp4 apart as base names.
TEST(FileLoaderCuts, NamesAndFormats) {
  EXPECT_EQ(FileItemBaseName("/a.b/my.video.file.avi", 3), "my_video_file_avi_Output_3");
  EXPECT_EQ(FileSourceFormat("/a.b/my.video.file.avi"), "AVI");
  EXPECT_EQ(FileSourceFormat("/a.b/noext"), "");
  EXPECT_EQ(FileItemBaseName("/x/noext", 1), "noext_Output_1");
}

// The tighter side sets the scale: 720 x 576 is limited by height, 720 x 38 / 576 = 47.5, so 48
// wide. For 480 x 640 the width is 28.5 and becomes 29, so halves go up here, not to the even
// number.
TEST(FileLoaderThumbnail, ShrinksKeepingStoredProportionsOnBlack) {
  struct Case { int w, h, dw, dh; };
  const Case cases[] = {{720, 576, 48, 38}, {640, 480, 50, 38}, {480, 640, 29, 38}, {20, 10, 20, 10}};
  for (const Case& c : cases) {
    Bitmap src(c.w, c.h, 32);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        uint8_t* p = src.Row(y) + x * 4;
        // Three different values, so that swapped colour bytes would show in the checks below.
        p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;
      }
    const Bitmap t = MakeThumbnail(src);
    ASSERT_EQ(t.Width(), 50);
    ASSERT_EQ(t.Height(), 38);
    ASSERT_EQ(t.BitsPerPixel(), 24);
    // The picture's box: coloured inside, black outside, never enlarged.
    int minX = 50, maxX = -1, minY = 38, maxY = -1;
    // An all-black result would leave minX at 50 and maxX at -1, a width of -50 that no row
    // expects.
    for (int y = 0; y < 38; ++y)
      for (int x = 0; x < 50; ++x) {
        const uint8_t* p = t.Row(y) + x * 3;
        if (p[0] || p[1] || p[2]) {
          EXPECT_EQ(p[0], 200);
          EXPECT_EQ(p[2], 50);
          minX = std::min(minX, x), maxX = std::max(maxX, x);
          minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
      }
    EXPECT_EQ(maxX - minX + 1, c.dw) << c.w << "x" << c.h;
    EXPECT_EQ(maxY - minY + 1, c.dh) << c.w << "x" << c.h;
    // Integer division puts an odd spare column on the right: a width of 29 leaves 10 black
    // columns on the left and 11 on the right.
    EXPECT_EQ(minX, (50 - c.dw) / 2);
    EXPECT_EQ(minY, (38 - c.dh) / 2);
  }
  EXPECT_TRUE(MakeThumbnail(Bitmap()).Empty());
}

// A probe that counts opens and closes around the real decoder.
class CountingProbe : public DecoderProbe {
 public:
  // Counts before the real call, so an open that fails is counted as well.
  bool OpenFile(const std::string& path) override {
    ++opens;
    return DecoderProbe::OpenFile(path);
  }
  void CloseFile() override {
    ++closes;
    DecoderProbe::CloseFile();
  }
  int opens = 0, closes = 0;
};

// The -1 values ask for the source's own size and audio rate; the fixed ones must turn up
// unchanged in the loaded item.
TFormat TestProfile() {
  TFormat p;
  p.Name = "MP4 Video";
  p.Format = ".mp4";
  p.Width = -1;
  p.Height = -1;
  p.VideoBitrate = 1000000;
  p.FrameRate = 25;
  p.SampleRate = 44100;
  p.AudioBitrate = -1;
  p.Channels = 2;
  p.AudioEncoder = "aac";
  p.VideoEncoder = "h264";
  return p;
}

std::string SizeTextOf(const std::string& path) {
  std::string s = media::FileSizeText(static_cast<int64_t>(std::filesystem::file_size(path)));
  // toupper is undefined for negative values, hence the step through unsigned char. Capitals are
  // needed because the loader's size text has them.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Steps three bytes per pixel, so the bitmap must be 24-bit and x and y must lie inside it.
bool AnyNonBlack(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.Row(y) + x * 3;
  return p[0] || p[1] || p[2];
}

TEST(FileLoader, LoadsFixturesWithThePartsFields) {
  TCatalogue cat;
  // The wanted profile is the second one, so a loader that took the first entry would fail the
  // profile checks.
  cat.Profiles = {TFormat{}, TestProfile()};
  cat.CurrentProfile = 1;
  ItemListState state;
  CountingProbe probe;
  const std::vector<std::string> paths = {
      MediaFixture(fx::kH264Mp4), MediaFixture(fx::kMpeg2Mpg), MediaFixture(fx::kJpeg),
      MediaFixture(fx::kH264Mp4),  // a duplicate: never opened
      MediaFixture(fx::kDottedAvi), MediaFixture(fx::kPng), MediaFixture(fx::kCutMp4),
      MediaFixture(fx::kMp3), MediaFixture(fx::kCoverArtMp3), MediaFixture("missing.mp4")};
  int pumps = 0;
  // Ten paths give nine opens, as the duplicate is dropped before the probe sees it. Both
  // pictures, the cut file and the missing one yield no item, which leaves five.
  EXPECT_EQ(LoadFileItems(state, cat, paths, probe, [&] { ++pumps; }), 5);
  EXPECT_EQ(probe.opens, 9);
  // Holds for rejected files too: a path that gives no item must still close the probe.
  EXPECT_EQ(probe.closes, probe.opens);
  EXPECT_GE(pumps, static_cast<int>(paths.size()));
  ASSERT_EQ(state.ItemList.size(), 5u);
  EXPECT_EQ(state.CurrentItem, 0);
  EXPECT_EQ(state.PreviewUrl, paths[0]);

  const TDVDItem& mp4 = *state.ItemList[0];
  EXPECT_EQ(mp4.InputName, paths[0]);
  EXPECT_TRUE(mp4.Checked);
  EXPECT_NEAR(mp4.Duration, 2000000, 100000);
  EXPECT_EQ(state.CurrentDuration, mp4.Duration);
  EXPECT_EQ(mp4.DurationText, "00:00:02");
  EXPECT_EQ(mp4.SourceSizeText, SizeTextOf(paths[0]));
  EXPECT_EQ(mp4.ProfileName, "MP4 Video");
  EXPECT_EQ(mp4.Format, ".mp4");
  EXPECT_EQ(mp4.VideoBitrate, 1000000);
  EXPECT_EQ(mp4.SourceWidth, 640);
  EXPECT_EQ(mp4.SourceHeight, 480);
  EXPECT_EQ(mp4.TitleInfo.Width, 640);
  EXPECT_EQ(mp4.TitleInfo.Height, 480);
  EXPECT_EQ(mp4.TitleInfo.AspectCode, 999);
  EXPECT_EQ(mp4.Volume, -1);
  EXPECT_EQ(mp4.Percent, 0);
  EXPECT_EQ(mp4.SourceVideoCodec, "h264");
  // The rate is in whole kbit/s, whichever source it was taken from.
  EXPECT_EQ(mp4.SourceVideoBitrate % 1000, 0);
  EXPECT_GT(mp4.SourceVideoBitrate, 0);
  EXPECT_DOUBLE_EQ(mp4.SourceFrameRate, 25.0);
  EXPECT_EQ(mp4.SourceSampleRate, 48000);
  EXPECT_EQ(mp4.SourceChannels, 2);
  EXPECT_GT(mp4.SourceAudioBitrate, 0);
  // Only the first digits of 640 / 480 are compared, so the number of decimals stays open.
  EXPECT_EQ(mp4.SourceAspect.substr(0, 6), "1.3333");
  EXPECT_EQ(mp4.OutputSizeText, FormatSizeText(EstimateOutputSize(mp4, false)));
  EXPECT_EQ(mp4.StatusText, "Ready");
  EXPECT_EQ(mp4.BaseName, "h264_aac_640x480_mp4_Output_1");
  EXPECT_EQ(mp4.OutputName, mp4.BaseName);
  EXPECT_EQ(mp4.SourceFormat, "MP4");
  EXPECT_EQ(mp4.EndTime, mp4.Duration);
  EXPECT_EQ(mp4.StartTime, 0);
  EXPECT_EQ(mp4.SubtitleIndex, 0);
  ASSERT_EQ(mp4.Thumbnail.Width(), 50);
  ASSERT_EQ(mp4.Thumbnail.Height(), 38);
  EXPECT_EQ(mp4.Thumbnail.BitsPerPixel(), 24);

  const TDVDItem& mpg = *state.ItemList[1];
  EXPECT_EQ(mpg.SourceWidth, 720);
  EXPECT_EQ(mpg.SourceHeight, 576);
  EXPECT_EQ(mpg.SourceVideoCodec, "mpeg2video");
  // The display shape, 16:9, although the stored 720 x 576 pixels alone would give 1.25. The
  // thumbnail below follows the stored shape instead.
  EXPECT_EQ(mpg.SourceAspect.substr(0, 6), "1.7777");
  EXPECT_EQ(mpg.SourceChannels, 6);
  EXPECT_EQ(mpg.SourceFormat, "MPG");
  EXPECT_EQ(mpg.BaseName, "mpeg2_ac3_51_720x576_mpg_Output_2");
  // 720 x 576 stored: 48 x 38 centred, a black column each side.
  EXPECT_FALSE(AnyNonBlack(mpg.Thumbnail, 0, 19));
  EXPECT_FALSE(AnyNonBlack(mpg.Thumbnail, 49, 19));
  EXPECT_TRUE(AnyNonBlack(mpg.Thumbnail, 25, 19));

  // The fifth path is the third item: skipped paths use up no number in the base name.
  const TDVDItem& avi = *state.ItemList[2];
  EXPECT_EQ(avi.BaseName, "my_video_file_avi_Output_3");
  EXPECT_EQ(avi.SourceFormat, "AVI");
  EXPECT_EQ(avi.SourceVideoCodec, "mpeg4");

  // Sound alone: an item without a picture; cover art is no picture.
  for (size_t i : {3u, 4u}) {
    const TDVDItem& mp3 = *state.ItemList[i];
    SCOPED_TRACE(mp3.InputName);
    EXPECT_EQ(mp3.SourceFormat, "MP3");
    EXPECT_TRUE(mp3.Thumbnail.Empty());
    EXPECT_EQ(mp3.SourceWidth, 0);
    EXPECT_EQ(mp3.SourceHeight, 0);
    EXPECT_EQ(mp3.SourceVideoBitrate, 0);
    EXPECT_EQ(mp3.SourceFrameRate, 0);
    EXPECT_EQ(mp3.SourceAspect, "");
    EXPECT_EQ(mp3.SourceSampleRate, 44100);
    EXPECT_EQ(mp3.SourceChannels, 2);
    EXPECT_EQ(mp3.DurationText, "00:00:02");
  }
  EXPECT_EQ(state.ItemList[3]->BaseName, "tone_880_mp3_Output_4");
}

TEST(FileLoader, AppendsToFilesReplacesDvdTitlesAndComparesPathsExactly) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tess_loader_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string lower = (dir / "clip.mp4").string(), upper = (dir / "CLIP.mp4").string();
  // create_symlink fails on an existing name, so leftovers in the folder go first.
  fs::remove(lower), fs::remove(upper);
  // Both links lead to the same fixture, so only the path text can tell the two items apart.
  fs::create_symlink(MediaFixture(fx::kH264Mp4), lower);
  fs::create_symlink(MediaFixture(fx::kH264Mp4), upper);

  TCatalogue cat;
  cat.Profiles = {TestProfile()};
  DecoderProbe probe;
  ItemListState state;
  ASSERT_EQ(LoadFileItems(state, cat, {lower}, probe), 1);
  // Disturbs the state on purpose, to show that the next load selects and checks item 0 again.
  state.ItemList[0]->Checked = false;
  state.CurrentItem = -1;
  // Another letter case is another file; the same path again is skipped.
  EXPECT_EQ(LoadFileItems(state, cat, {lower, upper}, probe), 1);
  ASSERT_EQ(state.ItemList.size(), 2u);
  EXPECT_EQ(state.ItemList[1]->InputName, upper);
  EXPECT_EQ(state.ItemList[1]->BaseName, "CLIP_mp4_Output_2");
  EXPECT_EQ(state.CurrentItem, 0);
  EXPECT_TRUE(state.ItemList[0]->Checked);  // item 0 is checked again

  // DVD titles leave the list; with nothing loadable it stays empty.
  state.DvdMode = true;
  // The titles are cleared and DVD mode ends even though the picture adds nothing.
  EXPECT_EQ(LoadFileItems(state, cat, {MediaFixture(fx::kJpeg)}, probe), 0);
  EXPECT_TRUE(state.ItemList.empty());
  EXPECT_FALSE(state.DvdMode);
  EXPECT_EQ(state.CurrentItem, -1);
  state.DvdMode = true;
  state.ItemList.push_back(std::make_unique<TDVDItem>());
  // The duplicate check and the numbering start from the cleared list, hence Output_1.
  EXPECT_EQ(LoadFileItems(state, cat, {lower}, probe), 1);
  ASSERT_EQ(state.ItemList.size(), 1u);
  EXPECT_EQ(state.ItemList[0]->BaseName, "clip_mp4_Output_1");
  // Removes the links themselves, not the fixtures they lead to.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tess
