// The profile chooser's bookkeeping: the recent list in the settings file,
// the pages' profiles and icon places, and what a choice does to the items
// and the stored settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/profile_choice.h"
#include "core/settings_file.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

// Settings store held in memory. IO() hands out a reader and a writer that both work on the map
// under "section/key" names, so a test can seed values, run the code and read the result back.
// Both functions capture this, so the MemoryIO has to outlive every use of what IO() returned.
struct MemoryIO {
  std::map<std::string, std::string> values;
  std::vector<std::string> writes;
  ProfileSettingsIO IO() {
    return {[this](const std::string& s, const std::string& k, const std::string& def) {
              auto it = values.find(s + "/" + k);
              // The default comes back only for a missing key. A key stored with an empty text
              // returns that empty text, which makes it a case of its own for the readers.
              return it == values.end() ? def : it->second;
            },
            [this](const std::string& s, const std::string& k, const std::string& v) {
              values[s + "/" + k] = v;
              // The log keeps the order and the repeats of the writes, which the map alone would
              // lose.
              writes.push_back(s + "/" + k + "=" + v);
            }};
  }
  // Seeds the map directly, so nothing is logged in writes. Keys count from 1: r[0] becomes
  // Recent_1. Places beyond the end of r stay missing.
  void SetRecent(const std::vector<int>& r) {
    for (size_t i = 0; i < r.size(); ++i) values["ProFiles/Recent_" + std::to_string(i + 1)] = std::to_string(r[i]);
  }
};

// Builds a whole list from its first places and fills the rest with kEmptyRecent. The head must
// not be longer than the list, since r[i] is not bounds-checked.
RecentProfiles List(std::vector<int> head) {
  RecentProfiles r;
  r.fill(kEmptyRecent);
  for (size_t i = 0; i < head.size(); ++i) r[i] = head[i];
  return r;
}

// One profile for each category given. The name is taken from the size before the push, so the
// profile at index 2 is called "P2".
std::vector<TFormat> Profiles(const std::vector<int>& categories) {
  std::vector<TFormat> out;
  for (int c : categories) {
    TFormat f;
    f.CategoryID = c;
    f.Name = "P" + std::to_string(out.size());
    out.push_back(f);
  }
  return out;
}

TEST(ProfileChoice, PushRecentMovesDownLeavesHolesAndDropsTheLast) {
  RecentProfiles full;
  for (int i = 0; i < kRecentProfiles; ++i) full[static_cast<size_t>(i)] = 100 + i;
  RecentProfiles fullPushed = List({3});
  // The expected list is 3, 100, 101 and so on up to 114; 115 falls off the end.
  for (int i = 1; i < kRecentProfiles; ++i) fullPushed[static_cast<size_t>(i)] = 100 + i - 1;
  // 108 stood at index 8. Everything moves down one, so its hole lands at index 9, between 107 and
  // 109. The hole does not save the last entry: 115 is still dropped.
  RecentProfiles fullRepeat = List({108, 100, 101, 102, 103, 104, 105, 106, 107, -1, 109, 110, 111, 112, 113, 114});
  const struct {
    const char* what;
    RecentProfiles before;
    int chosen;
    RecentProfiles after;
  } cases[] = {
      {"first start", List({}), 4, List({4})},
      {"an earlier place of the choice becomes a hole", List({5, 7, 9}), 7, List({7, 5, -1, 9})},
      {"holes move down with the others", List({5, -1, 9}), 2, List({2, 5, -1, 9})},
      {"a full list drops its sixteenth", full, 3, fullPushed},
      {"the choice in a full list", full, 108, fullRepeat},
  };
  for (const auto& c : cases) EXPECT_EQ(PushRecent(c.before, c.chosen), c.after) << c.what;
}

TEST(ProfileChoice, StoredIndexesOutsideTheCatalogueOrNoNumbersReadAsEmpty) {
  MemoryIO m;
  m.SetRecent({3, -1, 99, 0});
  m.values["ProFiles/Recent_5"] = "abc";
  m.values["ProFiles/Recent_6"] = "";
  m.values["ProFiles/Recent_7"] = "0x2";
  m.values["ProFiles/Recent_8"] = "-7";
  m.values["ProFiles/Recent_9"] = "9";
  // With ten profiles 9 is the last valid index, so 99 and -7 read as holes, as do the word and
  // the empty text. "0x2" is read as hexadecimal and gives 2. Bad places stay in the list as
  // holes, so the later ones keep their position.
  EXPECT_EQ(ReadRecentProfiles(m.IO(), 10), List({3, -1, -1, 0, -1, -1, 2, -1, 9}));
  EXPECT_EQ(ReadRecentProfiles(MemoryIO().IO(), 10), List({}));

  // The default falls back to profile 0, not to a hole. "10" is the first index past a catalogue
  // of ten. The empty text here stands for a key that is not stored at all, as the next lines
  // show.
  for (const auto& [stored, expected] : std::vector<std::pair<std::string, int>>{
           {"", 0}, {"4", 4}, {"9", 9}, {"10", 0}, {"-1", 0}, {"four", 0}, {"0x3", 3}}) {
    MemoryIO d;
    if (!stored.empty()) d.values["ProFiles/Default"] = stored;
    EXPECT_EQ(ReadDefaultProfile(d.IO(), 10), expected) << "'" << stored << "'";
  }
}

TEST(ProfileChoice, PagesHoldTheirCategoryOrTheRecentPlacesAndStandEightARow) {
  const std::vector<TFormat> p = Profiles({1, 1, 2, 3, 3, 2, 1});
  const RecentProfiles recent = List({4, -1, 0, 12, 4});
  // Page 0 follows the recent order. The hole and 12, which lies past the seven profiles, are
  // skipped, while the repeated 4 is shown twice.
  EXPECT_EQ(PageProfiles(0, p, recent), (std::vector<int32_t>{4, 0, 4}));
  EXPECT_EQ(PageProfiles(1, p, recent), (std::vector<int32_t>{0, 1, 6}));
  EXPECT_EQ(PageProfiles(2, p, recent), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(PageProfiles(3, p, recent), (std::vector<int32_t>{3, 4}));
  EXPECT_TRUE(PageProfiles(0, p, List({})).empty());

  // Columns stand 95 apart and rows 120: icon 7 is at 16 + 7 * 95 = 681, and icon 8 starts the
  // second row at 16, 160.
  const std::pair<int, IconPlace> places[] = {
      {0, {16, 40}}, {1, {111, 40}}, {7, {681, 40}}, {8, {16, 160}}, {15, {681, 160}}};
  for (const auto& [n, place] : places) EXPECT_EQ(PageIconPlace(n), place) << n;
}

TEST(ProfileChoice, ShippedCatalogueFillsTheThreeCategoryPages) {
  const std::vector<TFormat> p = LoadCatalogue(std::string(TESS_PROGRAM_DIR) + "/format.dat");
  size_t total = 0;
  // Starts at 1, because page 0 shows the recent profiles and not a category.
  for (int page = 1; page < kChooserPageCount; ++page) {
    const std::vector<int32_t> ids = PageProfiles(page, p, List({}));
    EXPECT_FALSE(ids.empty()) << kChooserPageCaptions[static_cast<size_t>(page)];
    // Within the two rows of the chooser's frame.
    EXPECT_LE(ids.size(), 16u) << kChooserPageCaptions[static_cast<size_t>(page)];
    for (int32_t i : ids) EXPECT_EQ(p[static_cast<size_t>(i)].CategoryID, page);
    total += ids.size();
  }
  // Each page holds only its own category, so equal totals prove that no shipped profile has a
  // category without a page.
  EXPECT_EQ(total, p.size());
}

TEST(ProfileChoice, ApplyingToItemsWorksOutEachSizeFromTheCopiedValues) {
  std::vector<TFormat> p = Profiles({1, 1});
  for (auto& f : p) {
    f.Format = ".mp4";
    f.VideoBitrate = -1;
    f.AudioBitrate = 128000;
  }
  p[0].VideoEncoder = "H264";
  p[1].VideoEncoder = "mpeg4";
  ItemListState s;
  s.DvdMode = true;
  for (int64_t src : {5'000'000, 2'000'000}) {
    auto it = std::make_unique<TDVDItem>();
    it->Duration = 80'000'000;
    it->SourceVideoBitrate = src;
    it->VideoBitrate = 1'000'000;  // what the profile before held
    it->StatusText = "Done";
    s.ItemList.push_back(std::move(it));
  }
  // Applies the profile, then copies each finished item and replaces only its video rate with the
  // one the estimate should have counted. Equal size texts show that the size came from the new
  // values and not from the 1,000,000 left by the profile before.
  auto expect = [&](int profile, int64_t video0, int64_t video1) {
    ApplyProfileToItems(s, p, profile);
    for (size_t i = 0; i < 2; ++i) {
      TDVDItem probe = *s.ItemList[i];
      probe.VideoBitrate = i == 0 ? video0 : video1;
      EXPECT_EQ(s.ItemList[i]->OutputSizeText, FormatSizeText(EstimateOutputSize(probe, true))) << profile << i;
      EXPECT_EQ(s.ItemList[i]->StatusText, "Ready");
      EXPECT_EQ(s.ItemList[i]->ProfileName, p[static_cast<size_t>(profile)].Name);
    }
  };
  expect(0, 3'000'000, 3'000'000);    // H264 with "as the source" counts 3 Mbit/s on DVD items
  // 80 % of 5,000,000 is 4,000,000, and of 2,000,000 it is 1,600,000.
  expect(1, 4'000'000, 1'600'000);    // others 80 % of the title's rate
  // Guards the checks above: if the size text were too coarse to tell these two rates apart, they
  // would prove little.
  EXPECT_NE(s.ItemList[0]->OutputSizeText, s.ItemList[1]->OutputSizeText);
  EXPECT_THROW(ApplyProfileToItems(s, p, 2), std::out_of_range);
  EXPECT_THROW(ApplyProfileToItems(s, p, -1), std::out_of_range);
}

TEST(ProfileChoice, ChoiceStoresLastClickAlwaysAndDefaultAndRecentOnlyOnAChange) {
  TCatalogue cat;
  cat.Profiles = Profiles({1, 1, 1, 2, 2, 2, 3, 3, 3, 3});
  cat.CurrentProfile = 5;
  MemoryIO m;
  m.SetRecent({5, 7, 9});

  // Choosing the current profile again stores the click and nothing else; the recent list comes
  // back as it was read.
  ProfileChoice same = RecordProfileChoice(cat, 5, "Audio", m.IO());
  EXPECT_FALSE(same.Changed);
  EXPECT_EQ(m.writes, (std::vector<std::string>{"LastClick/Root=Audio", "LastClick/Subitem=5"}));
  EXPECT_EQ(same.Recent, List({5, 7, 9}));
  EXPECT_EQ(cat.CurrentProfile, 5);

  m.writes.clear();
  ProfileChoice changed = RecordProfileChoice(cat, 7, "Apple", m.IO());
  EXPECT_TRUE(changed.Changed);
  EXPECT_EQ(cat.CurrentProfile, 7);
  EXPECT_EQ(changed.Recent, List({7, 5, -1, 9}));
  // Two entries for the last click, one for the default and sixteen for the recent places, holes
  // included.
  ASSERT_EQ(m.writes.size(), 2u + 1u + 16u);
  EXPECT_EQ(m.writes[2], "ProFiles/Default=7");
  // The recent places are written from the last to the first, so Recent_1 is the final write.
  EXPECT_EQ(m.writes[3], "ProFiles/Recent_16=-1");
  EXPECT_EQ(m.writes.back(), "ProFiles/Recent_1=7");
  EXPECT_EQ(ReadRecentProfiles(m.IO(), cat.Profiles.size()), changed.Recent);
  EXPECT_EQ(ReadDefaultProfile(m.IO(), cat.Profiles.size()), 7);
}

TEST(ProfileChoice, RoundTripsThroughTheSettingsFile) {
  std::string dir = (fs::temp_directory_path() / "tess-choice-XXXXXX").string();
  // mkdtemp puts the real name into the buffer in place of the X's, so dir names the new folder
  // from here on.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const IniFile file(dir + "/Se001.ini");
  {
    std::ofstream out(dir + "/Se001.ini");
    // Three kinds of bad value: a default that is no number, an empty place, and index 40 in a
    // catalogue of four. Only Recent_1=2 survives the reading.
    out << "[Setup]\nOutputDIR=/x\n[ProFiles]\nDefault=banana\nRecent_1=2\nRecent_2=\nRecent_3=40\n";
  }
  const ProfileSettingsIO io{
      [&](const std::string& s, const std::string& k, const std::string& d) { return file.ReadString(s, k, d); },
      [&](const std::string& s, const std::string& k, const std::string& v) { file.WriteString(s, k, v); }};
  TCatalogue cat;
  cat.Profiles = Profiles({1, 1, 2, 3});
  cat.CurrentProfile = ReadDefaultProfile(io, cat.Profiles.size());
  EXPECT_EQ(cat.CurrentProfile, 0);
  EXPECT_EQ(ReadRecentProfiles(io, cat.Profiles.size()), List({2}));
  RecordProfileChoice(cat, 3, "Apple", io);
  RecordProfileChoice(cat, 2, "Audio", io);
  // Choosing 3 gives 3, 2; choosing 2 then moves it to the front and leaves a hole where it stood,
  // giving 2, 3, -1.
  EXPECT_EQ(ReadRecentProfiles(io, cat.Profiles.size()), List({2, 3, -1}));
  EXPECT_EQ(ReadDefaultProfile(io, cat.Profiles.size()), 2);
  EXPECT_EQ(file.ReadString("LastClick", "Root", ""), "Audio");
  // A key of another section must survive the rewriting of the file.
  EXPECT_EQ(file.ReadString("Setup", "OutputDIR", ""), "/x");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tess
