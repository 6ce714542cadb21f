// The DVD library's title descriptions, checked against what the fixture
// discs were authored with.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dvd_fixture.h"
#include "dvd_lib.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Allocations made between the two calls are not reported as leaks. The switch is a per-thread
// counter, so a disable needs its matching enable on the same thread.
#define TESS_LSAN_DISABLE() __lsan_disable()
#define TESS_LSAN_ENABLE() __lsan_enable()
#else
// Without AddressSanitizer both macros expand to nothing, so the test that uses them needs no
// condition of its own.
#define TESS_LSAN_DISABLE()
#define TESS_LSAN_ENABLE()
#endif

namespace {

namespace fs = std::filesystem;
using tess::dvdtest::Lib;
using tess::dvdfx::Path;

struct Audio {
  int id;
  int channels;
  std::string description;
};
struct Subtitle {
  int id;
  std::string description;
};
struct Title {
  bool readable;
  // The length is kept as a frame count and turned into seconds as frames / fps only when
  // compared, so the tables hold no rounded durations.
  int frames;  // of the frame rate below
  double fps;
  int width, height, aspect;
  std::vector<Audio> audio;
  std::vector<Subtitle> subtitles;
  int chapters;
};

// The exact ratio matters: 210 frames last 210 * 1001 / 30000 = 7.007 s, not the 7 s that a rate
// of 30 would give.
constexpr double kNtsc = 30000.0 / 1001.0;

const Title kNtscTitle1{true, 210, kNtsc, 720, 480, 0,
                        {{0x80, 2, "English"}, {0x81, 6, "French"}}, {{0x20, "English"}}, 3};
const Title kNtscTitle2{true, 45, kNtsc, 352, 240, 0, {{0x1c0, 2, "German"}}, {}, 1};
const Title kNtscTitle3{true, 36, kNtsc, 352, 240, 0, {{0x1c0, 2, "German"}}, {}, 1};
const Title kNtscTitle4{true, 30, kNtsc, 720, 480, 1, {{0x80, 2, "???"}}, {}, 1};
// Only readable is looked at for such a title; the test calls ExpectTitle just for titles that can
// be read, so the zeros and the rate of 1 are fillers.
const Title kUnreadable{false, 0, 1, 0, 0, 0, {}, {}, 0};
const Title kPalTitle1{true, 50, 25, 720, 576, 1, {{0x80, 2, "Japanese"}}, {}, 2};

struct Disc {
  const char* path;
  // In library order: element i is what GetDVDTitle(i) must describe, and the size is what
  // EnumDVDTitles must return.
  std::vector<Title> titles;
};

void ExpectTitle(const TDVDTitleInfo& got, const Title& want) {
  // Half a frame of tolerance absorbs rounding but still catches a length that is one frame off:
  // 50 frames at 25 fps must give 2 s within 0.02 s, while 49 frames would give 1.96 s.
  EXPECT_NEAR(got.Duration, want.frames / want.fps, 0.5 / want.fps);
  EXPECT_EQ(got.Width, want.width);
  EXPECT_EQ(got.Height, want.height);
  EXPECT_EQ(got.AspectCode, want.aspect);
  // The count is a fatal check because the loop below indexes the record by the expected size. A
  // fatal failure leaves this helper only; the calling test goes on with its next title.
  ASSERT_EQ(got.AudioCount, int(want.audio.size()));
  for (size_t i = 0; i < want.audio.size(); ++i) {
    EXPECT_EQ(got.Audio[i].ID, want.audio[i].id) << "audio " << i;
    EXPECT_EQ(got.Audio[i].Channels, want.audio[i].channels) << "audio " << i;
    // Wrapping the field in a std::string compares the text; comparing the bare array with a
    // pointer would compare addresses.
    EXPECT_EQ(std::string(got.Audio[i].Description), want.audio[i].description) << "audio " << i;
  }
  ASSERT_EQ(got.SubtitleCount, int(want.subtitles.size()));
  for (size_t i = 0; i < want.subtitles.size(); ++i) {
    EXPECT_EQ(got.Subtitles[i].ID, want.subtitles[i].id);
    EXPECT_EQ(std::string(got.Subtitles[i].Description), want.subtitles[i].description);
  }
  EXPECT_EQ(got.ChapterCount, want.chapters);
}

TEST(DvdTitles, FixtureDiscsAreDescribedAsAuthored) {
  const std::vector<Title> ntsc{kNtscTitle1, kNtscTitle2, kNtscTitle3, kNtscTitle4};
  // The same disc is reached as a folder, as its VIDEO_TS folder and as an image, and must read
  // the same each way. The damaged folder still counts four titles: an unreadable title keeps its
  // place, so the one after it stays at index 3.
  const Disc discs[] = {
      {tess::dvdfx::kNtscFolder, ntsc},
      {tess::dvdfx::kNtscVideoTs, ntsc},
      {"ntsc/", ntsc},  // folders are stored with a trailing "/"
      {"ntsc/VIDEO_TS/", ntsc},
      {tess::dvdfx::kNtscIso, ntsc},
      {tess::dvdfx::kPalIso, {kPalTitle1}},
      {tess::dvdfx::kPalFolder, {kPalTitle1}},
      {tess::dvdfx::kDamagedFolder, {kNtscTitle1, kUnreadable, kUnreadable, kNtscTitle4}},
  };
  const tess::DVDPlugIn& lib = Lib();
  for (const Disc& disc : discs) {
    SCOPED_TRACE(disc.path);
    // Enumerating selects the source that the GetDVDTitle calls below read from, so it has to come
    // first. A wrong count ends the test before titles are matched by index.
    ASSERT_EQ(lib.EnumDVDTitles(Path(disc.path)), int(disc.titles.size())) << lib.LastError();
    for (size_t i = 0; i < disc.titles.size(); ++i) {
      SCOPED_TRACE("title " + std::to_string(i + 1));
      TDVDTitleInfo info;
      const bool ok = lib.GetDVDTitle(int(i), info);
      ASSERT_EQ(ok, disc.titles[i].readable) << lib.LastError();
      if (ok) {
        ExpectTitle(info, disc.titles[i]);
      } else {
        // Both unreadable titles of the damaged folder are expected to blame the same title set,
        // so the number in the message is that of the set, not of the title.
        EXPECT_NE(lib.LastError().find("title set 2"), std::string::npos) << lib.LastError();
      }
    }
  }
}

TEST(DvdTitles, SourcesThatAreNoDvdGiveNoTitlesAndSayWhy) {
  const fs::path empty = tess::dvdtest::ScratchDir("dvd_no_disc");
  const struct {
    std::string path;
    const char* error_part;
  } cases[] = {
      {"", "No DVD source"},
      {Path(tess::dvdfx::kPalNoUdfIso), "no UDF file system"},
      {empty.string(), "holds no readable DVD"},
      {Path("does/not/exist"), "does/not/exist"},
      {Path(tess::dvdfx::kNtscTitle2Clip), "ntsc_t2.mpg"},
  };
  const tess::DVDPlugIn& lib = Lib();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Zero and negative results both count as "no titles"; what tells the cases apart is the error
    // text.
    EXPECT_LE(lib.EnumDVDTitles(c.path), 0);
    EXPECT_NE(lib.LastError().find(c.error_part), std::string::npos) << lib.LastError();
    TDVDTitleInfo info;
    // A failed enumeration must leave nothing to describe, not even titles of a source that was
    // enumerated earlier.
    EXPECT_FALSE(lib.GetDVDTitle(0, info));
  }
}

// Tasks that enumerate different sources at once each describe their own.
TEST(DvdTitles, ThreadsEnumeratingAtOnceKeepTheirOwnSource) {
  const tess::DVDPlugIn& lib = Lib();
  const std::pair<const char*, Title> sources[] = {
      {tess::dvdfx::kNtscIso, kNtscTitle1},
      {tess::dvdfx::kPalIso, kPalTitle1},
      {tess::dvdfx::kNtscFolder, kNtscTitle1},
      {tess::dvdfx::kPalFolder, kPalTitle1},
  };
  std::vector<std::thread> threads;
  // One counter per thread: each thread writes its own element only, so no lock is needed, and the
  // test thread reads them after the joins.
  std::vector<int> mismatches(std::size(sources), 0);
  for (size_t k = 0; k < std::size(sources); ++k) {
    // k is captured by value because the loop changes it while threads run. The rest is captured
    // by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, k] {
      for (int round = 0; round < 15; ++round) {
        TDVDTitleInfo info;
        // The order of the conditions matters: info is read only after GetDVDTitle has filled it.
        // The two discs differ in height (480 and 576) and in chapters (3 and 2), so a title taken
        // from a thread using the other disc is counted.
        if (lib.EnumDVDTitles(Path(sources[k].first)) < 1 || !lib.GetDVDTitle(0, info) ||
            info.Height != sources[k].second.height ||
            info.ChapterCount != sources[k].second.chapters)
          ++mismatches[k];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, std::vector<int>(std::size(sources), 0));
}

TEST(DvdTitles, TitleIndexOutsideTheDiscFails) {
  const tess::DVDPlugIn& lib = Lib();
  ASSERT_EQ(lib.EnumDVDTitles(Path(tess::dvdfx::kPalIso)), 1);
  TDVDTitleInfo info;
  // With one title on the disc, -1 and 1 are the nearest indexes on either side of the valid 0.
  EXPECT_FALSE(lib.GetDVDTitle(-1, info));
  EXPECT_FALSE(lib.GetDVDTitle(1, info));
  // Asked last on purpose: the two failed lookups must not have dropped the enumerated source.
  EXPECT_TRUE(lib.GetDVDTitle(0, info));
}

// The record is read by offset by the program: check the library writes the
// fields where the layout says, from the raw bytes.
TEST(DvdTitles, RecordFieldsLieAtTheirOffsets) {
  const tess::DVDPlugIn& lib = Lib();
  ASSERT_EQ(lib.EnumDVDTitles(Path(tess::dvdfx::kNtscFolder)), 4);
  TDVDTitleInfo info;
  ASSERT_TRUE(lib.GetDVDTitle(0, info));
  unsigned char raw[3960];
  // Pins the record's size, so the copy below takes all of it and a changed layout stops the
  // build.
  static_assert(sizeof raw == sizeof info);
  std::memcpy(raw, &info, sizeof raw);
  // Copying the four bytes out avoids reading an int through a pointer to unsigned char storage.
  auto i32 = [&](size_t off) {
    int32_t v;
    std::memcpy(&v, raw + off, 4);
    return v;
  };
  double duration;
  std::memcpy(&duration, raw, 8);
  EXPECT_NEAR(duration, 210 / kNtsc, 0.5 / kNtsc);
  EXPECT_EQ(i32(16), 720);
  EXPECT_EQ(i32(20), 480);
  EXPECT_EQ(i32(28), 0);
  EXPECT_EQ(i32(32), 2);
  // Audio records start at 36 and are 84 bytes long, so the second one starts at 120, with its ID
  // at 124, its channels at 132 and its text at 140. Checking the second record also proves the
  // record length.
  EXPECT_EQ(i32(36 + 84 + 4), 0x81);
  EXPECT_EQ(i32(36 + 84 + 12), 6);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 36 + 84 + 20), "French");
  // 36 + 8 * 84 = 708: the subtitle count follows room for eight audio records, however many are
  // in use.
  EXPECT_EQ(i32(708), 1);
  EXPECT_EQ(i32(712 + 4), 0x20);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 712 + 12), "English");
  EXPECT_EQ(i32(3144), 3);
}

// Byte-flipped copies of the IFO files (the BUP carries the same damage, so
// the backup does not hide it) never crash the library; whatever it reports
// stays inside the record's bounds. libdvdread leaks a little on some
// damaged tables (its own error paths), so leak checking pauses for the loop.
TEST(DvdTitles, ByteFlippedIfosNeverCrash) {
  const fs::path src = Path(tess::dvdfx::kNtscVideoTs);
  const fs::path dir = tess::dvdtest::ScratchDir("dvd_fuzz") / "VIDEO_TS";
  fs::create_directories(dir);
  const char* ifos[] = {"VIDEO_TS", "VTS_01_0", "VTS_02_0", "VTS_03_0"};
  std::vector<std::vector<char>> originals;
  for (const char* name : ifos) {
    std::ifstream in(src / (std::string(name) + ".IFO"), std::ios::binary);
    originals.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty original would also make the modulo below divide by zero.
    ASSERT_FALSE(originals.back().empty());
  }
  // The large video files are linked, not copied, since the damage goes into the tables alone.
  for (const fs::directory_entry& e : fs::directory_iterator(src))
    if (e.path().extension() == ".VOB") fs::create_symlink(e.path(), dir / e.path().filename());

  // A fixed seed repeats the same damage on each run, so a failure can be reproduced.
  std::mt19937 rng(20261221);
  const tess::DVDPlugIn& lib = Lib();
  int described = 0;
  // No fatal check may stand between here and the matching enable: it would return early and leave
  // leak checking off for the rest of the thread.
  TESS_LSAN_DISABLE();
  for (int iteration = 0; iteration < 200; ++iteration) {
    const size_t which = rng() % originals.size();
    for (size_t f = 0; f < originals.size(); ++f) {
      // Starts from the original again, and all the files are rewritten each time, so damage never
      // adds up from one iteration to the next.
      std::vector<char> bytes = originals[f];
      if (f == which) {
        // Most fields that matter sit in the first sectors: the header,
        // the title table and the program chains.
        const int flips = 1 + int(rng() % 8);
        for (int k = 0; k < flips; ++k) {
          // 6144 bytes are three sectors of 2048; the minimum keeps the position inside a shorter
          // file.
          const size_t at = rng() % std::min<size_t>(bytes.size(), 6144);
          bytes[at] = char(bytes[at] ^ (1u << (rng() % 8)));
        }
      }
      for (const char* ext : {".IFO", ".BUP"}) {
        // The stream closes at the end of this loop's body, so both copies are complete on disk
        // before the library opens the folder.
        std::ofstream out(dir / (std::string(ifos[f]) + ext), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
      }
    }
    const int titles = lib.EnumDVDTitles(dir.string());
    // A damaged title table may claim a huge count, so the work is capped; a count of zero or less
    // skips the loop.
    for (int t = 0; t < std::min(titles, 100); ++t) {
      TDVDTitleInfo info;
      // Refusing a damaged title is a valid outcome. The checks below apply to what the library
      // does report.
      if (!lib.GetDVDTitle(t, info)) continue;
      ++described;
      EXPECT_GE(info.AudioCount, 0);
      EXPECT_LE(info.AudioCount, DVD_MAX_AUDIO);
      EXPECT_GE(info.SubtitleCount, 0);
      EXPECT_LE(info.SubtitleCount, DVD_MAX_SUBTITLES);
      for (int a = 0; a < info.AudioCount; ++a)
        EXPECT_LT(std::strlen(info.Audio[a].Description), 64u);
    }
  }
  TESS_LSAN_ENABLE();
  // Most copies keep enough of their tables to be described: the damage
  // reaches the description code, not only the first open.
  EXPECT_GT(described, 200) << "titles described";
  // Removes the whole scratch folder. The links go without being followed, so the fixture's own
  // video files stay.
  fs::remove_all(dir.parent_path());
}

}  // namespace
