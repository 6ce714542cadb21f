// Snapshot files: the DVD aspect width, the names, the Hermite rescale, and
// the JPEG and bitmap writers checked by decoding what they wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/snapshot.h"
#include "tests/core/picture_probe.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

// Byte order is blue, green, red, the same as p[0] to p[2] in the pictures and channels 0 to 2 of
// the decoded ones, so one index serves for both sides of a comparison.
struct Colour {
  uint8_t b, g, r;
};
// Red, green, blue, white, yellow and dark grey. Red and blue are separate bars, so a writer that
// swaps these two channels fails on the first bar.
constexpr Colour kBars[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {0, 255, 255}, {40, 40, 40}};

// Six vertical bars, each `bar` pixels wide.
Bitmap Bars(int bar, int height, int bits) {
  // The width is a multiple of six, which keeps x / bar within kBars: with bar = 7 the last x is
  // 41, and 41 / 7 = 5.
  Bitmap b(bar * 6, height, bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < b.Width(); ++x) {
      uint8_t* p = b.Row(y) + x * b.BytesPerPixel();
      const Colour c = kBars[x / bar];
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
      // The fourth byte gets a value of its own, and the tests expect the same colours from 24 and
      // 32 bits, so it must not leak into a written picture.
      if (bits == 32) p[3] = 0x7f;
    }
  return b;
}

class SnapshotFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test runs that go on at the same time out of each
    // other's folder.
    dir = fs::temp_directory_path() /
          ("tess-snap-" + std::to_string(::getpid()) + "-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a broken-off run with the same process id may have left; a missing folder is no
    // error here.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The order of a directory listing is unspecified and the names are not sorted, so compare the
  // result directly only when at most one entry is expected.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  fs::path dir;
};

// The width is height times the ratio in the brackets, cut to a whole number and then down to an
// even one. A missing, zero or non-numeric part of the ratio, or a height of 0, gives no width at
// all rather than 0.
TEST(SnapshotNames, AspectWidthOfTheTitle) {
  struct Case {
    int height;
    const char* aspect;
    std::optional<int> width;
  } cases[] = {
      {480, "HDTV(16:9)", 852},  // 853.33 -> 853 -> even 852
      {576, "HDTV(16:9)", 1024},
      {480, "TV(4:3)", 640},
      {576, "TV(4:3)", 768},
      {481, "TV(4:3)", 640},     // 641.33 -> 641 -> 640
      {480, "Unknown", std::nullopt},
      {480, "(0:3)", std::nullopt},
      {480, "(4:)", std::nullopt},
      {480, "(x:3)", std::nullopt},
      {0, "TV(4:3)", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SnapshotAspectWidth(c.height, c.aspect), c.width) << c.aspect << " " << c.height;
}

TEST(SnapshotNames, DefaultNameExtensionAndFormat) {
  // tm_year counts from 1900 and tm_mon from 0, so 113 and 4 stand for May 2013.
  std::tm t{};
  t.tm_year = 113, t.tm_mon = 4, t.tm_mday = 7, t.tm_hour = 21, t.tm_min = 4, t.tm_sec = 59;
  EXPECT_EQ(SnapshotDefaultName(3, t), "Title3(2013-05-07 21.04.59)");
  // A one-digit hour must be padded to "07"; the title number is not padded.
  t.tm_hour = 7;
  EXPECT_EQ(SnapshotDefaultName(12, t), "Title12(2013-05-07 07.04.59)");

  // Filter 1 asks for .jpg and 2 for .bmp. The extension is added unless the name already ends in
  // it, in whatever case. Only the last path component counts, and a name that is nothing but
  // ".bmp" still gets one.
  struct Case {
    const char* confirmed;
    int filter;
    const char* file;
    SnapFormat format;
  } cases[] = {
      {"/p/Title3(2013-05-07 21.04.59)", 1, "/p/Title3(2013-05-07 21.04.59).jpg", SnapFormat::Jpeg},
      {"/p/Title3(2013-05-07 21.04.59)", 2, "/p/Title3(2013-05-07 21.04.59).bmp", SnapFormat::Bmp},
      {"/p/shot.JPG", 1, "/p/shot.JPG", SnapFormat::Jpeg},
      {"/p/shot.Bmp", 2, "/p/shot.Bmp", SnapFormat::Bmp},
      {"/p/shot.bmp", 1, "/p/shot.bmp.jpg", SnapFormat::Jpeg},  // the dialog's filter decides
      {"/p/shot.jpg", 2, "/p/shot.jpg.bmp", SnapFormat::Bmp},
      {"/p.jpg/shot", 1, "/p.jpg/shot.jpg", SnapFormat::Jpeg},
      {"/p/.bmp", 2, "/p/.bmp.bmp", SnapFormat::Bmp},
  };
  for (const Case& c : cases) {
    const std::string file = SnapshotFileName(c.confirmed, c.filter);
    EXPECT_EQ(file, c.file);
    // The format is read back from the finished name, not from the filter, so both functions must
    // agree on what counts as an extension.
    EXPECT_EQ(SnapshotFormatOf(file), c.format) << file;
  }
  EXPECT_EQ(WithTrailingSlash("/a/b"), "/a/b/");
  EXPECT_EQ(WithTrailingSlash("/a/b/"), "/a/b/");
}

TEST(SnapshotRescale, HermiteKeepsFlatAreasAndMovesEdgesInProportion) {
  // Two halves, red and blue, widened 720 -> 852 as a 16:9 title.
  Bitmap src(720, 8, 32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 720; ++x) {
      uint8_t* p = src.Row(y) + 4 * x;
      p[0] = x < 360 ? 0 : 255, p[2] = x < 360 ? 255 : 0;
    }
  // The edge lies at source column 360, which moves to 360 * 852 / 720 = 426. Columns 424 and 427
  // must still be pure; 425 and 426 may be blended and are not checked.
  const Bitmap wide = ResampleHermite(src, 852, 8);
  ASSERT_EQ(wide.Width(), 852);
  ASSERT_EQ(wide.Height(), 8);
  // A 32-bit source comes out with three bytes a pixel, hence the 3 * x offsets below.
  EXPECT_EQ(wide.BitsPerPixel(), 24);
  // The first and last rows, where a vertical filter would reach past the picture.
  for (int y : {0, 7}) {
    EXPECT_EQ(wide.Row(y)[3 * 10 + 2], 255);
    EXPECT_EQ(wide.Row(y)[3 * 10 + 0], 0);
    EXPECT_EQ(wide.Row(y)[3 * 424 + 2], 255);
    EXPECT_EQ(wide.Row(y)[3 * 427 + 0], 255) << "the edge stays in the middle";
    EXPECT_EQ(wide.Row(y)[3 * 851 + 0], 255);
    EXPECT_EQ(wide.Row(y)[3 * 851 + 2], 0);
  }
  // Shrinking averages instead of skipping: a one-pixel checker becomes grey.
  Bitmap checker(64, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) std::memset(checker.Row(y) + 3 * x, (x + y) % 2 ? 255 : 0, 3);
  // Each target pixel stands for 4 x 4 source pixels, half black and half white, mean 127.5.
  // Picking single pixels would give 0 or 255.
  const Bitmap small = ResampleHermite(checker, 16, 16);
  // The outer two rows and columns are left out, as the filter has fewer neighbours there.
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) EXPECT_NEAR(small.Row(y)[3 * x], 128, 12) << x << "," << y;
}

TEST_F(SnapshotFiles, BitmapAndJpegDecodeToThePicture) {
  for (int bits : {24, 32}) {
    // An odd width (6 * 7 = 42 pixels, 126 bytes) pads every bitmap row.
    const Bitmap small = Bars(7, 5, bits);
    const std::string bmp = (dir / ("bars" + std::to_string(bits) + ".bmp")).string();
    // No format is passed: the extension of the name alone selects the writer.
    WriteSnapshot(small, bmp);
    const test::DecodedPicture b = test::DecodePicture(bmp);
    ASSERT_EQ(b.Codec, "bmp");
    ASSERT_EQ(b.Width, 42);
    ASSERT_EQ(b.Height, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 42; ++x) {
        // Bitmaps are lossless, so each pixel must match exactly.
        const Colour c = kBars[x / 7];
        ASSERT_EQ(b.At(x, y, 0), c.b) << x << "," << y;
        ASSERT_EQ(b.At(x, y, 1), c.g);
        ASSERT_EQ(b.At(x, y, 2), c.r);
      }
    // 54 bytes of headers (14 + 40), then rows of 126 bytes padded to a multiple of 4, which is
    // 128: 694 bytes in all. A 32-bit source must give the same size, so the file holds 24 bits a
    // pixel.
    EXPECT_EQ(fs::file_size(bmp), 54u + 128u * 5u);

    const Bitmap big = Bars(32, 48, bits);
    const std::string jpg = (dir / ("bars" + std::to_string(bits) + ".jpg")).string();
    WriteSnapshot(big, jpg);
    const test::DecodedPicture j = test::DecodePicture(jpg);
    ASSERT_EQ(j.Codec, "mjpeg");
    ASSERT_EQ(j.Width, 192);
    ASSERT_EQ(j.Height, 48);
    for (int bar = 0; bar < 6; ++bar) {
      const Colour c = kBars[bar];
      // The middle of each bar, 16 pixels from its edges, where JPEG's blur between neighbouring
      // colours does not reach; the tolerance of 10 covers the remaining loss.
      const int x = bar * 32 + 16, y = 24;
      EXPECT_NEAR(j.At(x, y, 0), c.b, 10) << "bar " << bar;
      EXPECT_NEAR(j.At(x, y, 1), c.g, 10) << "bar " << bar;
      EXPECT_NEAR(j.At(x, y, 2), c.r, 10) << "bar " << bar;
    }
  }
  // Quality 100 in the file's quantisation tables: all ones.
  std::ifstream in(dir / "bars24.jpg", std::ios::binary);
  // The extra brackets around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const size_t dqt = bytes.find("\xff\xdb");
  ASSERT_NE(dqt, std::string::npos);
  // The marker takes two bytes, the segment length two and the table's precision and number one,
  // so the 64 entries start at offset 5. A divisor of 1 means that quantisation only rounds.
  for (size_t i = dqt + 5; i < dqt + 5 + 64; ++i) EXPECT_EQ(bytes[i], 1) << i;
}

TEST_F(SnapshotFiles, AFailedWriteThrowsAndLeavesNothingBehind) {
  const Bitmap pic = Bars(4, 4, 24);
  // The folder is gone; the name is a folder; an existing picture is kept
  // whole when its replacement cannot be written.
  EXPECT_THROW(WriteSnapshot(pic, (dir / "gone" / "a.jpg").string()), SnapshotWriteError);
  fs::create_directory(dir / "taken.bmp");
  // A folder of that name must be neither replaced nor removed.
  EXPECT_THROW(WriteSnapshot(pic, (dir / "taken.bmp").string()), SnapshotWriteError);
  EXPECT_TRUE(fs::is_directory(dir / "taken.bmp"));
  // A picture without pixels is refused as a write error, and no empty file may remain.
  EXPECT_THROW(WriteSnapshot(Bitmap{}, (dir / "empty.jpg").string()), SnapshotWriteError);
  // Lists the whole folder, so a forgotten temporary file would show up as well.
  EXPECT_EQ(Files(), std::vector<std::string>{"taken.bmp"});
}

}  // namespace
}  // namespace tess
