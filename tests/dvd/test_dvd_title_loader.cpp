// The DVD title loading: the fixture discs through the real library and
// decoder, and the loading's rules against a scripted library and probe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "core/dvd_title_loader.h"
#include "core/dvd_title_loader_probe.h"
#include "core/number_format.h"
#include "dvd_fixture.h"
#include "dvd_lib.h"
#include "dvd_load.h"
#include "media/dvd_input.h"
#include "media/dvd_title_reader.h"

namespace {

namespace fs = std::filesystem;
using tess::DvdLoadRequest;
using tess::DvdLoadResult;
using tess::TDVDItem;
using tess::dvdfx::Path;

// Turns DVD titles into list items by two routes and checks the result. LoadReal sends the fixture
// discs through the real library and decoder, and ExpectItem compares each item with a WantItem.
// LoadFake sends scripted titles and probe answers through LoadDvdTitles, which makes rejected
// titles, failed openings and encrypted discs easy to arrange. On both routes the caller owns an
// ItemListState, which the load refills, and a RecordingProgress, which logs the steps and can ask
// the load to stop. The profile built here supplies the output settings copied into the items.
tess::TFormat TestProfile() {
  tess::TFormat p;
  p.Name = "MP4 test";
  p.Format = ".mp4";
  p.Width = 320;
  p.Height = 240;
  p.VideoBitrate = -1;
  p.FrameRate = 25;
  p.SampleRate = 44100;
  p.AudioBitrate = 128000;
  p.Channels = 2;
  p.AudioEncoder = "AAC";
  p.VideoEncoder = "H264";
  return p;
}

// Records what the loop shows and stops on request after a number of titles.
struct RecordingProgress : tess::DvdLoadProgress {
  // Stays -1 until Show is called, so a load that never announces its range is noticed.
  int maximum = -1;
  std::vector<std::pair<int, std::string>> steps;
  int stopAfterSteps = -1;  // -1: never
  bool closed = false;
  void Show(int m) override { maximum = m; }
  void Step(int position, const std::string& text) override { steps.emplace_back(position, text); }
  // Counts the steps recorded so far. With 0 the answer is yes before the first title; with 1 it
  // turns to yes once one step has been logged, which leaves one finished title.
  bool StopRequested() override { return stopAfterSteps >= 0 && int(steps.size()) >= stopAfterSteps; }
  void Close() override { closed = true; }
};

DvdLoadResult LoadReal(const std::string& source, bool allTitles, tess::ItemListState& state,
                       RecordingProgress& progress) {
  // Built on the first call and kept until the program ends, so the reference handed to the loader
  // stays valid through every load.
  static const tess::TFormat profile = TestProfile();
  return tess::dvdtest::LoadTitles(source, allTitles, profile, state, progress);
}

// What an item of a fixture title must hold.
struct WantItem {
  int n;
  int frames;
  double fps;
  int width, height;
  int chapters;
  int audioId, audioChannels;
  // The texts of the track menus in order. For sound, "Disable" is entry 0 and the first real
  // track entry 1; a kind without tracks has "N/A" alone.
  std::vector<std::string> audio, subtitles;
  const char* aspect;       // display aspect of the probed picture
  // What the probe finds in the stream, as opposed to what the library lists; -1 when no sound was
  // found.
  int sourceChannels;
};

constexpr double kNtsc = 30000.0 / 1001.0;
// 210 pictures at 30000/1001 a second last 7.007 s. The ID 0x80 in the menu text is the same
// number that appears as AudioID=128 in the URLs.
const WantItem kT1{1, 210, kNtsc, 720, 480, 3, 0x80, 2, {"Disable", "English[0x80]", "French[0x81]"},
                   {"Disable", "English[0x20]"}, "1.33333337306976", 2};
const WantItem kT2{2, 45, kNtsc, 352, 240, 1, 0x1c0, 2, {"Disable", "German[0x1c0]"}, {"N/A"},
                   "1.33333337306976", 2};
// The library lists a German track for this title, but the probe finds no sound, so the track menu
// is filled while the source channels stay at -1.
const WantItem kT3{3, 36, kNtsc, 352, 240, 1, 0x1c0, 2, {"Disable", "German[0x1c0]"}, {"N/A"},
                   "1.33333337306976", -1};
const WantItem kT4{4, 30, kNtsc, 720, 480, 1, 0x80, 2, {"Disable", "Unknow[0x80]"}, {"N/A"},
                   "1.77777779102325", 2};
const WantItem kPal{1, 50, 25, 720, 576, 2, 0x80, 2, {"Disable", "Japanese[0x80]"}, {"N/A"},
                    "1.77777779102325", 2};

void ExpectItem(const TDVDItem& it, const WantItem& w, bool checked, const std::string& source) {
  SCOPED_TRACE("title " + std::to_string(w.n));
  const std::string name = "_Title" + std::to_string(w.n);
  EXPECT_EQ(it.BaseName, name);
  EXPECT_EQ(it.OutputName, name);
  EXPECT_EQ(it.Checked, checked);
  // The tolerance is half a picture: title 1 must come within about 16683 microseconds of 7007000,
  // so a count that is off by one picture fails.
  EXPECT_NEAR(double(it.Duration), w.frames / w.fps * 1e6, 0.5 / w.fps * 1e6);
  EXPECT_EQ(it.DurationText, tess::MicrosecondsToTimeStr(it.Duration));
  EXPECT_EQ(it.EndTime, it.Duration);
  EXPECT_EQ(it.StartTime, 0);
  EXPECT_EQ(it.SourceWidth, w.width);
  EXPECT_EQ(it.SourceHeight, w.height);
  EXPECT_EQ(it.SourceFormat, "DVD");
  EXPECT_EQ(it.StatusText, "Ready");
  EXPECT_EQ(it.Volume, -1);
  EXPECT_TRUE(it.InputName.empty());
  // The profile's values.
  EXPECT_EQ(it.ProfileName, "MP4 test");
  EXPECT_EQ(it.Format, ".mp4");
  EXPECT_EQ(it.Width, 320);
  EXPECT_EQ(it.VideoEncoder, "H264");
  // Open parameters and track choices.
  EXPECT_EQ(it.OpenParams.Title, w.n);
  EXPECT_EQ(it.OpenParams.FromChapter, 1);
  EXPECT_EQ(it.OpenParams.ToChapter, w.chapters);
  EXPECT_EQ(it.OpenParams.AudioID, w.audioId);
  EXPECT_EQ(it.OpenParams.AudioChannels, w.audioChannels);
  EXPECT_EQ(it.OpenParams.SubtitleID, 0);
  EXPECT_FALSE(it.OpenParams.Deinterlace);
  // Index 1 is the first real track because entry 0 is "Disable". Subtitles start at entry 0,
  // which goes with SubtitleID 0 above.
  EXPECT_EQ(it.AudioIndex, 1);
  EXPECT_EQ(it.SubtitleIndex, 0);
  EXPECT_EQ(tess::DvdAudioEntries(it.TitleInfo), w.audio);
  EXPECT_EQ(tess::DvdSubtitleEntries(it.TitleInfo), w.subtitles);
  // Source facts of the probe.
  EXPECT_NEAR(it.SourceFrameRate, w.fps, 1e-9);
  EXPECT_EQ(it.SourceChannels, w.sourceChannels);
  // The rate and the channel count go together: a title whose sound was not found has -1 for both.
  EXPECT_EQ(it.SourceSampleRate, w.sourceChannels > 0 ? 48000 : -1);
  // Holds for title 3 as well, where the probe found no sound, so this value does not depend on a
  // decoded track.
  EXPECT_EQ(it.SourceAudioBitrate, 128000);
  EXPECT_EQ(it.SourceAspect, w.aspect);
  // A real title must end up with a known rate, at most the 7500000 cap and cut to whole
  // thousands. Zero is kept for a rate that could not be found.
  EXPECT_GT(it.SourceVideoBitrate, 0);
  EXPECT_LE(it.SourceVideoBitrate, 7500000);
  EXPECT_EQ(it.SourceVideoBitrate % 1000, 0);
  // Both texts are worked out again from the finished item, which shows that the loader made them
  // after the duration and the source rates were set.
  EXPECT_EQ(it.SourceSizeText, tess::FormatSizeText(tess::EstimateSourceSize(it)));
  EXPECT_EQ(it.OutputSizeText, tess::FormatSizeText(tess::EstimateOutputSize(it, true)));
  // The tile: black edge, grey frame, green inside.
  ASSERT_EQ(it.Thumbnail.Width(), 64);
  ASSERT_EQ(it.Thumbnail.Height(), 49);
  auto px = [&](int x, int y) {
    // A row holds three bytes a pixel in the order blue, green, red; reading them backwards gives
    // the usual red, green, blue.
    const uint8_t* p = it.Thumbnail.Row(y) + x * 3;
    return std::array<int, 3>{p[2], p[1], p[0]};
  };
  EXPECT_EQ(px(0, 0), (std::array<int, 3>{0, 0, 0}));
  // The grey frame's outer corners lie 5 pixels in from every side of the 64 x 49 tile: 63 - 58 =
  // 5 and 48 - 43 = 5. One pixel further in, at (57, 42), the green has already begun, so the
  // frame is one pixel wide there.
  EXPECT_EQ(px(5, 5), (std::array<int, 3>{200, 200, 200}));
  EXPECT_EQ(px(58, 43), (std::array<int, 3>{200, 200, 200}));
  EXPECT_EQ(px(57, 42), (std::array<int, 3>{0, 100, 0}));
  (void)source;
}

TEST(DvdTitleLoader, FixtureDiscsBecomeItemsInBothModes) {
  // Fixes the decimal point, since the size texts compared below would otherwise follow the user's
  // number format.
  tess::UserNumberFormat::Scoped point(".");
  struct Case {
    const char* source;
    bool allTitles;
    std::vector<WantItem> items;
    std::vector<bool> checked;
  };
  const Case cases[] = {
      {tess::dvdfx::kNtscFolder, true, {kT1, kT2, kT3, kT4}, {true, false, false, false}},
      {tess::dvdfx::kNtscFolder, false, {kT1}, {true}},
      {tess::dvdfx::kNtscIso, true, {kT1, kT2, kT3, kT4}, {true, false, false, false}},
      {tess::dvdfx::kPalIso, true, {kPal}, {true}},
      {tess::dvdfx::kPalIso, false, {kPal}, {true}},
      // Title set 2 is unreadable: titles 2 and 3 are left out, 4 keeps its number.
      {tess::dvdfx::kDamagedFolder, true, {kT1, kT4}, {true, false}},
      {tess::dvdfx::kDamagedFolder, false, {kT1}, {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + (c.allTitles ? " all titles" : " main movie"));
    tess::ItemListState state;
    state.ItemList.push_back(std::make_unique<TDVDItem>());  // replaced
    RecordingProgress progress;
    const DvdLoadResult r = LoadReal(Path(c.source), c.allTitles, state, progress);
    EXPECT_EQ(r.Message, "");
    EXPECT_FALSE(r.Stopped);
    ASSERT_EQ(state.ItemList.size(), c.items.size());
    EXPECT_EQ(state.CurrentItem, 0);
    for (size_t k = 0; k < c.items.size(); ++k) ExpectItem(*state.ItemList[k], c.items[k], c.checked[k], c.source);
    EXPECT_TRUE(progress.closed);
    // Asked of the library directly, because the progress range covers the titles on the disc, not
    // the items that come out of the load.
    const int count = tess::dvdtest::Lib().EnumDVDTitles(Path(c.source));
    EXPECT_EQ(progress.maximum, c.allTitles ? count : 1);
    ASSERT_FALSE(progress.steps.empty());
    // With all titles the text counts those finished before the current one, so it starts at 0.
    // For the main movie it is the constant "1 / 1".
    EXPECT_EQ(progress.steps.front().second, c.allTitles ? "Add: 0 / " + std::to_string(count) : "Add: 1 / 1");
  }
}

// A copy of the NTSC disc whose title 4 video file holds no picture: the
// library still describes the title, no chapter of it decodes.
// Counts the sectors that every title opened meanwhile reads, by title.
class SectorCount final : public tess::media::dvd::SectorReader {
 public:
  // Takes over the wrapped reader but only borrows the counter, which has to outlive this object.
  SectorCount(std::unique_ptr<tess::media::dvd::SectorReader> disc, int64_t* count)
      : disc_(std::move(disc)), count_(count) {}
  // Adds the sectors that were delivered, not those requested. An error or an empty read leaves
  // the count alone, and the result is passed on unchanged, so the title reads as it would without
  // the wrapper.
  int read(uint32_t sector, int count, uint8_t* buffer) override {
    const int got = disc_->read(sector, count, buffer);
    if (got > 0) *count_ += got;
    return got;
  }
  std::string lastError() const override { return disc_->lastError(); }

 private:
  std::unique_ptr<tess::media::dvd::SectorReader> disc_;
  int64_t* count_;
};

// The probe of a title needs its first picture and the facts of its
// streams. FFmpeg's stream search alone went on through 5 s of video or 30 s
// of subpictures: all of the 7 s of title 1, whose subpicture shows at
// 0.5 s, where a second is enough; on a drive that was seconds a title.
TEST(DvdTitleLoader, TheProbeReadsTheStartOfATitleOnly) {
  // The readers keep pointers to the values in this map. A std::map leaves its elements in place
  // when others are added, so the counter of title 1 stays valid while titles 2 to 4 get theirs.
  std::map<int, int64_t> sectors;
  tess::media::RegisterDvdInput(std::string(TESS_PROGRAM_DIR) + "/Data");
  // Runs for the discs opened from here on. Every opening of the same title adds to one counter,
  // so repeated attempts count towards the limit too.
  tess::media::SetDvdSectorReaderWrapper(
      [&sectors](std::unique_ptr<tess::media::dvd::SectorReader> disc, const tess::media::DvdUrl& url) {
        return std::make_unique<SectorCount>(std::move(disc), &sectors[url.title]);
      });
  tess::ItemListState state;
  RecordingProgress progress;
  LoadReal(Path(tess::dvdfx::kNtscFolder), true, state, progress);
  // Must be taken out before the test ends: the function refers to the local map, and a later test
  // that opens a title would call it after the map is gone.
  tess::media::SetDvdSectorReaderWrapper(nullptr);
  ASSERT_EQ(state.ItemList.size(), 4u);
  // Reading less must not cost any facts, so the item is held to the full set of expectations.
  ExpectItem(*state.ItemList[0], kT1, true, Path(tess::dvdfx::kNtscFolder));
  // Title 1 is title set 1 alone; its 210 pictures last 7 s.
  const int64_t titleSectors =
      int64_t(fs::file_size(Path(tess::dvdfx::kNtscVideoTs) + "/VTS_01_1.VOB")) / 2048;
  // Shows that the wrapper was really in use; a count of 0 would pass the upper limit below
  // without proving anything.
  EXPECT_GT(sectors[1], 0);
  EXPECT_LT(sectors[1], titleSectors / 3) << sectors[1] << " of " << titleSectors << " sectors";
}

// A sound track whose first packet comes 2 s into the title, past the
// probe's first look: the search reads on and the title keeps its sound.
TEST(DvdTitleLoader, ASoundTrackThatStartsLateIsStillFound) {
  // The disc is made on the spot with the ffmpeg and dvdauthor commands, so both must be installed
  // or the test stops at its assertions. The offset of 2 applies to the input after it, the tone:
  // the picture runs from 0 to 4 s and the sound from 2 to 4 s.
  const fs::path dir = tess::dvdtest::ScratchDir("late_sound");
  const std::string clip = (dir / "late.mpg").string();
  const std::string make =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=352x240:rate=30000/1001:duration=4 "
      "-itsoffset 2 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -map 0:v -map 1:a -ac 2 "
      "-target ntsc-dvd -b:v 3000k '" + clip + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before dvdauthor reads it.
  std::ofstream(dir / "dvd.xml") << "<dvdauthor><vmgm/><titleset><titles><audio lang=\"en\"/><pgc><vob file=\""
                                 << clip << "\"/></pgc></titles></titleset></dvdauthor>";
  const std::string author = "VIDEO_FORMAT=NTSC dvdauthor -o '" + (dir / "disc").string() + "' -x '" +
                             (dir / "dvd.xml").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(author.c_str()), 0);

  tess::ItemListState state;
  RecordingProgress progress;
  LoadReal((dir / "disc").string(), true, state, progress);
  ASSERT_EQ(state.ItemList.size(), 1u);
  const TDVDItem& it = *state.ItemList[0];
  EXPECT_EQ(tess::DvdAudioEntries(it.TitleInfo), (std::vector<std::string>{"Disable", "English[0x80]"}));
  // These two come from the probe and not from the library's track list. They would be -1 if the
  // search had ended before the sound began.
  EXPECT_EQ(it.SourceChannels, 2);
  EXPECT_EQ(it.SourceSampleRate, 48000);
  EXPECT_NEAR(it.SourceFrameRate, kNtsc, 1e-9);
}

TEST(DvdTitleLoader, TitleWithoutPictureGetsTheNoPictureValues) {
  const fs::path src = Path(tess::dvdfx::kNtscVideoTs);
  const fs::path dir = tess::dvdtest::ScratchDir("loader_nopicture") / "VIDEO_TS";
  fs::create_directories(dir);
  for (const fs::directory_entry& e : fs::directory_iterator(src)) {
    // Title set 3 holds title 4. Its video file is replaced by zeros of the same length, so the
    // sector positions recorded for the title still lie inside the file; the other files are links
    // to the fixture.
    if (e.path().filename() == "VTS_03_1.VOB") {
      std::ofstream out(dir / e.path().filename(), std::ios::binary);
      const std::string zeros(fs::file_size(e.path()), '\0');
      out << zeros;
    } else {
      fs::create_symlink(e.path(), dir / e.path().filename());
    }
  }
  tess::ItemListState state;
  RecordingProgress progress;
  const DvdLoadResult r = LoadReal(dir.parent_path().string(), true, state, progress);
  EXPECT_EQ(r.Message, "");
  ASSERT_EQ(state.ItemList.size(), 4u);
  const TDVDItem& t4 = *state.ItemList[3];
  EXPECT_EQ(t4.BaseName, "_Title4");
  // Without a picture the video rate and frame rate are 0, while the sample rate, channels and
  // aspect are -1. The sound rate keeps its 128000.
  EXPECT_EQ(t4.SourceVideoBitrate, 0);
  EXPECT_EQ(t4.SourceFrameRate, 0);
  EXPECT_EQ(t4.SourceSampleRate, -1);
  EXPECT_EQ(t4.SourceChannels, -1);
  EXPECT_EQ(t4.SourceAudioBitrate, 128000);
  EXPECT_EQ(t4.SourceAspect, "-1");
  // The title before it was probed on its own.
  EXPECT_NEAR(state.ItemList[2]->SourceFrameRate, kNtsc, 1e-9);
}

// ---- The rules, against a scripted library and probe ----------------------

struct FakeLibrary : tess::DvdTitleLibrary {
  // An empty entry is a title that EnumTitles counts but GetTitle rejects. It leaves a gap in the
  // numbering: title n is always entry n - 1.
  std::vector<std::optional<TDVDTitleInfo>> titles;
  tess::VolumeInfo volume;
  int32_t EnumTitles(const std::string&) override { return int32_t(titles.size()); }
  bool GetTitle(int32_t i, TDVDTitleInfo& info) override {
    // Cleared before the checks, so a rejected title hands back a zeroed record, as the real
    // library does.
    info = {};
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one, and the empty entry last, just before it is read.
    if (i < 0 || size_t(i) >= titles.size() || !titles[size_t(i)]) return false;
    info = *titles[size_t(i)];
    return true;
  }
  tess::VolumeInfo Volume(const std::string&) override { return volume; }
};

// The defaults describe a healthy chapter. Scripts list the values in this order: opens, picture,
// error text.
struct ChapterScript {
  bool opens = true;
  bool picture = true;
  std::string error;
};

struct FakeProbe : tess::DvdTitleProbe {
  // By (title, chapter); missing: opens with a picture.
  std::map<std::pair<int, int>, ChapterScript> script;
  // Every URL asked for, failed openings included, in the order of the attempts.
  std::vector<std::string> opened;
  tess::DvdProbeFacts facts;
  std::string lastError;
  ChapterScript current;
  bool open = false;
  bool Open(const std::string& url) override {
    opened.push_back(url);
    tess::media::DvdUrl u;
    std::string err;
    // Runs the loader's URL through the real parser, so a change in its form that the parser
    // cannot read fails here.
    EXPECT_TRUE(tess::media::ParseDvdUrl(url, &u, &err)) << err;
    auto it = script.find({u.title, u.fromChapter});
    // A chapter without a script falls back to the defaults, so a test names just the chapters
    // that misbehave.
    current = it == script.end() ? ChapterScript{} : it->second;
    lastError = current.error;
    open = current.opens;
    // The facts tell which title and chapter were probed.
    facts.FrameRateNum = u.title * 100 + u.fromChapter;
    return open;
  }
  // A chapter that did not open gives no picture, whatever its script says.
  bool DecodePicture() override { return open && current.picture; }
  tess::DvdProbeFacts Facts() override { return facts; }
  std::string LastError() override { return lastError; }
};

// Starts from a zeroed record, so an audioChannels of 0 leaves a title without any sound track.
// The track's ID 0x80 is the AudioID=128 of the expected URLs.
TDVDTitleInfo Title(double seconds, int chapters, int audioChannels = 2) {
  TDVDTitleInfo t{};
  t.Duration = seconds;
  t.Width = 720;
  t.Height = 576;
  t.ChapterCount = chapters;
  if (audioChannels > 0) {
    t.AudioCount = 1;
    t.Audio[0].ID = 0x80;
    t.Audio[0].Channels = audioChannels;
    std::strcpy(t.Audio[0].Description, "English");
  }
  return t;
}

// The profile goes in by address and must live through the call. The title count is read first, as
// the loader takes it from the request.
DvdLoadResult LoadFake(FakeLibrary& lib, FakeProbe& probe, bool allTitles, tess::ItemListState& state,
                       RecordingProgress& progress, const tess::TFormat& profile) {
  DvdLoadRequest req;
  req.SourcePath = "/media/disc/";
  req.TitleCount = lib.EnumTitles(req.SourcePath);
  req.AllTitles = allTitles;
  req.Profile = &profile;
  return tess::LoadDvdTitles(state, req, lib, probe, progress);
}

TEST(DvdTitleLoader, ModesNumbersAndNames) {
  const tess::TFormat profile = TestProfile();
  struct Case {
    bool allTitles;
    std::vector<std::optional<TDVDTitleInfo>> titles;
    tess::VolumeInfo volume;
    std::vector<std::string> names;
    std::vector<bool> checked;
    std::vector<std::string> steps;
  };
  const auto t = [](double s) { return std::optional(Title(s, 1)); };
  // The main movie is the longest title, and a tie keeps both: of 7200.5, 7200.5 and 300 the first
  // two become items. With all titles loaded, the longest ones are those checked. In labels,
  // characters such as the colon, slash or star become underscores one for one, so the six after
  // the C give six. A rejected title still takes a progress step and keeps its number: title 3
  // follows title 1.
  const Case cases[] = {
      {false, {t(7200.5), t(7200.5), t(300)}, {"MY:DISC", 7}, {"MY_DISC_Title1", "MY_DISC_Title2"},
       {true, true}, {"Add: 1 / 1", "Add: 1 / 1", "Add: 1 / 1"}},
      {true, {t(7200.5), t(7200.5), t(300)}, {"A/B\\C*?\"<>|", 1},
       {"A_B_C______" "_Title1", "A_B_C______" "_Title2", "A_B_C______" "_Title3"}, {true, true, false},
       {"Add: 0 / 3", "Add: 1 / 3", "Add: 2 / 3"}},
      // Serial 0: no volume, so no label.
      {true, {t(10), std::nullopt, t(20)}, {"LABEL", 0}, {"_Title1", "_Title3"}, {false, true},
       {"Add: 0 / 3", "Add: 1 / 3", "Add: 2 / 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    FakeLibrary lib;
    lib.titles = c.titles;
    lib.volume = c.volume;
    FakeProbe probe;
    tess::ItemListState state;
    RecordingProgress progress;
    LoadFake(lib, probe, c.allTitles, state, progress, profile);
    ASSERT_EQ(state.ItemList.size(), c.names.size());
    std::vector<std::string> names;
    std::vector<bool> checked;
    for (const auto& it : state.ItemList) {
      names.push_back(it->BaseName);
      checked.push_back(it->Checked);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(checked, c.checked);
    std::vector<std::string> steps;
    for (const auto& s : progress.steps) steps.push_back(s.second);
    EXPECT_EQ(steps, c.steps);
    // The URL names each title by its number on the disc.
    const std::string last = state.ItemList.back()->BaseName;
    // Takes the number from the last character of the name, which works for titles 1 to 9.
    const int n = last.back() - '0';
    EXPECT_EQ(state.ItemList.back()->OpenParams.Title, n);
    // The preview belongs to the last title that became an item. In the first case that is title
    // 2, although the loop went on to step past title 3.
    EXPECT_EQ(state.PreviewUrl,
              "opendvd:/media/disc/|Title=" + std::to_string(n) +
                  ",FromChapter=1,ToChapter=1,AudioID=128,SubtitleID=0,AudioChannels=2,Deinterlace=0");
  }
}

TEST(DvdTitleLoader, ProbeTakesTheFirstChapterWithAPicture) {
  const tess::TFormat profile = TestProfile();
  FakeLibrary lib;
  // In order: three chapters, none, two with a six-channel track, and two without sound.
  lib.titles = {Title(60, 3), Title(60, 0), Title(60, 2, 6), Title(60, 2, 0)};
  FakeProbe probe;
  probe.script[{1, 1}] = {true, false, ""};   // opens, no picture
  probe.script[{3, 1}] = {false, false, ""};  // does not open
  probe.script[{3, 2}] = {false, false, ""};
  tess::ItemListState state;
  RecordingProgress progress;
  const DvdLoadResult r = LoadFake(lib, probe, true, state, progress, profile);
  EXPECT_EQ(r.Message, "");
  ASSERT_EQ(state.ItemList.size(), 4u);
  const TDVDItem& t1 = *state.ItemList[0];
  // The fake reports title x 100 + chapter as the frame rate, so 102 can only come from title 1,
  // chapter 2. The probe moved on, but the item still opens from chapter 1.
  EXPECT_EQ(t1.SourceFrameRate, 102);  // chapter 2 of title 1 was probed
  EXPECT_EQ(t1.OpenParams.FromChapter, 1);
  EXPECT_EQ(t1.OpenParams.ToChapter, 3);
  // No chapters: the no-picture values, not the facts of title 1 still open.
  const TDVDItem& t2 = *state.ItemList[1];
  EXPECT_EQ(t2.SourceFrameRate, 0);
  EXPECT_EQ(t2.SourceChannels, -1);
  EXPECT_EQ(t2.SourceAspect, "-1");
  // Both attempts failed to open, and its first track has 6 channels.
  const TDVDItem& t3 = *state.ItemList[2];
  // The fake sets its facts even when an opening fails, so taking them over unasked would show 301
  // or 302 here instead of 0.
  EXPECT_EQ(t3.SourceFrameRate, 0);
  EXPECT_EQ(t3.SourceVideoBitrate, 0);
  EXPECT_EQ(t3.SourceAudioBitrate, 128000);
  // Stereo is requested although the track has six channels.
  EXPECT_EQ(t3.OpenParams.AudioChannels, 2);
  EXPECT_EQ(t3.AudioIndex, 1);
  // No audio track: "N/A" alone is entry 0, nothing is asked of the disc.
  const TDVDItem& t4 = *state.ItemList[3];
  EXPECT_EQ(t4.AudioIndex, 0);
  EXPECT_EQ(t4.OpenParams.AudioID, 0);
  EXPECT_EQ(tess::DvdAudioEntries(t4.TitleInfo), std::vector<std::string>{"N/A"});
  // The probe asks for the first track in stereo and no subtitle.
  EXPECT_EQ(probe.opened.front(),
            "opendvd:/media/disc/|Title=1,FromChapter=1,ToChapter=3,AudioID=128,SubtitleID=0,"
            "AudioChannels=2,Deinterlace=0");
}

TEST(DvdTitleLoader, NoTitleStopAndEncryptedDisc) {
  const tess::TFormat profile = TestProfile();
  {
    SCOPED_TRACE("every title rejected");
    FakeLibrary lib;
    lib.titles = {std::nullopt, std::nullopt};
    FakeProbe probe;
    tess::ItemListState state;
    // An old item shows that the list is emptied, and the selection reset from 0 to -1, even when
    // no new title takes its place.
    state.ItemList.push_back(std::make_unique<TDVDItem>());
    state.CurrentItem = 0;
    RecordingProgress progress;
    const DvdLoadResult r = LoadFake(lib, probe, true, state, progress, profile);
    EXPECT_EQ(r.Message, tess::kNoDvdTitleMessage);
    EXPECT_TRUE(state.ItemList.empty());
    EXPECT_EQ(state.CurrentItem, -1);
  }
  // Stopping before the first title leaves an empty list with nothing selected. Stopping after one
  // keeps that finished title and selects it.
  for (int stopAfter : {0, 1}) {
    SCOPED_TRACE("stop after " + std::to_string(stopAfter));
    FakeLibrary lib;
    lib.titles = {Title(5, 1), Title(6, 1), Title(7, 1)};
    FakeProbe probe;
    tess::ItemListState state;
    RecordingProgress progress;
    progress.stopAfterSteps = stopAfter;
    const DvdLoadResult r = LoadFake(lib, probe, true, state, progress, profile);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.Message, "");  // the user stopped: no complaint
    EXPECT_EQ(state.ItemList.size(), size_t(stopAfter));
    EXPECT_EQ(state.CurrentItem, stopAfter > 0 ? 0 : -1);
    EXPECT_TRUE(progress.closed);
  }
  {
    SCOPED_TRACE("encrypted");
    FakeLibrary lib;
    lib.titles = {Title(5, 2), Title(6, 1)};
    FakeProbe probe;
    const ChapterScript scrambled{false, false, "the disc is encrypted and no decryption library is installed"};
    // All three chapters of the two titles fail with the same error text, so no title has a
    // chapter that opens. The titles are still listed, with the no-picture values, and the message
    // comes on top of them.
    probe.script[{1, 1}] = probe.script[{1, 2}] = probe.script[{2, 1}] = scrambled;
    tess::ItemListState state;
    RecordingProgress progress;
    const DvdLoadResult r = LoadFake(lib, probe, true, state, progress, profile);
    EXPECT_TRUE(r.Encrypted);
    EXPECT_EQ(r.Message, tess::kDvdEncryptedMessage);
    ASSERT_EQ(state.ItemList.size(), 2u);
    EXPECT_EQ(state.ItemList[0]->SourceAspect, "-1");
  }
}

TEST(DvdTitleLoader, SourceFactsFromTheProbe) {
  struct Case {
    const char* what;
    std::string info;
    int64_t streamRate;
    int channels;
    int64_t wantVideo;
    int64_t wantAudio;
  };
  const std::string line = "File Size: 1.00 MB\r\nDuration: 00:00:07.007, start: 0.000000, bitrate: ";
  // A usable stream rate wins: 4321987 is cut to 4321000. The cases with 6000000 fall back to the
  // text, where 9800 kb/s is 9800000 and is capped at 7500000, while 5000 kb/s stays 5000000. With
  // neither source usable the result is 0. The sound rate follows the channels: 384000 for six,
  // 128000 for one or two.
  const Case cases[] = {
      {"text N/A, no stream rate", line + "N/A\r\n", -1, 2, 0, 128000},
      {"stream rate in range wins", line + "9800 kb/s\r\n", 4321987, 2, 4321000, 128000},
      {"text rate, capped", line + "9800 kb/s\r\n", 6000000, 2, 7500000, 128000},
      {"text rate below the cap", line + "3200 kb/s\r\n", -1, 2, 3200000, 128000},
      {"no text at all", "", 2500000, 2, 2500000, 128000},
      {"text rate that is no number", line + "abc kb/s\r\n", 800, 6, 0, 384000},
      {"rate before a comma", "Duration: 01:00:00.000, bitrate: 5000 kb/s, more\r\n", 6000000, 1, 5000000, 128000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDVDItem item;
    tess::DvdProbeFacts f;
    f.InfoText = c.info;
    f.VideoBitrate = c.streamRate;
    f.FrameRateNum = 25;
    f.FrameRateDen = 1;
    f.SampleRate = 48000;
    f.Channels = c.channels;
    // A float holds 16/9 as about 1.7777777910; widened to double and written with 15 digits it
    // gives the text expected below, not 1.77777777777778.
    f.Aspect = 16.0f / 9.0f;
    tess::ApplyProbeFacts(item, true, f);
    EXPECT_EQ(item.SourceVideoBitrate, c.wantVideo);
    EXPECT_EQ(item.SourceAudioBitrate, c.wantAudio);
    EXPECT_EQ(item.SourceChannels, c.channels);
    EXPECT_EQ(item.SourceSampleRate, 48000);
    EXPECT_EQ(item.SourceFrameRate, 25);
    EXPECT_EQ(item.SourceAspect, "1.77777779102325");
  }
}

TEST(DvdTitleLoader, SizeTextsOfALongTitle) {
  tess::UserNumberFormat::Scoped point(".");
  tess::TFormat profile = TestProfile();
  profile.VideoBitrate = -1;
  profile.VideoEncoder = "MPEG4";
  profile.AudioBitrate = -1;
  FakeLibrary lib;
  lib.titles = {Title(7200, 1)};
  FakeProbe probe;
  // The text offers no rate, so the stream rate of 5000000 is used. The facts can be set before
  // the load because the fake's Open overwrites just the frame rate.
  probe.facts.InfoText = "Duration: 02:00:00.000, start: 0.000000, bitrate: N/A\r\n";
  probe.facts.VideoBitrate = 5000000;
  probe.facts.Channels = 2;
  tess::ItemListState state;
  RecordingProgress progress;
  LoadFake(lib, probe, true, state, progress, profile);
  ASSERT_EQ(state.ItemList.size(), 1u);
  // (16 + 625) x 7200 / 1000 = 4615.2 MB; the output takes 80 % of the source rate.
  EXPECT_EQ(state.ItemList[0]->SourceSizeText, "4.6 GB");
  EXPECT_EQ(state.ItemList[0]->OutputSizeText, "3.7 GB");
}

}  // namespace
