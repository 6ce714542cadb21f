// The settings panel without widgets: what its lists offer and select for
// a profile and an item, what their texts write into the items, the track
// lists of a DVD title and their choices, the merge tip and the reopening
// of the preview after a track change.
//
// Numbers in the list texts ("23.97 fps", "12.2 kbps") are read and written
// with a point whatever the user's locale, as the catalogue writes them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/item_model.h"

namespace tess {

// A drop-down list's entries and its selection (-1: none).
struct PanelList {
  std::vector<std::string> Entries;
  int Selected = -1;
  std::string Text() const;  // the selected entry, empty when none
  // Selects the entry equal to text; else the first entry when there is one.
  void SelectText(const std::string& text);
  // Entry k when there is one, else the first entry, else none.
  void SelectIndex(int k);
};

// What FillSettingsPanel puts into the profile lists and Norm.
struct SettingsPanelFill {
  PanelList Resolution, VideoEncoder, VideoBitrate, FrameRate, Channels, AudioEncoder, AudioBitrate,
      SampleRate, Norm;
};

inline const std::vector<std::string> kNormEntries = {"Auto", "PAL", "NTSC"};
inline const std::vector<std::string> kAspectEntries = {"Auto", "4:3", "16:9", "37:20", "47:20"};
inline const std::vector<std::string> kVolumeEntries = {"Keep original", "255", "225", "200", "180",
                                                        "150", "100", "50", "0"};
inline const std::vector<std::string> kVbrEntries = {"Highest", "Medium", "Lowest"};

// The lists for profile and item. An empty encoder list of the profile
// becomes "Default" in the profile itself, an empty encoder of the item
// "Default" in the item, so the lists never stand empty.
SettingsPanelFill FillSettingsPanelLists(TFormat& profile, TDVDItem& item);

// The texts the eleven settings lists show.
struct SettingsPanelTexts {
  std::string Resolution, VideoBitrate, FrameRate, Norm, AspectRatio, VideoEncoder, Channels, AudioEncoder,
      Volume, SampleRate, AudioBitrate;
};

// Writes the texts into one item (old values stay where a text is no
// number) and recomputes its output size and status.
void ApplySettingsTexts(TDVDItem& item, const SettingsPanelTexts& texts, bool dvdMode);
// The same for every item of the list, in list order.
void ApplySettingsTexts(ItemListState& state, const SettingsPanelTexts& texts);

// The track lists of the current item.
struct TrackCombos {
  PanelList Subtitle, Audio;
  bool Deinterlace = false;
};
// DVD items: the title's subtitle and audio entries with the item's
// choices selected. File items: the subtitle list of the file load ("Keep
// original", "Disable") and an empty audio list.
TrackCombos FillTrackCombosLists(const TDVDItem& item, bool dvdItem);

// Entry k of the subtitle list chosen for the current item.
void ChooseSubtitle(TDVDItem& item, int k, bool dvdItem);
// Entry k of the audio-track list chosen; entry 0 ("Disable") asks the disc
// for no sound at all.
void ChooseAudioTrack(TDVDItem& item, int k);

// The merge tip, shown once: lines end in "\n" (Qt breaks lines only there).
inline constexpr const char* kMergeTip =
    "1.After activate the \"Merge into one file\", all of selected items \n"
    "  will be merged to one video file. \n"
    "2.If you have used video cutting, this function will be disabled.";
// The tip is due when "Merge into one file" becomes checked and [Setup]
// Merge_Tip still reads "0"; it is then marked as shown ("1").
bool TakeMergeTip(bool checked, const std::function<std::string()>& readMergeTip,
                  const std::function<void(const std::string&)>& writeMergeTip);

inline constexpr const char* kPreviewReopenFailed = "Open DVD Error! Code=003";

// The player as the reopen after a track change uses it.
struct PreviewPlayerSeam {
  std::function<bool()> Stopped;                 // PlayerStopped
  std::function<int64_t()> PlayPosition;
  std::function<void()> StopAndWait;
  std::function<void(int64_t)> SetStartPosition;
  std::function<bool(const std::string& url)> OpenAndPlay;
  std::function<void()> ProcessEvents;
};

enum class PreviewReopen { NotPlaying, Reopened, Failed };
// Reopens the running preview of item with its new tracks: a DVD item from
// the first of its chapters that opens, a file item from its file, at the
// position it had. The caller wraps it in the busy state and shows
// kPreviewReopenFailed on Failed.
PreviewReopen ReopenPreview(ItemListState& state, const TDVDItem& item, bool dvdItem, PreviewPlayerSeam& player);

}  // namespace tess
