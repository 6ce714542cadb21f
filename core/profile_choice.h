// The profile chooser's bookkeeping, free of widgets: which profiles each of
// its four tabs shows and where their icons stand, the list of recently
// chosen profiles kept in the settings file, and what choosing a profile
// does to the items and the stored settings.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/item_model.h"

namespace tess {

inline constexpr int kChooserPageCount = 4;
inline constexpr int kRecentPage = 0;
inline constexpr int kRecentProfiles = 16;
inline constexpr int kEmptyRecent = -1;
// Page 0 lists the recent choices; page k (1..3) the profiles of category k.
inline constexpr std::array<std::string_view, kChooserPageCount> kChooserPageCaptions = {"Recent", "Video", "Audio",
                                                                                        "Apple"};
inline constexpr int kDefaultChooserPage = 1;

// The settings file as the chooser sees it: text by section and key, the
// caller's default when missing. Writes may throw (SettingsWriteError).
struct ProfileSettingsIO {
  std::function<std::string(const std::string& section, const std::string& key, const std::string& def)> Read;
  std::function<void(const std::string& section, const std::string& key, const std::string& value)> Write;
};

// Recent_1 .. Recent_16 in key order; kEmptyRecent marks an empty place.
using RecentProfiles = std::array<int32_t, kRecentProfiles>;

// [ProFiles] "Default"; a value that is no number or no index of a
// catalogue of profileCount profiles reads as 0.
int32_t ReadDefaultProfile(const ProfileSettingsIO& io, size_t profileCount);
// [ProFiles] "Recent_1" .. "Recent_16"; values that are no number or no
// index of the catalogue read as empty places.
RecentProfiles ReadRecentProfiles(const ProfileSettingsIO& io, size_t profileCount);
// Writes all sixteen keys, the last first.
void WriteRecentProfiles(const ProfileSettingsIO& io, const RecentProfiles& recent);

// The list after `chosen` became the current profile: it goes first, the
// others move down one place (the sixteenth falls off), and where it stood
// before an empty place is left rather than closing up.
RecentProfiles PushRecent(const RecentProfiles& before, int32_t chosen);

// The profile indexes a page shows, in order: the recent page its
// non-empty places, the others the profiles of their category in
// catalogue order.
std::vector<int32_t> PageProfiles(int page, const std::vector<TFormat>& profiles, const RecentProfiles& recent);

// Where the n-th icon of a page (from 0) stands on the chooser's drawing
// area: eight a row, 95 pixels apart from x 16, rows 120 pixels apart from
// y 40.
struct IconPlace {
  int X = 0, Y = 0;
  bool operator==(const IconPlace&) const = default;
};
IconPlace PageIconPlace(int n);

// Copies profile `chosen` into every item of the list, with the output
// size worked out afresh from the copied values and the status "Ready".
// std::out_of_range for an index outside the catalogue.
void ApplyProfileToItems(ItemListState& state, const std::vector<TFormat>& profiles, int32_t chosen);

// What a click on a profile's icon stores. [LastClick] always; when the
// profile differs from the current one, also [ProFiles] "Default" and the
// recent list pushed from its stored state. The catalogue's CurrentProfile
// changes before anything is written, so a failing write (it throws) loses
// only what the file would have kept.
struct ProfileChoice {
  bool Changed = false;   // the profile differs from the one current before
  RecentProfiles Recent;  // the list as stored after the choice
};
ProfileChoice RecordProfileChoice(TCatalogue& catalogue, int32_t chosen, std::string_view pageCaption,
                                  const ProfileSettingsIO& io);

}  // namespace tess
