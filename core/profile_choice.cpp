/*
 * Keeps the profile chooser's state through the caller's ProfileSettingsIO and works out what its
 * pages show. Both readers go through ReadIndex, so a stored index outside the catalogue becomes
 * their fallback value. RecordProfileChoice reads the recent list, pushes the choice and writes
 * the result, while ApplyProfileToItems changes the items and touches no settings.
 */
#include "core/profile_choice.h"

#include <optional>
#include <stdexcept>

#include "core/settings_file.h"
#include "core/settings_keys.h"

namespace tess {

namespace {

constexpr const char* kSection = "ProFiles";

// A stored index of the catalogue, or nothing when the value is no number
// or lies outside it (a settings file from a larger catalogue).
std::optional<int32_t> ReadIndex(const ProfileSettingsIO& io, std::string_view key, size_t profileCount) {
  // Without a reader each key counts as missing, so the callers' fallbacks apply.
  if (!io.Read) return std::nullopt;
  const std::optional<int32_t> v = ParseIniInteger(io.Read(kSection, std::string(key), ""));
  // With 20 profiles 19 passes and 20 does not; an empty catalogue accepts no index.
  if (!v || *v < 0 || static_cast<size_t>(*v) >= profileCount) return std::nullopt;
  return v;
}

}  // namespace

int32_t ReadDefaultProfile(const ProfileSettingsIO& io, size_t profileCount) {
  return ReadIndex(io, setting::Default.Name, profileCount).value_or(0);
}

RecentProfiles ReadRecentProfiles(const ProfileSettingsIO& io, size_t profileCount) {
  RecentProfiles out;
  for (int n = 1; n <= kRecentProfiles; ++n)
    out[static_cast<size_t>(n - 1)] = ReadIndex(io, RecentKey(n).Name, profileCount).value_or(kEmptyRecent);
  return out;
}

void WriteRecentProfiles(const ProfileSettingsIO& io, const RecentProfiles& recent) {
  // A Write that throws leaves the lower-numbered keys at their old values.
  for (int n = kRecentProfiles; n >= 1; --n)
    io.Write(kSection, std::string(RecentKey(n).Name), std::to_string(recent[static_cast<size_t>(n - 1)]));
}

RecentProfiles PushRecent(const RecentProfiles& before, int32_t chosen) {
  RecentProfiles out;
  out[0] = chosen;
  // Choosing 5 with 3, 7, 5 stored gives 5, 3, 7, -1: the old place of 5 moves down as a gap.
  for (size_t k = 1; k < out.size(); ++k) out[k] = before[k - 1] == chosen ? kEmptyRecent : before[k - 1];
  return out;
}

std::vector<int32_t> PageProfiles(int page, const std::vector<TFormat>& profiles, const RecentProfiles& recent) {
  std::vector<int32_t> out;
  // The range test drops kEmptyRecent along with any index the catalogue lacks.
  if (page == kRecentPage)
    for (int32_t r : recent)
      if (r >= 0 && static_cast<size_t>(r) < profiles.size()) out.push_back(r);
  for (size_t i = 0; i < profiles.size(); ++i)
    if (profiles[i].CategoryID == page) out.push_back(static_cast<int32_t>(i));
  return out;
}

IconPlace PageIconPlace(int n) {
  // The cursor walk of the layout: x += 95, wrapping once x passes 760.
  constexpr int kPerRow = 8;
  // Icon 9 is the second of the second row: x 111, y 160.
  return {16 + 95 * (n % kPerRow), 40 + 120 * (n / kPerRow)};
}

void ApplyProfileToItems(ItemListState& state, const std::vector<TFormat>& profiles, int32_t chosen) {
  // Tested before the loop, so a bad index throws with no item changed, even for an empty list.
  if (chosen < 0 || static_cast<size_t>(chosen) >= profiles.size())
    throw std::out_of_range("profile index outside the catalogue");
  for (auto& item : state.ItemList) {
    ApplyProfile(*item, profiles, chosen);
    item->OutputSizeText = FormatSizeText(EstimateOutputSize(*item, state.DvdMode));
    item->StatusText = "Ready";
  }
}

ProfileChoice RecordProfileChoice(TCatalogue& catalogue, int32_t chosen, std::string_view pageCaption,
                                  const ProfileSettingsIO& io) {
  ProfileChoice r;
  // Must be compared before CurrentProfile is overwritten below.
  r.Changed = chosen != catalogue.CurrentProfile;
  r.Recent = ReadRecentProfiles(io, catalogue.Profiles.size());
  // Pushing the profile already at the front would only open a gap behind it: 5, 3 would become 5,
  // -1, 3.
  if (r.Changed) {
    catalogue.CurrentProfile = chosen;
    r.Recent = PushRecent(r.Recent, chosen);
  }
  io.Write(std::string(setting::Root.Section), std::string(setting::Root.Name), std::string(pageCaption));
  io.Write(std::string(setting::Subitem.Section), std::string(setting::Subitem.Name), std::to_string(chosen));
  if (r.Changed) {
    io.Write(kSection, std::string(setting::Default.Name), std::to_string(chosen));
    WriteRecentProfiles(io, r.Recent);
  }
  return r;
}

}  // namespace tess
