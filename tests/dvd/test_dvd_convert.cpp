// DVD titles converted end to end: the fixture disc's titles loaded into
// items as the DVD button loads them, a track, a subtitle, a chapter range
// and a trim chosen, the shipped MP4 and MPG profiles applied, the run made
// by the conversion control over the real transcoder, and the output files
// decoded: their length, the tone that tells the audio track, the sound in
// step with the pictures at every chapter join, the subtitle box burned into
// the picture. Then a merge of two titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings_panel.h"
#include "dvd_fixture.h"
#include "dvd_load.h"
#include "media/decoder.h"
#include "test_dvd_stream_helpers.h"
#include "tests/core/test_conversion_run.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::ConversionRun;
using test::ProbedStream;

constexpr double kNtscFps = 30000.0 / 1001.0;
constexpr int64_t kSec = 1000000;
// Catalogue entries of assets/program/format.dat.
constexpr int kMpgProfile = 1;  // "MPG video for television", NTSC norm
constexpr int kMp4Profile = 2;

// The window's chapter probe: a chapter counts when it decodes a picture.
bool DecoderShowsPicture(const std::string& url) {
  media::TFFDecoder decoder;
  const bool picture = decoder.OpenFile(url) && decoder.DecodeNextFrame(-1);
  decoder.CloseFile();
  return picture;
}

// A run over the titles of the NTSC fixture folder, loaded with profile as
// the DVD button loads them, the settings panel filled for the first item.
struct DvdRun {
  ConversionRun run{DecoderShowsPicture};

  DvdRun(int profile, bool allTitles) {
    EXPECT_EQ(test::Profiles().size(), 38u);
    const TFormat& p = test::Profiles().at(static_cast<size_t>(profile));
    const std::string source = dvdfx::Path(dvdfx::kNtscFolder);
    DvdLoadProgress progress;
    const DvdLoadResult r = dvdtest::LoadTitles(source, allTitles, p, run.state, progress);
    EXPECT_EQ(r.Message, "");
    run.state.DvdMode = true;
    run.state.DvdSourcePath = source;
    TFormat shown = p;  // the panel's fill marks empty encoder lists
    if (!run.state.ItemList.empty()) {
      FillSettingsPanelLists(shown, *run.state.ItemList.front());
      run.PanelOf(shown, *run.state.ItemList.front());
    }
  }
  TDVDItem& item(size_t k) { return *run.state.ItemList.at(k); }
};

// What decoding an output file shows.
struct Output {
  int pictures = 0;
  std::vector<dvdtest::Picture> at;  // the first picture at or after each asked time
  test::Sound sound;
};

Output Decode(const std::string& file, const std::vector<double>& seconds) {
  Output out;
  std::string error;
  auto input = media::OpenInput(file, {}, &error);
  EXPECT_TRUE(input) << error;
  if (!input) return out;
  media::InputItem item;
  // Half a picture early still counts as the picture of that time.
  const int64_t slack = static_cast<int64_t>(0.5e6 / kNtscFps);
  while (input->read(item) == 0) {
    if (item.kind == media::InputItem::Kind::Video) {
      ++out.pictures;
      for (size_t k = out.at.size(); k < seconds.size(); ++k) {
        if (item.ptsUs + slack < static_cast<int64_t>(seconds[k] * 1e6)) break;
        out.at.push_back(dvdtest::ToPicture(item.frame, item.ptsUs));
      }
    } else if (item.kind == media::InputItem::Kind::Audio) {
      out.sound.rate = item.frame->sample_rate;
      dvdtest::AppendChannel0(item.frame, &out.sound.samples);
    }
  }
  return out;
}

// The subtitle's white box at 240..479 x 300..399 of the 720 x 480 picture
// (about 235 in the outputs); the test picture there is far darker (about 125).
bool BoxShown(const dvdtest::Picture& p) { return p.lumaMean(240, 300, 480, 400) > 200; }

// The stretches of sound the disc holds in the item's chapter range, on the
// range's timeline. The fixture's cells end their sound up to about 0.1 s
// before their pictures; the next cell's sound starts with its pictures.
std::vector<test::Stretch> DiscSound(const TDVDItem& item, const std::string& source) {
  media::OpenOptions options;
  options.decodeVideo = false;
  std::string error;
  auto input = dvdtest::Open(DvdOpenUrl(source, item.OpenParams, item.OpenParams.FromChapter), &error, options);
  EXPECT_TRUE(input) << error;
  std::vector<test::Stretch> stretches;
  media::InputItem it;
  while (input && input->read(it) == 0) {
    if (it.kind != media::InputItem::Kind::Audio) continue;
    const double a = it.ptsUs / 1e6, b = a + double(it.frame->nb_samples) / it.frame->sample_rate;
    // Times within a millisecond of the last frame's end continue it.
    if (stretches.empty() || a > stretches.back().to + 0.001) stretches.push_back({a, b});
    else stretches.back().to = b;
  }
  return stretches;
}

double ChapterSeconds(int from, int to) {
  int frames = 0;
  for (int c = from; c <= to; ++c) frames += dvdfx::kNtscTitle1ChapterFrames[c - 1];
  return frames / kNtscFps;
}

struct ConvertCase {
  const char* name;
  int profile;
  int audioEntry;     // of the audio-track list: 1 "English" 440 Hz stereo, 2 "French" 880 Hz 5.1
  int subtitleEntry;  // of the subtitle list: 0 "Disable", 1 the box
  int fromChapter, toChapter;
  double trimFrom, trimTo;  // seconds from the range's start; trimTo 0: the title's end (no trim)
  double hz;
  bool boxAt1_5;
};
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

// The subtitle shows from 0.5 s to 3.0 s of chapter 1. Trimmed from 0.5 s, a
// range from chapter 1 shows it from 0 to 2.5 s of the output: present at
// 1.5 s (title time 2.0 s), gone at 2.8 s (title time 3.3 s; an ignored trim
// start would still show it there). A range from chapter 2 never shows it,
// and untrimmed (EndTime the whole title's end) it ends with chapter 3.
const ConvertCase kCases[] = {
    {"Mp4_French_Subtitle_Chapters1to2_Trimmed", kMp4Profile, 2, 1, 1, 2, 0.5, 4.5, 880, true},
    {"Mpg_English_Subtitle_Chapters1to2_Trimmed", kMpgProfile, 1, 1, 1, 2, 0.5, 4.5, 440, true},
    {"Mp4_English_NoSubtitle_Chapters1to2_Trimmed", kMp4Profile, 1, 0, 1, 2, 0.5, 4.5, 440, false},
    {"Mpg_French_Subtitle_Chapters2to3_Untrimmed", kMpgProfile, 2, 1, 2, 3, 0, 0, 880, false},
    {"Mp4_English_NoSubtitle_Chapters1to3_Untrimmed", kMp4Profile, 1, 0, 1, 3, 0, 0, 440, false},
};

class DvdConvert : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(DvdConvert, OutputHasTheChosenTracksRangeAndTrim) {
  const ConvertCase& c = GetParam();
  DvdRun dvd(c.profile, false);  // the main movie: title 1
  ASSERT_EQ(dvd.run.state.ItemList.size(), 1u);
  TDVDItem& item = dvd.item(0);
  ASSERT_TRUE(item.Checked);
  // The track lists' change handlers.
  ChooseAudioTrack(item, c.audioEntry);
  ChooseSubtitle(item, c.subtitleEntry, true);
  // No control sets the chapter range; the trim is what the edit window's
  // timeline leaves in the item.
  item.OpenParams.FromChapter = c.fromChapter;
  item.OpenParams.ToChapter = c.toChapter;
  item.StartTime = static_cast<int64_t>(c.trimFrom * kSec);
  if (c.trimTo > 0) item.EndTime = static_cast<int64_t>(c.trimTo * kSec);

  ASSERT_TRUE(dvd.run.Convert()) << (dvd.run.view.messages.empty() ? "" : dvd.run.view.messages[0]);
  for (const auto& m : dvd.run.view.messages) ADD_FAILURE() << m;
  for (const auto& w : dvd.run.view.warnings) ADD_FAILURE() << w;
  const std::string file = dvd.run.state.LastOutputFile;
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(fs::path(file).filename(), c.profile == kMpgProfile ? "_Title1.mpg" : "_Title1.mp4");

  const double rangeEnd = ChapterSeconds(c.fromChapter, c.toChapter);
  const double seconds = (c.trimTo > 0 ? std::min(c.trimTo, rangeEnd) : rangeEnd) - c.trimFrom;
  const test::Probed probed = test::ProbeOutput(file);
  ASSERT_TRUE(probed.ok);
  const ProbedStream* v = probed.first("video");
  const ProbedStream* a = probed.first("audio");
  ASSERT_TRUE(v && a);
  EXPECT_EQ(v->num("width"), 720);
  EXPECT_EQ(v->num("height"), 480);
  EXPECT_NEAR(test::Rate((*v)["r_frame_rate"]), kNtscFps, 0.01);
  EXPECT_EQ(a->num("channels"), 2);
  if (c.profile == kMpgProfile) {
    // The profile's NTSC norm makes it the DVD target: MPEG-2 in a program
    // stream, with the target's AC-3 sound as the encoder is "Smart Fit".
    EXPECT_EQ(probed.format, "mpeg");
    EXPECT_EQ((*v)["codec_name"], "mpeg2video");
    EXPECT_EQ((*a)["codec_name"], "ac3");
  } else {
    EXPECT_EQ(probed.format, "mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ((*v)["codec_name"], "h264");
    EXPECT_EQ((*a)["codec_name"], "aac");
  }

  const Output out = Decode(file, {1.5, 2.8});
  EXPECT_NEAR(out.pictures, seconds * kNtscFps, 1.5);
  // The sound, within one AC-3 frame of 32 ms: in step with the pictures at
  // every chapter join, its holes kept as silence that ends at the join's
  // time (sound written back to back would run a hole's length early after
  // each join), and as long as the pictures but for the disc's own
  // shortfall at the range's end.
  constexpr double kFrame = 0.035;
  const std::vector<test::Stretch> disc = DiscSound(item, dvd.run.state.DvdSourcePath);
  ASSERT_FALSE(disc.empty());
  EXPECT_NEAR(out.sound.seconds(), std::min(c.trimFrom + seconds, disc.back().to) - c.trimFrom, kFrame);
  std::vector<double> joins;  // on the output's timeline
  for (int ch = c.fromChapter; ch < c.toChapter; ++ch) {
    const double at = ChapterSeconds(c.fromChapter, ch) - c.trimFrom;
    if (at > 0.3 && at < seconds - 0.3) joins.push_back(at);
  }
  for (size_t k = 0; k < joins.size(); ++k) {
    const test::Stretch quiet = out.sound.LongestQuiet(joins[k] - 0.3, joins[k] + 0.2);
    EXPECT_NEAR(quiet.to, joins[k], kFrame) << "join " << k + 1;
    // The disc's hole before the join, as the output's silence.
    auto hole = std::find_if(disc.begin() + 1, disc.end(),
                             [&](const test::Stretch& s) { return std::fabs(s.from - c.trimFrom - joins[k]) < kFrame; });
    ASSERT_NE(hole, disc.end()) << "join " << k + 1;
    EXPECT_NEAR(quiet.from, (hole - 1)->to - c.trimFrom, kFrame) << "join " << k + 1;
  }
  // The track's tone in every piece between the joins.
  joins.insert(joins.begin(), 0.2);
  joins.push_back(seconds - 0.1);
  for (size_t k = 0; k + 1 < joins.size(); ++k)
    EXPECT_NEAR(out.sound.ToneHz(joins[k] + 0.1, joins[k + 1] - 0.2), c.hz, 15) << "piece " << k + 1;
  ASSERT_EQ(out.at.size(), 2u);
  EXPECT_EQ(BoxShown(out.at[0]), c.boxAt1_5) << out.at[0].lumaMean(240, 300, 480, 400);
  EXPECT_FALSE(BoxShown(out.at[1])) << out.at[1].lumaMean(240, 300, 480, 400);
}

INSTANTIATE_TEST_SUITE_P(NtscTitle1, DvdConvert, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConvertCase>& i) { return std::string(i.param.name); });

// Titles 2 (45 pictures, 660 Hz) and 4 (30 pictures, 550 Hz) merged: one
// file as long as both, the first title's sound before the second's.
TEST(DvdConvertMerge, TwoTitlesBecomeOneFileAsLongAsBoth) {
  DvdRun dvd(kMp4Profile, true);
  ASSERT_EQ(dvd.run.state.ItemList.size(), 4u);
  for (size_t k = 0; k < 4; ++k) dvd.item(k).Checked = k == 1 || k == 3;
  dvd.run.state.MergeMode = true;  // "Merge into one file"
  ASSERT_TRUE(dvd.run.Convert()) << (dvd.run.view.messages.empty() ? "" : dvd.run.view.messages[0]);
  for (const auto& m : dvd.run.view.messages) ADD_FAILURE() << m;
  for (const auto& w : dvd.run.view.warnings) ADD_FAILURE() << w;

  std::vector<fs::path> outputs;
  for (const auto& f : fs::directory_iterator(dvd.run.view.context.OutputFolder)) outputs.push_back(f.path());
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].filename(), "_Title4.mp4");  // the last item's name
  const double first = 45 / kNtscFps, second = 30 / kNtscFps;
  const Output out = Decode(outputs[0].string(), {});
  EXPECT_NEAR(out.pictures, 75, 1.5);
  EXPECT_NEAR(out.sound.seconds(), first + second, 0.1);
  EXPECT_NEAR(out.sound.ToneHz(0.2, first - 0.2), 660, 15);
  EXPECT_NEAR(out.sound.ToneHz(first + 0.2, first + second - 0.2), 550, 15);
}

}  // namespace
}  // namespace tess
