// The one table of the settings file "Se001.ini": every section and key the
// program uses, with its form and its default on read, and typed access to
// them through Settings.
//
//   Settings settings(programFolder);
//   std::string folder = settings.ReadText(setting::OutputDIR);
//   settings.WriteBool(setting::Sound, false);   // may throw SettingsWriteError
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/settings_file.h"

namespace tess {

enum class SettingForm { Text, Integer, Boolean };

// Defaults that depend on the program folder.
enum class FolderDefault {
  None,
  OutputVideo,    // program folder + "OutputVideo/" when it exists, else the program folder
  OutputPicture,  // program folder + "OutputPicture/" when it exists, else the program folder
  SoundFile,      // program folder + "Complete.wav"
};

struct SettingKey {
  std::string_view Section;
  std::string_view Name;
  SettingForm Form;
  std::string_view TextDefault;  // Text keys (unless Folder says otherwise)
  int32_t IntDefault;            // Integer and Boolean keys (0 false, 1 true)
  FolderDefault Folder = FolderDefault::None;
};

inline constexpr std::string_view kSettingsFileName = "Se001.ini";
inline constexpr int kRecentCount = 16;

namespace setting {
using F = SettingForm;
// [Setup]
inline constexpr SettingKey Snap{"Setup", "Snap", F::Text, "JPEG", 0};
inline constexpr SettingKey OutputDIR{"Setup", "OutputDIR", F::Text, "", 0, FolderDefault::OutputVideo};
inline constexpr SettingKey SnapDIR{"Setup", "SnapDIR", F::Text, "", 0, FolderDefault::OutputPicture};
inline constexpr SettingKey LoadDVDTip{"Setup", "LoadDVDTip", F::Boolean, "", 0};
inline constexpr SettingKey LoadDVDMode{"Setup", "LoadDVDMode", F::Boolean, "", 1};
inline constexpr SettingKey Merge_Tip{"Setup", "Merge_Tip", F::Text, "0", 0};
inline constexpr SettingKey Date{"Setup", "Date", F::Text, "2010-02-02", 0};
inline constexpr SettingKey Date_count{"Setup", "Date_count", F::Integer, "", 0};
inline constexpr SettingKey ThreadMode{"Setup", "ThreadMode", F::Integer, "", 3};
inline constexpr SettingKey BatchCount{"Setup", "BatchCount", F::Text, "5", 0};
inline constexpr SettingKey Sound{"Setup", "Sound", F::Boolean, "", 1};
inline constexpr SettingKey SoundFile{"Setup", "SoundFile", F::Text, "", 0, FolderDefault::SoundFile};
inline constexpr SettingKey Updata{"Setup", "Updata", F::Boolean, "", 1};
inline constexpr SettingKey Autoupdata{"Setup", "Autoupdata", F::Integer, "", 1};
// The maker's update server; the check fetches "/update/tessaline/up.txt" from it.
inline constexpr SettingKey UpdateServer{"Setup", "UpdateServer", F::Text, "https://www.tessaline.example.org", 0};
// [ProFiles]; Recent_1 .. Recent_16 through RecentKey(n)
inline constexpr SettingKey Default{"ProFiles", "Default", F::Integer, "", 0};
// [LastClick], written and never read
inline constexpr SettingKey Root{"LastClick", "Root", F::Text, "", 0};
inline constexpr SettingKey Subitem{"LastClick", "Subitem", F::Integer, "", 0};
}  // namespace setting

// [ProFiles] Recent_n for n in 1..16 (std::out_of_range otherwise); default -1.
const SettingKey& RecentKey(int n);

// Every key of the table, Recent_1 .. Recent_16 included, in table order.
std::span<const SettingKey* const> AllSettingKeys();

// The folder of the running program file, with a trailing "/".
std::string RunningProgramFolder();

class Settings {
 public:
  // The program folder holds "Se001.ini"; a trailing "/" is added if missing.
  explicit Settings(std::string programFolder);

  const std::string& ProgramFolder() const { return folder_; }
  std::string FilePath() const { return folder_ + std::string(kSettingsFileName); }
  IniFile File() const { return IniFile(FilePath()); }

  // The default on read (Text keys: the text; others: the number as text).
  std::string DefaultText(const SettingKey& key) const;

  // Each checks the key's form and throws std::logic_error on a mismatch.
  std::string ReadText(const SettingKey& key) const;
  int32_t ReadInteger(const SettingKey& key) const;
  bool ReadBool(const SettingKey& key) const;
  void WriteText(const SettingKey& key, std::string_view value) const;
  void WriteInteger(const SettingKey& key, int32_t value) const;
  void WriteBool(const SettingKey& key, bool value) const;

  // [ProFiles] values checked against the catalogue's size: a Default that
  // is no index of it reads as 0, a Recent_n as an empty place (-1).
  int32_t ReadDefaultProfile(size_t profileCount) const;
  int32_t ReadRecentProfile(int n, size_t profileCount) const;

 private:
  std::string folder_;
};

}  // namespace tess
