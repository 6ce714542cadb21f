// Every shipped profile, end to end: the catalogue's values applied to a file
// item, the options built and run through the conversion control and the real
// transcoder, the output probed. Then every entry of each profile's encoder
// lists once, a merge of three files, and a cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/catalogue.h"
#include "core/conversion_control.h"
#include "media/decoder.h"
#include "media/dispatcher.h"
#include "tests/core/test_conversion_items.h"
#include "tests/core/test_conversion_run.h"
#include "tests/media/test_transcoder_util.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::ProbeOutput;
using test::Probed;
using test::ProbedStream;
using test::ConversionRun;
using test::Profiles;
using test::ApplyAsThePanelDoes;
using test::EntryIndex;
constexpr int64_t kSec = 1000000;

std::string FixturePath(const std::string& name) { return test::MediaFixture(name); }

// What one profile makes of each fixture.
struct Expect {
  // Compared as a whole text, so a container that ffprobe knows by several names needs the full
  // list in ffprobe's order.
  const char* format;   // the container names as probed
  const char* vcodec;   // "" no picture
  // Width, height, aspect and fps are not looked at when vcodec is empty, so the sound profiles
  // fill them with zeros.
  int width, height;
  const char* aspect;   // display aspect as probed
  // Used twice: against the probed rate, and to turn the number of pictures into seconds.
  double fps;
  const char* acodec;
  int channels, sampleRate;
};

// The expectations for one profile. The tests pick a row by its position in kProfiles, so rows
// must stay in catalogue order without gaps; index repeats the position so that
// OutputHasTheProfilesFormat can notice a row out of place.
struct ProfileRow {
  int index;
  Expect small;  // h264_aac_640x480.mp4: 4:3, 25 fps, stereo 48 kHz
  Expect wide;   // mpeg2_ac3_51_720x576.mpg: 16:9, 25 fps, 5.1 48 kHz
  // Read by EveryEntryConverts only: when not empty, this codec is expected whatever entry was
  // chosen from the list. Profile 3, for example, has to give wmv2 for each of its video entries.
  const char* forcedVideo;  // codec the profile's extension imposes, "" none
  const char* forcedAudio;
};

// clang-format off
const ProfileRow kProfiles[] = {
    {0, {"avi", "mpeg4", 640, 480, "4:3", 25, "mp3", 2, 48000},
        {"avi", "mpeg4", 720, 576, "5:4", 25, "mp3", 2, 48000}, "", ""},
    {1, {"mpeg", "mpeg2video", 720, 480, "4:3", 30000.0 / 1001, "ac3", 2, 48000},
        {"mpeg", "mpeg2video", 720, 480, "16:9", 30000.0 / 1001, "ac3", 2, 48000}, "", ""},
    {2, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {3, {"asf", "wmv2", 640, 480, "4:3", 25, "wmav2", 2, 48000},
        {"asf", "wmv2", 720, 576, "5:4", 25, "wmav2", 2, 48000}, "wmv2", "wmav2"},
    {4, {"matroska,webm", "h264", 640, 480, "4:3", 25, "vorbis", 2, 48000},
        {"matroska,webm", "h264", 720, 576, "16:9", 25, "vorbis", 2, 48000}, "h264", ""},
    {5, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", ""},
    {6, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {7, {"asf", "msmpeg4v3", 640, 480, "4:3", 25, "wmav2", 2, 48000},
        {"asf", "msmpeg4v3", 720, 576, "5:4", 25, "wmav2", 2, 48000}, "", ""},
    {8, {"dv", "dvvideo", 720, 576, "4:3", 25, "pcm_s16le", 2, 48000},
        {"dv", "dvvideo", 720, 576, "16:9", 25, "pcm_s16le", 2, 48000}, "", ""},
    {9, {"mov,mp4,m4a,3gp,3g2,mj2", "h263", 176, 144, "11:9", 15, "aac", 1, 8000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h263", 176, 144, "11:9", 15, "aac", 1, 8000}, "", ""},
    {10, {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", 352, 288, "11:9", 15, "aac", 1, 8000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", 352, 288, "11:9", 15, "aac", 1, 8000}, "", ""},
    {11, {"mp3", "", 0, 0, "", 0, "mp3", 2, 44100},
        {"mp3", "", 0, 0, "", 0, "mp3", 2, 44100}, "", ""},
    {12, {"ac3", "", 0, 0, "", 0, "ac3", 2, 44100},
        {"ac3", "", 0, 0, "", 0, "ac3", 2, 44100}, "", ""},
    {13, {"aac", "", 0, 0, "", 0, "aac", 2, 44100},
        {"aac", "", 0, 0, "", 0, "aac", 2, 44100}, "", ""},
    {14, {"asf", "", 0, 0, "", 0, "wmav2", 2, 44100},
        {"asf", "", 0, 0, "", 0, "wmav2", 2, 44100}, "", "wmav2"},
    {15, {"wav", "", 0, 0, "", 0, "pcm_s16le", 2, 44100},
        {"wav", "", 0, 0, "", 0, "pcm_s16le", 2, 44100}, "", ""},
    {16, {"matroska,webm", "", 0, 0, "", 0, "mp2", 2, 44100},
        {"matroska,webm", "", 0, 0, "", 0, "mp2", 2, 44100}, "", ""},
    {17, {"ogg", "", 0, 0, "", 0, "vorbis", 2, 44100},
        {"ogg", "", 0, 0, "", 0, "vorbis", 2, 44100}, "theora", "vorbis"},
    {18, {"au", "", 0, 0, "", 0, "pcm_s16be", 2, 44100},
        {"au", "", 0, 0, "", 0, "pcm_s16be", 2, 44100}, "", ""},
    {19, {"aiff", "", 0, 0, "", 0, "pcm_s16be", 2, 44100},
        {"aiff", "", 0, 0, "", 0, "pcm_s16be", 2, 44100}, "", ""},
    {20, {"flac", "", 0, 0, "", 0, "flac", 2, 48000},
        {"flac", "", 0, 0, "", 0, "flac", 2, 48000}, "", ""},
    {21, {"mov,mp4,m4a,3gp,3g2,mj2", "", 0, 0, "", 0, "aac", 2, 44100},
        {"mov,mp4,m4a,3gp,3g2,mj2", "", 0, 0, "", 0, "aac", 2, 44100}, "", ""},
    {22, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {23, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {24, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {25, {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", 640, 480, "4:3", 30, "aac", 2, 44100},
        {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", 640, 480, "4:3", 30, "aac", 2, 44100}, "", "aac"},
    {26, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {27, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {28, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {29, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {30, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {31, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {32, {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", 640, 480, "4:3", 30, "aac", 2, 44100},
        {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", 640, 480, "4:3", 30, "aac", 2, 44100}, "", "aac"},
    {33, {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", 320, 240, "4:3", 30, "aac", 2, 44100},
        {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", 320, 240, "4:3", 30, "aac", 2, 44100}, "", "aac"},
    {34, {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", 320, 240, "4:3", 30, "aac", 2, 44100},
        {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", 320, 240, "4:3", 30, "aac", 2, 44100}, "", "aac"},
    {35, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {36, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
    {37, {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 640, 480, "4:3", 25, "aac", 2, 48000},
        {"mov,mp4,m4a,3gp,3g2,mj2", "h264", 720, 576, "16:9", 25, "aac", 2, 48000}, "", "aac"},
};
// clang-format on

void CheckOutput(const std::string& file, const Expect& e) {
  // Probes one finished output and compares it with the expected values. The ASSERT lines leave
  // only this function, so a caller carries on after a failure here.
  Probed p = ProbeOutput(file);
  ASSERT_TRUE(p.ok) << file;
  EXPECT_EQ(p.format, e.format);
  const ProbedStream* v = p.first("video");
  // An empty codec name means that the file must have no picture stream at all, not merely that
  // the picture goes unchecked.
  if (!*e.vcodec) {
    EXPECT_EQ(v, nullptr);
  } else if (v) {
    EXPECT_EQ((*v)["codec_name"], e.vcodec);
    EXPECT_EQ(v->num("width"), e.width);
    EXPECT_EQ(v->num("height"), e.height);
    EXPECT_EQ((*v)["display_aspect_ratio"], e.aspect);
    // The tolerance is tight enough to tell 30 from 30000/1001, which differ by about 0.03.
    EXPECT_NEAR(test::Rate((*v)["r_frame_rate"]), e.fps, 0.01);
  } else {
    // Not fatal, so the sound below is still checked.
    ADD_FAILURE() << "no picture in " << file;
  }
  const ProbedStream* a = p.first("audio");
  ASSERT_NE(a, nullptr) << file;
  EXPECT_EQ((*a)["codec_name"], e.acodec);
  EXPECT_EQ(a->num("channels"), e.channels);
  EXPECT_EQ(a->num("sample_rate"), e.sampleRate);
  // One second was asked: within a frame. Pictures are counted, since some
  // containers' own durations add a preroll; sound alone within 50 ms, about
  // one frame of its encoder plus the encoder's delay.
  if (*e.vcodec) {
    const std::string frames = test::RunCapture("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                                "stream=nb_read_frames -of csv=p=0 " + test::ShellQuote(file));
    // One picture either way, with 1e-6 for rounding: at 25 fps 24 to 26 pictures pass, at 15 fps
    // 14 to 16. If ffprobe prints nothing, atof gives 0 and the check fails.
    EXPECT_NEAR(std::atof(frames.c_str()) / e.fps, 1.0, 1.0 / e.fps + 1e-6) << frames << " pictures in " << file;
  } else {
    EXPECT_NEAR(p.duration, 1.0, 0.05) << file;
  }
}

struct ProfileCase {
  int index;
  bool wide;
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of ProfileCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << "profile " << c.index << (c.wide ? " wide" : " small"); }

class ProfileConvert : public ::testing::TestWithParam<ProfileCase> {};

// Converts one second of a fixture with one profile and checks the file against the row for that
// fixture. It covers the profile as shipped; the choices in its encoder lists are left to
// EveryEntryConverts.
TEST_P(ProfileConvert, OutputHasTheProfilesFormat) {
  const ProfileCase c = GetParam();
  // Stops before the two lookups below, which are not bounds-checked. A profile added to the
  // catalogue fails here until the table and the two literal counts of 38 follow.
  ASSERT_EQ(Profiles().size(), 38u);
  const TFormat& p = Profiles()[c.index];
  const ProfileRow& row = kProfiles[c.index];
  ASSERT_EQ(row.index, c.index);
  ConversionRun run;
  auto item = test::FileItemOf(FixturePath(c.wide ? test::fixture::kMpeg2Mpg : test::fixture::kH264Mp4), 1);
  ApplyAsThePanelDoes(*item, p);
  // Has to come before the move: afterwards item is null and could not be dereferenced.
  run.PanelOf(p, *item);
  run.state.ItemList.push_back(std::move(item));
  ASSERT_TRUE(run.Convert()) << (run.view.messages.empty() ? "" : run.view.messages[0]);
  // The streamed messages[0] is evaluated only when the check fails, that is when the list has an
  // entry, so an empty list is never indexed.
  EXPECT_TRUE(run.view.messages.empty()) << run.view.messages[0];
  EXPECT_TRUE(run.view.warnings.empty()) << run.view.warnings[0];
  EXPECT_EQ(run.view.afterActions, 1);
  ASSERT_FALSE(run.state.LastOutputFile.empty());
  CheckOutput(run.state.LastOutputFile, c.wide ? row.wide : row.small);
}

// Each profile with both fixtures, 76 cases. The count is a literal, and the test itself compares
// it with the catalogue.
std::vector<ProfileCase> AllProfileCases() {
  std::vector<ProfileCase> v;
  for (int i = 0; i < 38; ++i)
    for (bool wide : {false, true}) v.push_back({i, wide});
  return v;
}
INSTANTIATE_TEST_SUITE_P(Shipped, ProfileConvert, ::testing::ValuesIn(AllProfileCases()),
                         [](const ::testing::TestParamInfo<ProfileCase>& i) {
                           // GoogleTest accepts only letters, digits and underscores here, and the
                           // names must be unique, as in "Profile8_Wide".
                           return "Profile" + std::to_string(i.param.index) + (i.param.wide ? "_Wide" : "_Small");
                         });

// The DV profile offers both norms' sizes; each converts at its norm's rate
// (the encoder refuses any other), NTSC material to NTSC DV.
TEST(DvProfile, EachNormsSizeConvertsAtThatNormsRate) {
  // The profile is picked by position, so the two checks below make sure that index 8 is still the
  // DV one and still offers both sizes.
  const TFormat& p = Profiles()[8];
  ASSERT_EQ(p.Format, ".dv");
  EXPECT_EQ(p.Resolution, "720*480,720*576");
  struct Case {
    int height;
    double fps;
  };
  // The source runs at 25 fps in both cases. The 480-line case therefore shows that the rate
  // follows the chosen size and not the input.
  for (const Case c : {Case{480, 30000.0 / 1001}, Case{576, 25}}) {
    SCOPED_TRACE(c.height);
    ConversionRun run;
    auto item = test::FileItemOf(FixturePath(test::fixture::kH264Mp4), 1);
    ApplyAsThePanelDoes(*item, p);
    item->Width = 720;  // as the size list writes "720*480" or "720*576"
    item->Height = c.height;
    // Called after the size was changed, so the panel values are taken from the item as it will be
    // converted.
    run.PanelOf(p, *item);
    run.state.ItemList.push_back(std::move(item));
    ASSERT_TRUE(run.Convert());
    EXPECT_TRUE(run.view.warnings.empty()) << run.view.warnings[0];
    ASSERT_FALSE(run.state.LastOutputFile.empty());
    // The aspect stays 4:3 at both heights because the source is 4:3. Neither 720x480 nor 720x576
    // has that shape with square pixels, so this also checks the pixel aspect written to the file.
    CheckOutput(run.state.LastOutputFile, {"dv", "dvvideo", 720, c.height, "4:3", c.fps, "pcm_s16le", 2, 48000});
  }
}

// The codec an encoder list entry names, as probed; "" for the entries that
// leave the choice to the profile.
std::string CodecOfEntry(std::string entry) {
  // Lower case lets "Smart Fit" and "MP2" match the names below. The parameter is unsigned char
  // because tolower is undefined for negative values other than EOF.
  std::transform(entry.begin(), entry.end(), entry.begin(), [](unsigned char ch) { return std::tolower(ch); });
  if (entry.empty() || entry == "smart fit" || entry == "-1" || entry == "default") return "";
  // From here on encoder names and other spellings are mapped to the codec name ffprobe reports,
  // since an encoder such as libmp3lame writes a stream that is probed as mp3.
  if (entry == "xvid" || entry == "divx" || entry == "libxvid") return "mpeg4";
  if (entry == "h264" || entry == "x264" || entry == "avc1" || entry == "libx264") return "h264";
  if (entry == "msmpeg4") return "msmpeg4v3";
  if (entry == "libmp3lame") return "mp3";
  if (entry == "libvorbis") return "vorbis";
  if (entry == "libtheora") return "theora";
  if (entry == "libvpx") return "vp8";
  if (entry == "dca") return "dts";
  // Anything else is taken to be a codec name already, now in lower case: "MP2" is expected as
  // "mp2".
  return entry;
}

// The parameter is the profile's index in the catalogue.
class ProfileEncoderEntries : public ::testing::TestWithParam<int> {};

// Each entry of the profile's two encoder lists, written into an item as the
// panel writes it, converts; the output carries the named codec unless the
// profile's container imposes its own.
TEST_P(ProfileEncoderEntries, EveryEntryConverts) {
  const int index = GetParam();
  ASSERT_EQ(Profiles().size(), 38u);
  const TFormat& p = Profiles()[index];
  const ProfileRow& row = kProfiles[index];
  struct Entry {
    bool video;
    std::string name;
    int listIndex;
  };
  // Filled completely before the runs begin, because inRun keeps pointers into it; a later
  // push_back could move the elements and leave those pointers dangling.
  std::vector<Entry> entries;
  const auto ve = SplitCommaList(p.VideoEnclist);
  const auto ae = SplitCommaList(p.AudioEnclist);
  for (size_t i = 0; i < ve.size(); ++i) entries.push_back({true, ve[i], static_cast<int>(i)});
  for (size_t i = 0; i < ae.size(); ++i) entries.push_back({false, ae[i], static_cast<int>(i)});
  // Ends the test as skipped, so a profile without lists does not count as one whose entries were
  // converted.
  if (entries.empty()) GTEST_SKIP() << "the profile offers no encoder choice";

  // The panel's audio list is read once per run, so the entries that select
  // its first entry and those that do not run apart.
  for (int firstAudioEntry : {0, 1}) {
    ConversionRun run;
    std::vector<const Entry*> inRun;
    int n = 0;
    for (const Entry& e : entries) {
      // The number goes up for entries that this run leaves out as well, so an entry gets the same
      // number in whichever run takes it.
      auto item = test::FileItemOf(FixturePath(test::fixture::kH264Mp4), ++n);
      ApplyAsThePanelDoes(*item, p);
      // Only one of the two encoders is replaced. The other keeps what the profile set, so a
      // failure points to the entry under test.
      if (e.video) item->VideoEncoder = e.name;
      else item->AudioEncoder = e.name;
      // For a video entry this is the place of the profile's own sound encoder, so all video
      // entries of a profile land in the same run.
      const int audioIndex = EntryIndex(p.AudioEnclist, item->AudioEncoder);
      // The first pass keeps items whose sound encoder is at index 0, the second pass all others.
      // Together the passes take each entry exactly once.
      if ((audioIndex == 0) != (firstAudioEntry == 0)) continue;
      // Set again for each item that is kept, so the run converts with the index of the last one.
      // In the first pass that is 0 for all of them.
      run.view.context.AudioEncoderIndex = audioIndex;
      run.state.ItemList.push_back(std::move(item));
      inRun.push_back(&e);
    }
    // A profile whose entries all fall into one pass has nothing to convert in the other.
    if (inRun.empty()) continue;
    // A norm outside 0 to 2 is treated as 0, and the text must agree with the index: 1 is PAL, 2
    // is NTSC, 0 is Auto.
    run.view.context.NormIndex = p.Norm >= 0 && p.Norm <= 2 ? p.Norm : 0;
    run.view.context.NormText = run.view.context.NormIndex == 1 ? "PAL" : run.view.context.NormIndex == 2 ? "NTSC" : "Auto";
    ASSERT_TRUE(run.Convert()) << (run.view.messages.empty() ? "" : run.view.messages[0]);
    // Each message and warning is reported as its own failure without ending the test, so the
    // outputs are still looked at.
    for (const auto& m : run.view.messages) ADD_FAILURE() << m;
    for (const auto& w : run.view.warnings) ADD_FAILURE() << w;
    // inRun and the item list were filled side by side, so index i means the same entry in both.
    for (size_t i = 0; i < inRun.size(); ++i) {
      const Entry& e = *inRun[i];
      const TDVDItem& item = *run.state.ItemList[i];
      SCOPED_TRACE((e.video ? "video entry " : "audio entry ") + e.name);
      EXPECT_EQ(item.Percent, 100);
      std::string output;
      // Looks for the file whose name begins with the item's output name, since rfind with
      // position 0 matches only at the start. The extension need not be known here.
      for (const auto& f : fs::directory_iterator(run.view.context.OutputFolder))
        if (f.path().filename().string().rfind(item.OutputName, 0) == 0) output = f.path().string();
      ASSERT_FALSE(output.empty()) << "no output for " << item.OutputName;
      Probed probed = ProbeOutput(output);
      ASSERT_TRUE(probed.ok);
      const ProbedStream* s = probed.first(e.video ? "video" : "audio");
      ASSERT_NE(s, nullptr);
      // "Smart Fit" leaves the codec to the container.
      std::string want = e.video ? row.forcedVideo : row.forcedAudio;
      // The NTSC MPG profile's disc target for a picture above 352 x 288
      // turns an mp2 choice into mp3.
      if (index == 1 && e.name == "MP2") want = "mp3";
      // The entry's own codec counts only if nothing above has imposed another.
      if (want.empty()) want = CodecOfEntry(e.name);
      // Still empty when the entry leaves the choice open and the container imposes nothing. The
      // stream must then exist, but its codec is not checked.
      if (!want.empty()) {
        EXPECT_EQ((*s)["codec_name"], want);
      }
    }
  }
}

// The end of Range is excluded, so this covers profiles 0 to 37.
INSTANTIATE_TEST_SUITE_P(Shipped, ProfileEncoderEntries, ::testing::Range(0, 38),
                         [](const ::testing::TestParamInfo<int>& i) { return "Profile" + std::to_string(i.param); });

// Counts the pictures by decoding the whole first video stream, so the result does not rest on a
// length or count written in the container. Gives 0 when ffprobe prints no number.
int CountPictures(const std::string& file) {
  return std::atoi(test::RunCapture("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                    "stream=nb_read_frames -of csv=p=0 " + test::ShellQuote(file)).c_str());
}

// Three files of two sizes, merged: one output at the common size that lasts
// as long as the three trimmed pieces together.
TEST(ProfileRuns, MergeOfThreeFilesSumsTheirLengths) {
  ASSERT_EQ(Profiles().size(), 38u);
  const TFormat& mp4 = Profiles()[2];
  ConversionRun run;
  // Set before the run starts, so that the three items go into one output and not into three.
  run.state.MergeMode = true;
  const char* inputs[] = {test::fixture::kH264Mp4, test::fixture::kMpeg2Mpg, test::fixture::kH264Mp4};
  // Times are in microseconds. The pieces run from 0 to 1 s, from 0.5 to 1 s and from 1 to 2 s,
  // which makes 1 + 0.5 + 1 = 2.5 s. Two of them start inside their file, so an ignored start time
  // would show up in the total.
  const int64_t starts[] = {0, 500000, 1000000};
  const int64_t ends[] = {1000000, 1000000, 2000000};
  for (int i = 0; i < 3; ++i) {
    auto item = test::FileItemOf(FixturePath(inputs[i]), i + 1);
    ApplyAsThePanelDoes(*item, mp4);
    item->Width = 640;  // the panel's "640*480", written into every item
    item->Height = 480;
    item->StartTime = starts[i];
    item->EndTime = ends[i];
    run.state.ItemList.push_back(std::move(item));
  }
  // Taken from the list, because each local item was moved away in the loop.
  run.PanelOf(mp4, *run.state.ItemList[0]);
  ASSERT_TRUE(run.Convert());
  EXPECT_TRUE(run.view.messages.empty()) << run.view.messages[0];
  EXPECT_TRUE(run.view.warnings.empty()) << run.view.warnings[0];
  EXPECT_EQ(run.view.afterActions, 1);
  // The planned time has to be the sum of the trimmed pieces, not of the whole files.
  EXPECT_EQ(run.control->PlannedTime(), 2500000);

  std::vector<std::string> outputs;
  for (const auto& f : fs::directory_iterator(run.view.context.OutputFolder)) outputs.push_back(f.path().string());
  // The folder may hold only the merged file, so a leftover intermediate piece fails here as well.
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0], run.state.LastOutputFile);
  EXPECT_EQ(fs::path(outputs[0]).filename(), "h264_aac_640x480_mp4_Output_3.mp4");
  Probed p = ProbeOutput(outputs[0]);
  ASSERT_TRUE(p.ok);
  const ProbedStream* v = p.first("video");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->num("width"), 640);
  EXPECT_EQ(v->num("height"), 480);
  // 61 to 64 pictures pass, which leaves room for rounding where the pieces meet.
  EXPECT_NEAR(CountPictures(outputs[0]), 62.5, 1.5);  // 2.5 s at 25 fps
  const ProbedStream* a = p.first("audio");
  ASSERT_NE(a, nullptr);
  // The sound is measured on its own stream, so a gap or a missing piece cannot hide behind a
  // picture of the right length.
  EXPECT_NEAR(a->num("duration"), 2.5, 0.05);
}

// Cancelled after the first progress: the stopped task leaves no file behind
// and the after-conversion action does not run.
TEST(ProfileRuns, CancelAfterFirstProgressLeavesNothing) {
  ASSERT_EQ(Profiles().size(), 38u);
  test::ScratchDir in;
  // Long enough that the first progress comes well before the end.
  const std::string clip = test::MakeClip(in / "long.mp4",
                                          "-f lavfi -i testsrc2=size=640x480:rate=25:duration=30 -f lavfi -i "
                                          "sine=frequency=500:sample_rate=48000:duration=30 -c:v libx264 -preset "
                                          "ultrafast -pix_fmt yuv420p -c:a aac -shortest");
  const TFormat& mp4 = Profiles()[2];
  ConversionRun run;
  auto item = test::FileItemOf(clip, 1);
  ApplyAsThePanelDoes(*item, mp4);
  // Asks for the whole 30 seconds, so the cancel arrives while there is still plenty to convert.
  item->EndTime = item->Duration;
  run.state.ItemList.push_back(std::move(item));
  run.PanelOf(mp4, *run.state.ItemList[0]);

  bool progressed = false;
  // Keeps the handler already installed and calls it from the new one. Merely replacing it would
  // cut off whatever listens to progress in the run.
  auto progress = run.tc->OnProgress;
  run.tc->OnProgress = [&](const media::TProgressInfo& i) {
    progress(i);
    progressed = true;
  };
  // Starts the run by the button and pumps the queue by hand, because the test has to step in
  // between the first progress and the end.
  run.control->RunButtonClick();
  ASSERT_TRUE(run.control->Running());
  // Also stops waiting when the run ends by itself. The two checks below then tell an early end
  // from a real first progress, so the cancel is certain to hit a running conversion.
  ASSERT_TRUE(run.queue.PumpUntil([&] { return progressed || !run.control->Running(); }));
  ASSERT_TRUE(progressed) << "the task ended before its first progress";
  ASSERT_TRUE(run.control->Running());
  run.control->CancelButtonClick();
  ASSERT_TRUE(run.queue.PumpUntil([&] { return !run.control->Running(); }));
  // Lets events still in the queue run first. Otherwise a late after-conversion action could come
  // after the checks and go unnoticed.
  run.queue.PumpPending();

  EXPECT_TRUE(run.control->Cancelled());
  EXPECT_EQ(run.view.afterActions, 0);
  EXPECT_TRUE(run.view.warnings.empty()) << run.view.warnings[0];
  // The progress seen before the cancel must not stay on the item.
  EXPECT_EQ(run.state.ItemList[0]->Percent, 0);
  // No output may be recorded either, since this field would otherwise name a file that is not
  // there.
  EXPECT_TRUE(run.state.LastOutputFile.empty());
  EXPECT_TRUE(fs::is_empty(run.view.context.OutputFolder)) << "a partial output was left";
}

}  // namespace
}  // namespace tess
