#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings_file.h"
#include "core/settings_keys.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tess-settings-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    path_ += '/';
  }
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// Runs `body` where file permissions count: as "nobody" in a child process
// when the tests run as root (root passes every permission check), else
// directly. The result is body's return value, or -1 when the child died.
int RunUnprivileged(const std::function<int()>& body) {
  if (geteuid() != 0) return body();
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr int kWritten = 0, kRefused = 1, kOther = 2;

int TryWrite(const IniFile& ini, const std::string& value) {
  try {
    ini.WriteString("Setup", "Snap", value);
    return kWritten;
  } catch (const SettingsWriteError& e) {
    return std::string(e.what()) == "Unable to write to " + ini.Path() && e.Path() == ini.Path()
               ? kRefused
               : kOther;
  } catch (...) {
    return kOther;
  }
}

TEST(SettingsFile, ReadsValuesInTheirForms) {
  TempFolder dir;
  IniFile ini(dir.File("Se001.ini"));
  WriteFile(ini.Path(),
            "; a comment\r\n"
            "[setup]\r\n"
            "  snap = BMP  \r\n"
            "OutputDIR=\r\n"
            "Quoted=\"  spaced  \"\r\n"
            "Hex=0x1F\r\n"
            "HexUpper=0XfF\r\n"
            "HexAll=0xFFFFFFFF\r\n"
            "HexBad=0xZZ\r\n"
            "HexEmpty=0x\r\n"
            "Negative=-12\r\n"
            "Sound=2\r\n"
            "Updata=no\r\n"
            "Zero=0\r\n"
            "Snap=second one is ignored\r\n"
            "[ProFiles]\n"
            "Recent_3=abc\n"
            "Recent_4=7\r"
            "Default=5");
  EXPECT_EQ(ini.ReadString("SETUP", "SNAP", "JPEG"), "BMP");
  EXPECT_EQ(ini.ReadString("Setup", "OutputDIR", "default"), "");  // present and empty
  EXPECT_EQ(ini.ReadString("Setup", "Quoted", ""), "  spaced  ");
  EXPECT_EQ(ini.ReadString("Setup", "Missing", "fallback"), "fallback");
  EXPECT_EQ(ini.ReadString("NoSection", "Snap", "fallback"), "fallback");

  struct IntCase { const char* key; int32_t def; int32_t out; };
  const IntCase ints[] = {
      {"Hex", 0, 31}, {"HexUpper", 0, 255}, {"HexAll", 0, -1}, {"HexBad", 9, 9},
      {"HexEmpty", 9, 9}, {"Negative", 0, -12}, {"Snap", 4, 4}, {"Missing", 4, 4},
  };
  for (const IntCase& c : ints) EXPECT_EQ(ini.ReadInteger("Setup", c.key, c.def), c.out) << c.key;
  EXPECT_TRUE(ini.ReadBool("Setup", "Sound", false));   // any nonzero is true
  EXPECT_TRUE(ini.ReadBool("Setup", "Updata", true));   // no number: the default
  EXPECT_FALSE(ini.ReadBool("Setup", "Updata", false));
  EXPECT_FALSE(ini.ReadBool("Setup", "Zero", true));
  EXPECT_EQ(ini.ReadInteger("profiles", "recent_3", -1), -1);
  EXPECT_EQ(ini.ReadInteger("ProFiles", "Recent_4", -1), 7);  // lone CR ends a line
  EXPECT_EQ(ini.ReadInteger("ProFiles", "Default", 0), 5);    // no line break at the end
}

TEST(SettingsFile, WriteKeepsEveryOtherLine) {
  TempFolder dir;
  IniFile ini(dir.File("Se001.ini"));
  const std::string original =
      "; kept comment\r\n"
      "[Setup]\r\n"
      "Snap=JPEG\r\n"
      "OutputDIR=/videos/\r\n"
      "\r\n"
      "[ProFiles]\r\n"
      "Default=3\r\n"
      "stray line without equals\r\n";
  WriteFile(ini.Path(), original);

  ini.WriteString("SETUP", "snap", "BMP");               // replaces in place
  ini.WriteInteger("Setup", "Date_count", 4);            // new key: end of its section
  ini.WriteString("LastClick", "Root", "Video");         // new section at the end
  ini.WriteBool("profiles", "Sound", true);              // section names without case
  EXPECT_EQ(ReadFile(ini.Path()),
            "; kept comment\r\n"
            "[Setup]\r\n"
            "snap=BMP\r\n"
            "OutputDIR=/videos/\r\n"
            "Date_count=4\r\n"
            "\r\n"
            "[ProFiles]\r\n"
            "Default=3\r\n"
            "stray line without equals\r\n"
            "Sound=1\r\n"
            "[LastClick]\r\n"
            "Root=Video\r\n");
  EXPECT_EQ(ini.ReadString("Setup", "Snap", ""), "BMP");
  EXPECT_EQ(ini.ReadInteger("Setup", "Date_count", 0), 4);
}

TEST(SettingsFile, WriteCreatesAFileAndFollowsItsLineBreaks) {
  TempFolder dir;
  IniFile fresh(dir.File("Se001.ini"));
  fresh.WriteString("Setup", "Snap", "BMP");
  EXPECT_EQ(ReadFile(fresh.Path()), "[Setup]\r\nSnap=BMP\r\n");

  IniFile unix(dir.File("unix.ini"));
  WriteFile(unix.Path(), "[Setup]\nSnap=JPEG");  // LF lines, none after the last
  unix.WriteString("Setup", "Sound", "0");
  EXPECT_EQ(ReadFile(unix.Path()), "[Setup]\nSnap=JPEG\nSound=0\n");
}

TEST(SettingsFile, WriteReplacesTheFileAtomically) {
  TempFolder dir;
  IniFile ini(dir.File("Se001.ini"));
  WriteFile(ini.Path(), "[Setup]\r\nSnap=JPEG\r\n");
  chmod(ini.Path().c_str(), 0640);
  ino_t before = Inode(ini.Path());
  ini.WriteString("Setup", "Snap", "BMP");
  EXPECT_NE(Inode(ini.Path()), before) << "the file was not replaced by a rename";
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Se001.ini"}) << "temporary file left";
  struct stat st {};
  stat(ini.Path().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // Through a symlink the link stays and its target gets the value.
  WriteFile(dir.File("real.ini"), "[Setup]\r\n");
  fs::create_symlink(dir.File("real.ini"), dir.File("link.ini"));
  IniFile(dir.File("link.ini")).WriteString("Setup", "Snap", "BMP");
  EXPECT_TRUE(fs::is_symlink(dir.File("link.ini")));
  EXPECT_EQ(ReadFile(dir.File("real.ini")), "[Setup]\r\nSnap=BMP\r\n");
}

TEST(SettingsFile, RefusedWrites) {
  TempFolder dir;
  chmod(dir.Path().c_str(), 0755);

  // A folder that takes no new file, with a writable file: rewritten in place.
  IniFile inPlace(dir.File("inplace.ini"));
  WriteFile(inPlace.Path(), "[Setup]\r\nSnap=JPEG\r\nOther=kept\r\n");
  chmod(inPlace.Path().c_str(), 0666);
  ino_t before = Inode(inPlace.Path());
  EXPECT_EQ(RunUnprivileged([&] { return TryWrite(inPlace, "BMP"); }), kWritten);
  EXPECT_EQ(Inode(inPlace.Path()), before);
  EXPECT_EQ(ReadFile(inPlace.Path()), "[Setup]\r\nSnap=BMP\r\nOther=kept\r\n");

  // Neither the folder nor the file: "Unable to write to <path>".
  IniFile locked(dir.File("locked.ini"));
  WriteFile(locked.Path(), "[Setup]\r\nSnap=JPEG\r\n");
  chmod(locked.Path().c_str(), 0644);
  EXPECT_EQ(RunUnprivileged([&] { return TryWrite(locked, "BMP"); }), kRefused);
  EXPECT_EQ(ReadFile(locked.Path()), "[Setup]\r\nSnap=JPEG\r\n");

  // No file and a folder that takes none.
  IniFile missing(dir.File("missing.ini"));
  EXPECT_EQ(RunUnprivileged([&] { return TryWrite(missing, "BMP"); }), kRefused);
  EXPECT_FALSE(fs::exists(missing.Path()));

  // A file that can be written but not read is not replaced by one that
  // holds only the new key.
  chmod(dir.Path().c_str(), 0777);
  IniFile unreadable(dir.File("unreadable.ini"));
  WriteFile(unreadable.Path(), "[Setup]\r\nSnap=JPEG\r\nOther=kept\r\n");
  chmod(unreadable.Path().c_str(), 0622);
  EXPECT_EQ(RunUnprivileged([&] { return TryWrite(unreadable, "BMP"); }), kRefused);
  EXPECT_EQ(ReadFile(unreadable.Path()), "[Setup]\r\nSnap=JPEG\r\nOther=kept\r\n");
  chmod(dir.Path().c_str(), 0755);
}

TEST(SettingsFile, RejectsTextThatWouldBreakTheLayout) {
  TempFolder dir;
  IniFile ini(dir.File("Se001.ini"));
  EXPECT_THROW(ini.WriteString("Setup", "OutputDIR", "/a\nSnap=BMP"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("Setup", "Out=DIR", "x"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("Se]tup", "Snap", "x"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("Setup", " ", "x"), std::invalid_argument);
  EXPECT_FALSE(fs::exists(ini.Path()));
}

TEST(Settings, DefaultsWithoutAFile) {
  TempFolder dir;
  Settings settings(dir.Path().substr(0, dir.Path().size() - 1));  // no trailing slash given
  ASSERT_EQ(settings.ProgramFolder(), dir.Path());
  EXPECT_EQ(settings.FilePath(), dir.File("Se001.ini"));

  EXPECT_EQ(settings.ReadText(setting::Snap), "JPEG");
  EXPECT_EQ(settings.ReadText(setting::OutputDIR), dir.Path());  // no OutputVideo folder yet
  EXPECT_EQ(settings.ReadText(setting::SnapDIR), dir.Path());
  fs::create_directory(dir.File("OutputVideo"));
  fs::create_directory(dir.File("OutputPicture"));
  EXPECT_EQ(settings.ReadText(setting::OutputDIR), dir.File("OutputVideo/"));
  EXPECT_EQ(settings.ReadText(setting::SnapDIR), dir.File("OutputPicture/"));
  EXPECT_EQ(settings.ReadText(setting::SoundFile), dir.File("Complete.wav"));
  EXPECT_FALSE(settings.ReadBool(setting::LoadDVDTip));
  EXPECT_TRUE(settings.ReadBool(setting::LoadDVDMode));
  EXPECT_EQ(settings.ReadText(setting::Merge_Tip), "0");
  EXPECT_EQ(settings.ReadText(setting::Date), "2010-02-02");
  EXPECT_EQ(settings.ReadInteger(setting::Date_count), 0);
  EXPECT_EQ(settings.ReadInteger(setting::ThreadMode), 3);
  EXPECT_EQ(settings.ReadText(setting::BatchCount), "5");
  EXPECT_TRUE(settings.ReadBool(setting::Sound));
  EXPECT_TRUE(settings.ReadBool(setting::Updata));
  EXPECT_EQ(settings.ReadInteger(setting::Autoupdata), 1);
  EXPECT_EQ(settings.ReadText(setting::UpdateServer), "https://www.tessaline.example.org");
  EXPECT_EQ(settings.ReadInteger(setting::Default), 0);
  for (int n = 1; n <= kRecentCount; ++n) EXPECT_EQ(settings.ReadInteger(RecentKey(n)), -1) << n;
  EXPECT_FALSE(fs::exists(settings.FilePath())) << "reading must not create the file";

  // Every key of the table is reachable and has a sane form.
  EXPECT_EQ(AllSettingKeys().size(), 18u + kRecentCount);
  for (const SettingKey* key : AllSettingKeys()) EXPECT_FALSE(key->Name.empty());
  EXPECT_THROW(RecentKey(0), std::out_of_range);
  EXPECT_THROW(RecentKey(17), std::out_of_range);
}

TEST(Settings, TypedAccessAndProfileIndexes) {
  TempFolder dir;
  Settings settings(dir.Path());
  WriteFile(settings.FilePath(),
            "[Setup]\r\nOutputDIR=\r\nSound=2\r\nUpdata=no\r\n"
            "[ProFiles]\r\nDefault=40\r\nRecent_1=37\r\nRecent_2=38\r\nRecent_3=abc\r\nRecent_4=-5\r\n");
  EXPECT_EQ(settings.ReadText(setting::OutputDIR), "");  // present: not the default
  EXPECT_TRUE(settings.ReadBool(setting::Sound));
  EXPECT_TRUE(settings.ReadBool(setting::Updata));
  EXPECT_EQ(settings.ReadDefaultProfile(38), 0);       // outside the catalogue
  EXPECT_EQ(settings.ReadRecentProfile(1, 38), 37);
  EXPECT_EQ(settings.ReadRecentProfile(2, 38), -1);
  EXPECT_EQ(settings.ReadRecentProfile(3, 38), -1);
  EXPECT_EQ(settings.ReadRecentProfile(4, 38), -1);
  EXPECT_EQ(settings.ReadRecentProfile(5, 38), -1);    // missing

  settings.WriteInteger(setting::Default, 12);
  settings.WriteBool(setting::Sound, false);
  settings.WriteText(setting::Snap, "BMP");
  settings.WriteInteger(RecentKey(16), 2);
  EXPECT_EQ(settings.ReadDefaultProfile(38), 12);
  EXPECT_FALSE(settings.ReadBool(setting::Sound));
  EXPECT_EQ(settings.ReadText(setting::Snap), "BMP");
  EXPECT_EQ(settings.ReadRecentProfile(16, 38), 2);
  EXPECT_EQ(settings.ReadRecentProfile(1, 38), 37);  // untouched

  EXPECT_THROW(settings.ReadText(setting::Sound), std::logic_error);
  EXPECT_THROW(settings.WriteInteger(setting::Snap, 1), std::logic_error);
}

}  // namespace
}  // namespace tess
