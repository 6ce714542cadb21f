// The settings panel's lists: what a change of their texts writes into the
// items, what the fill selects, the track lists and their choices, the
// merge tip and the reopening of the preview.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/number_format.h"
#include "core/settings_panel.h"

namespace {

using tess::SettingsPanelTexts;
using tess::TDVDItem;

// The values are chosen so that a change shows. 1,234,567 bit/s is no whole number of kilobits,
// and the status "Done" differs from the "Ready" expected after a change. The duration is 60
// seconds in microseconds.
std::unique_ptr<TDVDItem> Item(int sw, int sh) {
  auto it = std::make_unique<TDVDItem>();
  it->SourceWidth = sw;
  it->SourceHeight = sh;
  it->Duration = 60'000'000;
  it->SourceVideoBitrate = 5'000'000;
  it->SourceAudioBitrate = 128'000;
  it->Width = 320;
  it->Height = 240;
  it->VideoBitrate = 1'234'567;
  it->AudioBitrate = 96'000;
  it->FrameRate = 25;
  it->SampleRate = 48000;
  it->Channels = 2;
  it->Volume = 100;
  it->StatusText = "Done";
  return it;
}

// Texts that a fill for the items above would show.
SettingsPanelTexts BaseTexts() {
  // Applying texts writes every field at once, so the ones a case does not touch must repeat what
  // the item holds. The exception is the video rate, where "1234 kbps" turns 1,234,567 into
  // 1,234,000.
  SettingsPanelTexts t;
  t.Resolution = "320*240";
  t.VideoBitrate = "1234 kbps";
  t.FrameRate = "25 fps";
  t.Norm = "Auto";
  t.AspectRatio = "Auto";
  t.VideoEncoder = "H264";
  t.Channels = "2 Channels Stereo";
  t.AudioEncoder = "AAC";
  t.Volume = "100";
  t.SampleRate = "48000 Hz";
  t.AudioBitrate = "96 kbps";
  return t;
}

TEST(SettingsPanel, EveryListChangeWritesEveryItemUnderBothLocales) {
  using Check = std::function<void(const TDVDItem&)>;
  struct Case {
    const char* what;
    std::function<void(SettingsPanelTexts&)> set;
    Check check;
  };
  // Smart Fit copies the source size for the resolution but stores -1 for rates, channels and the
  // sample rate, as "Keep original" does for the volume. Text that is no number keeps the old
  // value: "x*480" changes only the height, and "12,2 kbps" leaves 96,000 even where the user's
  // separator is a comma. "fast kbps" still rounds the video rate down to 1,234,000, and "0 fps"
  // is a number and is stored as 0.
  const Case cases[] = {
      {"Smart Fit resolution takes each item's own size", [](auto& t) { t.Resolution = "Smart Fit"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.Width, i.SourceWidth); EXPECT_EQ(i.Height, i.SourceHeight); }},
      {"640*480", [](auto& t) { t.Resolution = "640*480"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.Width, 640); EXPECT_EQ(i.Height, 480); }},
      {"size half a number keeps the other half", [](auto& t) { t.Resolution = "x*480"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.Width, 320); EXPECT_EQ(i.Height, 480); }},
      {"1500 kbps", [](auto& t) { t.VideoBitrate = "1500 kbps"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.VideoBitrate, 1'500'000); }},
      {"video rate Smart Fit", [](auto& t) { t.VideoBitrate = "Smart Fit"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.VideoBitrate, -1); }},
      {"video rate no number keeps whole kilobits", [](auto& t) { t.VideoBitrate = "fast kbps"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.VideoBitrate, 1'234'000); }},
      {"12.2 kbps with a point in any locale", [](auto& t) { t.AudioBitrate = "12.2 kbps"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.AudioBitrate, 12'200); }},
      {"audio rate Smart Fit", [](auto& t) { t.AudioBitrate = "Smart Fit"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.AudioBitrate, -1); }},
      {"audio rate no number keeps it", [](auto& t) { t.AudioBitrate = "12,2 kbps"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.AudioBitrate, 96'000); }},
      {"23.97 fps", [](auto& t) { t.FrameRate = "23.97 fps"; },
       [](const TDVDItem& i) { EXPECT_DOUBLE_EQ(i.FrameRate, 23.97); }},
      {"0 fps", [](auto& t) { t.FrameRate = "0 fps"; }, [](const TDVDItem& i) { EXPECT_EQ(i.FrameRate, 0); }},
      {"frame rate Smart Fit", [](auto& t) { t.FrameRate = "Smart Fit"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.FrameRate, -1); }},
      {"44100 Hz", [](auto& t) { t.SampleRate = "44100 Hz"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.SampleRate, 44100); }},
      {"sample rate Smart Fit", [](auto& t) { t.SampleRate = "Smart Fit"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.SampleRate, -1); }},
      {"1 Channel Mono", [](auto& t) { t.Channels = "1 Channel Mono"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.Channels, 1); }},
      {"6 Channels", [](auto& t) { t.Channels = "6 Channels"; }, [](const TDVDItem& i) { EXPECT_EQ(i.Channels, 6); }},
      {"an entry beginning with 5", [](auto& t) { t.Channels = "5.1 Surround"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.Channels, 6); }},
      {"channels Smart Fit", [](auto& t) { t.Channels = "Smart Fit"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.Channels, -1); }},
      {"Keep original volume", [](auto& t) { t.Volume = "Keep original"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.Volume, -1); }},
      {"volume 255", [](auto& t) { t.Volume = "255"; }, [](const TDVDItem& i) { EXPECT_EQ(i.Volume, 255); }},
      {"encoders and aspect as written",
       [](auto& t) { t.VideoEncoder = "MPEG4"; t.AudioEncoder = "Default"; t.AspectRatio = "16:9"; },
       [](const TDVDItem& i) {
         EXPECT_EQ(i.VideoEncoder, "MPEG4"); EXPECT_EQ(i.AudioEncoder, "Default"); EXPECT_EQ(i.AspectRatio, "16:9");
       }},
      {"PAL changes no item", [](auto& t) { t.Norm = "PAL"; },
       [](const TDVDItem& i) { EXPECT_EQ(i.Width, 320); EXPECT_EQ(i.VideoBitrate, 1'234'000); }},
  };
  for (const char* sep : {".", ","}) {
    // Puts the user's decimal separator in force for the cases below. The list texts are written
    // with a point, so they have to give the same numbers under a comma.
    tess::UserNumberFormat::Scoped locale(sep);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " with separator " + sep);
      tess::ItemListState state;
      state.DvdMode = true;
      state.ItemList.push_back(Item(720, 480));
      // The second item has another source height, 576, so a Smart Fit that copied the first
      // item's size to both would be caught.
      state.ItemList.push_back(Item(720, 576));
      SettingsPanelTexts t = BaseTexts();
      c.set(t);
      tess::ApplySettingsTexts(state, t);
      for (const auto& item : state.ItemList) {
        c.check(*item);
        EXPECT_EQ(item->StatusText, "Ready");
        // Holds only if the size text was made after the new values were stored, since the
        // estimate here is taken from the changed item.
        EXPECT_EQ(item->OutputSizeText, tess::FormatSizeText(tess::EstimateOutputSize(*item, true)));
      }
    }
  }
}

TEST(SettingsPanel, SmartFitVideoRateEstimateLooksAtTheNewEncoder) {
  tess::UserNumberFormat::Scoped locale(".");
  tess::ItemListState state;
  state.DvdMode = true;
  state.ItemList.push_back(Item(720, 480));
  SettingsPanelTexts t = BaseTexts();
  t.VideoBitrate = "Smart Fit";
  // 128,000 bit/s are 16,000 bytes per second, the audio part of both sums.
  t.AudioBitrate = "128 kbps";
  t.VideoEncoder = "H264";
  tess::ApplySettingsTexts(state, t);
  // 60 s x (16 + 375) kB/s: the encoder counts 3,000,000 bit/s.
  EXPECT_EQ(state.ItemList[0]->OutputSizeText, "23.5 MB");
  t.VideoEncoder = "MPEG4";  // 80 % of the source's 5,000,000
  tess::ApplySettingsTexts(state, t);
  // Four million bit/s of video make 500,000 bytes per second, with the audio 516,000, and 60
  // seconds of that are 30,960,000 bytes. An estimate made before the new encoder was stored would
  // still give 23.5 MB.
  EXPECT_EQ(state.ItemList[0]->OutputSizeText, "31.0 MB");
}

// The first entry of each list is what the fill falls back to, and for the sample rate that is
// "44100 Hz" because the list has no Smart Fit. The blank before "2 Channels Stereo" and the empty
// audio encoder list are there on purpose, for the fill to deal with.
tess::TFormat Profile() {
  tess::TFormat p;
  p.Resolution = "Smart Fit,320*240,640*480";
  p.VideoBitrateList = "Smart Fit,1000 kbps,1500 kbps";
  p.FrameRateList = "Smart Fit,23.97 fps,25 fps,29.97 fps";
  p.AudioBitrateList = "Smart Fit,12.2 kbps,128 kbps";
  p.SampleRateList = "44100 Hz,48000 Hz";
  p.Channel = "Smart Fit,1 Channel Mono, 2 Channels Stereo";
  p.VideoEnclist = "H264,MPEG4";
  p.AudioEnclist = "";
  p.Norm = 2;
  return p;
}

TEST(SettingsPanel, FillSelectsTheItemsValuesOrTheFirstEntry) {
  for (const char* sep : {".", ","}) {
    tess::UserNumberFormat::Scoped locale(sep);
    SCOPED_TRACE(sep);
    {
      // A fresh, changeable copy for each block, because the fill writes "Default" into a profile
      // that has no audio encoders, and into the item as well.
      tess::TFormat p = Profile();
      TDVDItem item;
      item.Width = 640;
      item.Height = 480;
      item.VideoBitrate = 1'500'000;
      // The selection compares with the texts of the list, so this rate and the 12.2 kbps below
      // are found only if they are matched with a point in either locale.
      item.FrameRate = 23.97;
      item.AudioBitrate = 12'200;
      item.SampleRate = 48000;
      item.Channels = 2;
      item.VideoEncoder = "MPEG4";
      const tess::SettingsPanelFill f = tess::FillSettingsPanelLists(p, item);
      EXPECT_EQ(f.Resolution.Text(), "640*480");
      EXPECT_EQ(f.VideoBitrate.Text(), "1500 kbps");
      EXPECT_EQ(f.FrameRate.Text(), "23.97 fps");
      EXPECT_EQ(f.AudioBitrate.Text(), "12.2 kbps");
      EXPECT_EQ(f.SampleRate.Text(), "48000 Hz");
      EXPECT_EQ(f.Channels.Text(), "2 Channels Stereo");  // blank before it dropped
      EXPECT_EQ(f.VideoEncoder.Text(), "MPEG4");
      EXPECT_EQ(f.Norm.Text(), "NTSC");
      // No audio encoder anywhere: "Default", kept in the profile and the item.
      EXPECT_EQ(f.AudioEncoder.Entries, std::vector<std::string>{"Default"});
      EXPECT_EQ(f.AudioEncoder.Text(), "Default");
      EXPECT_EQ(p.AudioEnclist, "Default");
      EXPECT_EQ(item.AudioEncoder, "Default");
      // What the fill shows writes the item back unchanged.
      SettingsPanelTexts t{f.Resolution.Text(), f.VideoBitrate.Text(), f.FrameRate.Text(), f.Norm.Text(), "Auto",
                           f.VideoEncoder.Text(), f.Channels.Text(), f.AudioEncoder.Text(), "Keep original",
                           f.SampleRate.Text(), f.AudioBitrate.Text()};
      // Works on a copy, so the values checked below are the ones the texts produced or left
      // alone, and the filled item stays as it was.
      TDVDItem again = item;
      tess::ApplySettingsTexts(again, t, true);
      EXPECT_EQ(again.Width, 640);
      EXPECT_EQ(again.VideoBitrate, 1'500'000);
      EXPECT_DOUBLE_EQ(again.FrameRate, 23.97);
      EXPECT_EQ(again.AudioBitrate, 12'200);
      EXPECT_EQ(again.SampleRate, 48000);
      EXPECT_EQ(again.Channels, 2);
    }
    {
      // Values the lists do not hold, -1 among them: the first entry.
      tess::TFormat p = Profile();
      // 30 fps, 22,050 Hz, six channels and VP9 are valid values that the lists lack, while -1 is
      // the stored form of Smart Fit. Both kinds end at the first entry, so for 30 fps the panel
      // shows Smart Fit and not the nearest rate.
      TDVDItem item;
      item.Width = -1;
      item.Height = -1;
      item.VideoBitrate = -1;
      item.FrameRate = 30;
      item.AudioBitrate = -1;
      item.SampleRate = 22050;
      item.Channels = 6;
      item.VideoEncoder = "VP9";
      const tess::SettingsPanelFill f = tess::FillSettingsPanelLists(p, item);
      EXPECT_EQ(f.Resolution.Text(), "Smart Fit");
      EXPECT_EQ(f.VideoBitrate.Text(), "Smart Fit");
      EXPECT_EQ(f.FrameRate.Text(), "Smart Fit");
      EXPECT_EQ(f.AudioBitrate.Text(), "Smart Fit");
      EXPECT_EQ(f.SampleRate.Text(), "44100 Hz");
      EXPECT_EQ(f.Channels.Text(), "Smart Fit");
      EXPECT_EQ(f.VideoEncoder.Text(), "H264");
    }
  }
  // An empty list selects nothing.
  tess::TFormat p = Profile();
  p.Resolution.clear();
  TDVDItem item;
  // -1 means that no entry is selected, as 0 would point at a first entry that does not exist.
  EXPECT_EQ(tess::FillSettingsPanelLists(p, item).Resolution.Selected, -1);
}

// The second audio track has six channels and a language of question marks, which the list shows
// as "Unknow". The three chapters set how many attempts the preview test expects.
TDVDTitleInfo TwoTrackTitle() {
  TDVDTitleInfo t{};
  t.ChapterCount = 3;
  t.AudioCount = 2;
  t.Audio[0] = {0, 0x80, 0, 2, 0, "English"};
  t.Audio[1] = {0, 0x81, 0, 6, 0, "???"};
  t.SubtitleCount = 2;
  t.Subtitles[0] = {0, 0x20, 0, "English"};
  t.Subtitles[1] = {0, 0x21, 0, "French"};
  return t;
}

TEST(SettingsPanel, TrackListsAndTheirChoices) {
  TDVDItem item;
  item.TitleInfo = TwoTrackTitle();
  item.AudioIndex = 2;
  item.SubtitleIndex = 1;
  item.OpenParams.Deinterlace = true;
  // Entry 0 is "Disable", so track n of the list is element n - 1 of the array. An AudioIndex of 2
  // therefore selects the second track, 0x81.
  tess::TrackCombos c = tess::FillTrackCombosLists(item, true);
  EXPECT_EQ(c.Subtitle.Entries, (std::vector<std::string>{"Disable", "English[0x20]", "French[0x21]"}));
  EXPECT_EQ(c.Audio.Entries, (std::vector<std::string>{"Disable", "English[0x80]", "Unknow[0x81]"}));
  EXPECT_EQ(c.Subtitle.Selected, 1);
  EXPECT_EQ(c.Audio.Selected, 2);
  EXPECT_TRUE(c.Deinterlace);

  // Entry 2 leads to Subtitles[1] and its ID 0x21, while entry 0 stores the ID 0, which stands for
  // no subtitle.
  tess::ChooseSubtitle(item, 2, true);
  EXPECT_EQ(item.SubtitleIndex, 2);
  EXPECT_EQ(item.OpenParams.SubtitleID, 0x21);
  tess::ChooseSubtitle(item, 0, true);
  EXPECT_EQ(item.OpenParams.SubtitleID, 0);

  tess::ChooseAudioTrack(item, 2);  // 6 channels, asked for in stereo
  EXPECT_EQ(item.OpenParams.AudioID, 0x81);
  EXPECT_EQ(item.OpenParams.AudioChannels, 2);
  EXPECT_EQ(item.AudioIndex, 2);
  // Set to a value that the choice before did not leave, so the checks show that "Disable" clears
  // the ID but does not reset the channel count.
  item.OpenParams.AudioChannels = 1;
  tess::ChooseAudioTrack(item, 0);  // "Disable": no sound, channels left
  EXPECT_EQ(item.OpenParams.AudioID, 0);
  EXPECT_EQ(item.OpenParams.AudioChannels, 1);
  EXPECT_EQ(item.AudioIndex, 0);

  // No streams: "N/A" alone, selected.
  TDVDItem bare;
  // With no tracks even the position of "Disable" has to fall on the single "N/A" entry.
  bare.AudioIndex = 0;
  c = tess::FillTrackCombosLists(bare, true);
  EXPECT_EQ(c.Subtitle.Entries, std::vector<std::string>{"N/A"});
  EXPECT_EQ(c.Audio.Entries, std::vector<std::string>{"N/A"});
  EXPECT_EQ(c.Audio.Selected, 0);
  // A file item keeps the file load's subtitle choices.
  TDVDItem file;
  // For a file, position 1 means "Disable" and not the first track, because "Keep original" takes
  // position 0. The same index thus has another meaning in each mode.
  file.SubtitleIndex = 1;
  c = tess::FillTrackCombosLists(file, false);
  EXPECT_EQ(c.Subtitle.Entries, (std::vector<std::string>{"Keep original", "Disable"}));
  EXPECT_EQ(c.Subtitle.Text(), "Disable");
  EXPECT_TRUE(c.Audio.Entries.empty());
}

TEST(SettingsPanel, MergeTipIsDueOnceAndHasThreeLines) {
  // Stands in for the stored setting, which the function reaches only through the two callbacks.
  // The tip is due when merging is switched on and the value is still "0", and taking it stores
  // "1", so the second request gets false. A call with merging off must not use the tip up.
  std::string stored = "0";
  const auto read = [&] { return stored; };
  const auto write = [&](const std::string& v) { stored = v; };
  EXPECT_FALSE(tess::TakeMergeTip(false, read, write));
  EXPECT_EQ(stored, "0");
  EXPECT_TRUE(tess::TakeMergeTip(true, read, write));
  EXPECT_EQ(stored, "1");
  EXPECT_FALSE(tess::TakeMergeTip(true, read, write));
  const std::string tip = tess::kMergeTip;
  // Two line feeds separate three lines, with none after the last.
  EXPECT_EQ(std::count(tip.begin(), tip.end(), '\n'), 2);
  EXPECT_EQ(tip.find('\r'), std::string::npos);
  EXPECT_EQ(tip.substr(0, tip.find('\n')), "1.After activate the \"Merge into one file\", all of selected items ");
}

TEST(SettingsPanel, TrackChangeReopensOnlyARunningPreview) {
  tess::ItemListState state;
  state.DvdSourcePath = "/media/disc/";
  TDVDItem item;
  item.TitleInfo = TwoTrackTitle();
  // Starts at chapter 1 and ends at chapter 3, with audio 0x81 and subtitle 0x20. The address
  // expected below writes these IDs in decimal, as 129 and 32.
  item.OpenParams = {2, 1, 3, 0x81, 0x20, 2, false};
  bool stopped = true;
  std::vector<std::string> opened;
  std::vector<int64_t> starts;
  int stops = 0;
  int opensUntilSuccess = 2;  // chapters 1 and 2 fail
  tess::PreviewPlayerSeam player;
  // The callbacks hold references to the locals, so changing `stopped` or `opensUntilSuccess`
  // later changes how the same player behaves.
  player.Stopped = [&] { return stopped; };
  player.PlayPosition = [] { return int64_t(1'500'000); };
  player.StopAndWait = [&] { ++stops; };
  player.SetStartPosition = [&](int64_t p) { starts.push_back(p); };
  player.OpenAndPlay = [&](const std::string& url) {
    opened.push_back(url);
    // The address is recorded before the comparison. With a limit of 2 the first and second
    // attempts give 1 > 2 and 2 > 2 and fail, and the third gives 3 > 2 and succeeds.
    return int(opened.size()) > opensUntilSuccess;
  };
  // A stopped player is left alone: nothing is opened and no stop is requested.
  EXPECT_EQ(tess::ReopenPreview(state, item, true, player), tess::PreviewReopen::NotPlaying);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(stops, 0);

  stopped = false;
  EXPECT_EQ(tess::ReopenPreview(state, item, true, player), tess::PreviewReopen::Reopened);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2], "opendvd:/media/disc/|Title=2,FromChapter=3,ToChapter=3,AudioID=129,SubtitleID=32,"
                       "AudioChannels=2,Deinterlace=0");
  EXPECT_EQ(state.PreviewUrl, opened[2]);
  // The position is set again for each attempt, three times in all, while the player is stopped
  // only once before them. The playing position therefore survives chapters that do not open.
  EXPECT_EQ(starts, std::vector<int64_t>(3, 1'500'000));
  EXPECT_EQ(stops, 1);

  opened.clear();
  // Out of reach for the three chapters, so every attempt fails. The search ends after one attempt
  // per chapter and reports Failed instead of going on.
  opensUntilSuccess = 99;
  EXPECT_EQ(tess::ReopenPreview(state, item, true, player), tess::PreviewReopen::Failed);
  EXPECT_EQ(opened.size(), 3u);
}

}  // namespace
