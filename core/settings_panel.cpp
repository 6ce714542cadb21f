/*
 * Translates between an item's numbers and the texts of the drop-down lists. Filling formats each
 * number exactly as a list entry is spelled and looks that text up; applying parses the chosen
 * texts back into the item and then refreshes its size estimate. The track choices store both the
 * list index and the disc's stream ID in the item, and ReopenPreview hands those OpenParams to the
 * chapter search, so a choice must be made before the preview is reopened.
 */
#include "core/settings_panel.h"

#include <algorithm>

#include "core/dvd_title_loader.h"
#include "core/number_format.h"

namespace tess {
namespace {

constexpr const char* kSmartFit = "Smart Fit";

// The text up to its first blank.
std::string BeforeBlank(const std::string& s) { return s.substr(0, s.find(' ')); }

// The leading run of digits and points; a text whose only other character
// is its last one stays whole (and then is no number).
std::string LeadingNumber(const std::string& s) {
  // "23.97 fps" stops at the blank and gives "23.97"; "25f" ends in its only odd character and
  // comes back whole; "Smart Fit" gives an empty text.
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if ((c >= '0' && c <= '9') || c == '.') continue;
    if (i + 1 == s.size()) return s;
    return s.substr(0, i);
  }
  return s;
}

// These texts must equal the profile's entries letter for letter, otherwise SelectText falls back
// to the first entry.
std::string ChannelsText(int32_t channels) {
  switch (channels) {
    case 1: return "1 Channel Mono";
    case 2: return "2 Channels Stereo";
    case 6: return "6 Channels";
    default: return std::to_string(channels);
  }
}

PanelList ListOf(const std::string& commaList, const std::string& selected) {
  PanelList l;
  l.Entries = SplitCommaList(commaList);
  l.SelectText(selected);
  return l;
}

}  // namespace

std::string PanelList::Text() const {
  // Selected is a public field that can be set without SelectIndex, so its range is checked again
  // here.
  return Selected >= 0 && static_cast<size_t>(Selected) < Entries.size() ? Entries[static_cast<size_t>(Selected)]
                                                                         : std::string();
}

void PanelList::SelectText(const std::string& text) {
  const auto it = std::find(Entries.begin(), Entries.end(), text);
  // Of equal entries the first is selected. A miss is passed on as -1, which leaves the fallback
  // to SelectIndex.
  SelectIndex(it != Entries.end() ? static_cast<int>(it - Entries.begin()) : -1);
}

void PanelList::SelectIndex(int k) {
  Selected = k >= 0 && static_cast<size_t>(k) < Entries.size() ? k : (Entries.empty() ? -1 : 0);
}

SettingsPanelFill FillSettingsPanelLists(TFormat& p, TDVDItem& item) {
  // Must run before the lists are built, since they are split from these very strings.
  if (p.VideoEnclist.empty()) p.VideoEnclist = "Default";
  if (p.AudioEnclist.empty()) p.AudioEnclist = "Default";
  if (item.VideoEncoder.empty()) item.VideoEncoder = "Default";
  if (item.AudioEncoder.empty()) item.AudioEncoder = "Default";
  SettingsPanelFill f;
  f.Resolution = ListOf(p.Resolution, std::to_string(item.Width) + "*" + std::to_string(item.Height));
  // Whole division drops the rest: 1500999 shows as "1500 kbps". The audio rate below is divided
  // as a double, so 12200 keeps its fraction as 12.2.
  f.VideoBitrate = ListOf(p.VideoBitrateList, std::to_string(item.VideoBitrate / 1000) + " kbps");
  f.FrameRate = ListOf(p.FrameRateList, FormatGeneral(item.FrameRate) + " fps");
  f.VideoEncoder = ListOf(p.VideoEnclist, item.VideoEncoder);
  f.AudioBitrate = ListOf(p.AudioBitrateList, FormatGeneral(static_cast<double>(item.AudioBitrate) / 1000.0) + " kbps");
  f.SampleRate = ListOf(p.SampleRateList, std::to_string(item.SampleRate) + " Hz");
  f.Channels = ListOf(p.Channel, ChannelsText(item.Channels));
  f.AudioEncoder = ListOf(p.AudioEnclist, item.AudioEncoder);
  f.Norm.Entries = kNormEntries;
  f.Norm.Selected = p.Norm >= 0 && p.Norm < 3 ? p.Norm : 0;
  return f;
}

void ApplySettingsTexts(TDVDItem& item, const SettingsPanelTexts& t, bool dvdMode) {
  if (t.Resolution == kSmartFit) {
    item.Width = item.SourceWidth;
    item.Height = item.SourceHeight;
  } else if (const size_t star = t.Resolution.find('*'); star != std::string::npos) {
    // Each half is parsed by itself, so a bad width keeps the old width while a good height is
    // still taken. A text without "*" changes neither.
    item.Width = ParseInt32(t.Resolution.substr(0, star)).value_or(item.Width);
    item.Height = ParseInt32(t.Resolution.substr(star + 1)).value_or(item.Height);
  }
  if (!t.VideoBitrate.empty()) {
    const auto k = ParseInt32(BeforeBlank(t.VideoBitrate));
    // Widened to 64 bits before multiplying, as a large kbps number times 1000 can exceed 32 bits.
    // Without a number the old rate is cut to whole thousands, 1500999 becoming 1500000.
    item.VideoBitrate = k ? static_cast<int64_t>(*k) * 1000 : item.VideoBitrate / 1000 * 1000;
    // Comes after the parse on purpose: "Smart Fit" yields no number there, and -1 then replaces
    // whatever that step left. The other rates follow the same order.
    if (t.VideoBitrate == kSmartFit) item.VideoBitrate = -1;
  }
  if (!t.AudioBitrate.empty()) {
    const double k = ParseDecimal(BeforeBlank(t.AudioBitrate))
                         .value_or(static_cast<double>(item.AudioBitrate) / 1000.0);
    // Rounding is needed because a decimal such as 12.2 has no exact binary form, so the product
    // may miss the whole number slightly.
    item.AudioBitrate = RoundHalfEven(k * 1000.0).value_or(item.AudioBitrate);
    if (t.AudioBitrate == kSmartFit) item.AudioBitrate = -1;
  }
  item.VideoEncoder = t.VideoEncoder;
  if (!t.FrameRate.empty()) {
    item.FrameRate = ParseDecimal(LeadingNumber(t.FrameRate)).value_or(item.FrameRate);
    if (t.FrameRate == kSmartFit) item.FrameRate = -1;
  }
  item.AspectRatio = t.AspectRatio;
  item.AudioEncoder = t.AudioEncoder;
  if (!t.SampleRate.empty()) {
    if (const auto r = ParseInt32(LeadingNumber(t.SampleRate))) item.SampleRate = *r;
    if (t.SampleRate == kSmartFit) item.SampleRate = -1;
  }
  if (!t.Channels.empty() && t.Channels[0] >= '0' && t.Channels[0] <= '9') {
    // Only the first digit counts: "2 Channels Stereo" gives 2, and 5 to 9 all become 6, the one
    // multichannel layout ChannelsText has a wording for.
    item.Channels = t.Channels[0] - '0';
    if (item.Channels >= 5) item.Channels = 6;
  }
  if (t.Channels == kSmartFit) item.Channels = -1;
  // "Keep original" is no number and so is stored as -1.
  item.Volume = ParseInt32(t.Volume).value_or(-1);
  // Has to follow the assignments above, because the estimate is made from the item's new values.
  item.OutputSizeText = FormatSizeText(EstimateOutputSize(item, dvdMode));
  item.StatusText = "Ready";
}

void ApplySettingsTexts(ItemListState& state, const SettingsPanelTexts& texts) {
  for (auto& item : state.ItemList) ApplySettingsTexts(*item, texts, state.DvdMode);
}

TrackCombos FillTrackCombosLists(const TDVDItem& item, bool dvdItem) {
  TrackCombos c;
  if (dvdItem) {
    c.Subtitle.Entries = DvdSubtitleEntries(item.TitleInfo);
    c.Audio.Entries = DvdAudioEntries(item.TitleInfo);
    c.Deinterlace = item.OpenParams.Deinterlace;
  } else {
    c.Subtitle.Entries = {"Keep original", "Disable"};
  }
  // The entries must be in place first, since SelectIndex checks against their count. A stored
  // index beyond the list shows the first entry but stays unchanged in the item.
  c.Subtitle.SelectIndex(item.SubtitleIndex);
  if (dvdItem) c.Audio.SelectIndex(item.AudioIndex);
  return c;
}

void ChooseSubtitle(TDVDItem& item, int k, bool dvdItem) {
  item.SubtitleIndex = k;
  if (!dvdItem) return;
  // The clamp keeps a negative or oversized count from letting k reach past DVD_MAX_SUBTITLES.
  const int count = std::clamp(item.TitleInfo.SubtitleCount, 0, DVD_MAX_SUBTITLES);
  // Entry 0 is no subtitle, so entry k belongs to Subtitles[k - 1]; entry 0 or a k beyond the
  // count sets ID 0.
  item.OpenParams.SubtitleID = k >= 1 && k <= count ? item.TitleInfo.Subtitles[k - 1].ID : 0;
}

void ChooseAudioTrack(TDVDItem& item, int k) {
  const int count = std::clamp(item.TitleInfo.AudioCount, 0, DVD_MAX_AUDIO);
  item.AudioIndex = k;
  if (k >= 1 && k <= count) {
    const TDVDAudioInfo& a = item.TitleInfo.Audio[k - 1];
    item.OpenParams.AudioID = a.ID;
    // At most two channels are requested: a six-channel track is opened with 2, a mono one with 1.
    item.OpenParams.AudioChannels = a.Channels <= 2 ? a.Channels : 2;
  } else {
    // "Disable" (or "N/A"): the title is read without sound.
    item.OpenParams.AudioID = 0;
  }
}

bool TakeMergeTip(bool checked, const std::function<std::string()>& readMergeTip,
                  const std::function<void(const std::string&)>& writeMergeTip) {
  // An unchecked box returns before the setting is read. If writeMergeTip throws, the exception
  // reaches the caller and true is never returned.
  if (!checked || readMergeTip() != "0") return false;
  writeMergeTip("1");
  return true;
}

PreviewReopen ReopenPreview(ItemListState& state, const TDVDItem& item, bool dvdItem, PreviewPlayerSeam& player) {
  if (!player.Stopped || player.Stopped()) return PreviewReopen::NotPlaying;
  // Read before the player is stopped, while the running preview can still report where it is.
  const int64_t position = player.PlayPosition ? player.PlayPosition() : 0;
  if (player.StopAndWait) player.StopAndWait();
  // Runs once for each address tried. PreviewUrl is set before the attempt, so after a failure it
  // names the last address tried, and the start position is given anew before each open. Without
  // an OpenAndPlay function each attempt counts as failed.
  auto open = [&](const std::string& url) {
    state.PreviewUrl = url;
    if (player.ProcessEvents) player.ProcessEvents();
    if (player.SetStartPosition) player.SetStartPosition(position);
    return player.OpenAndPlay && player.OpenAndPlay(url);
  };
  if (!dvdItem) return open(item.InputName) ? PreviewReopen::Reopened : PreviewReopen::Failed;
  return FirstChapterThatOpens(state.DvdSourcePath, item.OpenParams, 1, item.TitleInfo.ChapterCount, open) > 0
             ? PreviewReopen::Reopened
             : PreviewReopen::Failed;
}

}  // namespace tess
