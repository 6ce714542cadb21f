/*
 * Joins the separately declared key constants and the sixteen generated Recent_n keys into one
 * table fixed at compile time, and turns each typed read or write into a single access of the
 * settings file. A Settings object holds nothing but its folder: each call checks the key's form
 * first, then makes a new IniFile from the path. The profile readers go through ReadInteger and
 * then replace an index the catalogue does not have.
 */
#include "core/settings_keys.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <stdexcept>

namespace tess {

namespace {

constexpr std::array<std::string_view, kRecentCount> kRecentNames = {
    "Recent_1",  "Recent_2",  "Recent_3",  "Recent_4",  "Recent_5",  "Recent_6",
    "Recent_7",  "Recent_8",  "Recent_9",  "Recent_10", "Recent_11", "Recent_12",
    "Recent_13", "Recent_14", "Recent_15", "Recent_16"};

// The names come from string literals because SettingKey keeps only views, and a literal lives as
// long as the program. Element i holds Recent_(i+1), so keys[0] is Recent_1.
constexpr std::array<SettingKey, kRecentCount> MakeRecentKeys() {
  std::array<SettingKey, kRecentCount> keys{};
  for (int i = 0; i < kRecentCount; ++i)
    keys[static_cast<size_t>(i)] = SettingKey{"ProFiles", kRecentNames[static_cast<size_t>(i)],
                                              SettingForm::Integer, "", -1};
  return keys;
}

// Needs static storage: the table keeps pointers to these elements and RecentKey hands out
// references to them.
constexpr std::array<SettingKey, kRecentCount> kRecentKeys = MakeRecentKeys();

// A new key constant must be added here too, or AllSettingKeys will not list it. The array takes
// its size from this list.
constexpr std::array kNamedKeys = {
    &setting::Snap,       &setting::OutputDIR,  &setting::SnapDIR, &setting::LoadDVDTip,
    &setting::LoadDVDMode, &setting::Merge_Tip, &setting::Date,    &setting::Date_count,
    &setting::ThreadMode, &setting::BatchCount, &setting::Sound,   &setting::SoundFile,
    &setting::Updata,     &setting::Autoupdata, &setting::UpdateServer, &setting::Default,
    &setting::Root,       &setting::Subitem};

// Table order: [Setup], [ProFiles] Default, Recent_1 .. Recent_16, [LastClick].
constexpr std::array<const SettingKey*, kNamedKeys.size() + kRecentCount> MakeTable() {
  // The two passes over the named keys split them by section, so each lands in the table once: 16
  // + 16 + 2 fills all 34 places.
  std::array<const SettingKey*, kNamedKeys.size() + kRecentCount> table{};
  size_t at = 0;
  for (const SettingKey* k : kNamedKeys)
    if (k->Section != "LastClick") table[at++] = k;
  for (const SettingKey& k : kRecentKeys) table[at++] = &k;
  for (const SettingKey* k : kNamedKeys)
    if (k->Section == "LastClick") table[at++] = k;
  return table;
}

constexpr auto kTable = MakeTable();

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CheckForm(const SettingKey& key, SettingForm form) {
  if (key.Form != form)
    throw std::logic_error("setting " + std::string(key.Section) + "/" + std::string(key.Name) +
                           " used in the wrong form");
}

}  // namespace

const SettingKey& RecentKey(int n) {
  if (n < 1 || n > kRecentCount) throw std::out_of_range("Recent_n takes n in 1..16");
  return kRecentKeys[static_cast<size_t>(n - 1)];
}

std::span<const SettingKey* const> AllSettingKeys() { return kTable; }

std::string RunningProgramFolder() {
  char buf[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

Settings::Settings(std::string programFolder) : folder_(std::move(programFolder)) {
  // The empty case comes first because back() on an empty string is undefined.
  if (folder_.empty()) folder_ = "./";
  if (folder_.back() != '/') folder_ += '/';
}

std::string Settings::DefaultText(const SettingKey& key) const {
  // A folder default wins over TextDefault. The disk is looked at on each call, so the answer
  // changes once OutputVideo or OutputPicture is created or removed.
  switch (key.Folder) {
    case FolderDefault::OutputVideo:
      return IsFolder(folder_ + "OutputVideo") ? folder_ + "OutputVideo/" : folder_;
    case FolderDefault::OutputPicture:
      return IsFolder(folder_ + "OutputPicture") ? folder_ + "OutputPicture/" : folder_;
    case FolderDefault::SoundFile:
      return folder_ + "Complete.wav";
    case FolderDefault::None:
      break;
  }
  if (key.Form == SettingForm::Text) return std::string(key.TextDefault);
  return std::to_string(key.IntDefault);
}

std::string Settings::ReadText(const SettingKey& key) const {
  CheckForm(key, SettingForm::Text);
  // Read tells a missing key from one with an empty value, so an empty value is returned as it is
  // and the default is worked out only when nothing is stored.
  auto value = File().Read(key.Section, key.Name);
  return value ? *value : DefaultText(key);
}

int32_t Settings::ReadInteger(const SettingKey& key) const {
  CheckForm(key, SettingForm::Integer);
  return File().ReadInteger(key.Section, key.Name, key.IntDefault);
}

bool Settings::ReadBool(const SettingKey& key) const {
  CheckForm(key, SettingForm::Boolean);
  return File().ReadBool(key.Section, key.Name, key.IntDefault != 0);
}

void Settings::WriteText(const SettingKey& key, std::string_view value) const {
  CheckForm(key, SettingForm::Text);
  File().WriteString(key.Section, key.Name, value);
}

void Settings::WriteInteger(const SettingKey& key, int32_t value) const {
  CheckForm(key, SettingForm::Integer);
  File().WriteInteger(key.Section, key.Name, value);
}

void Settings::WriteBool(const SettingKey& key, bool value) const {
  CheckForm(key, SettingForm::Boolean);
  File().WriteBool(key.Section, key.Name, value);
}

int32_t Settings::ReadDefaultProfile(size_t profileCount) const {
  int32_t index = ReadInteger(setting::Default);
  // With a profileCount of 0 the result is still 0, so the caller must not index an empty
  // catalogue with it.
  return index >= 0 && static_cast<size_t>(index) < profileCount ? index : 0;
}

int32_t Settings::ReadRecentProfile(int n, size_t profileCount) const {
  int32_t index = ReadInteger(RecentKey(n));
  return index >= 0 && static_cast<size_t>(index) < profileCount ? index : -1;
}

}  // namespace tess
