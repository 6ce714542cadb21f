/*
 * Tests how settings are read from and written to an INI file, first as raw sections and keys
 * through IniFile, then as typed keys through Settings. Each test works in its own TempFolder, and
 * writes are judged from outside: by the bytes, inode and mode of the file and by the names left
 * in its folder. Disk failures come from a small tmpfs or from FullDisk and FailingOnce, which
 * share one write hook, so only one of them may be alive at a time. Outcomes travel as small
 * integers, because RunUnprivileged may have to carry them out of a child process.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings_file.h"
#include "core/settings_keys.h"
#include "tests/core/hostile_files.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using testing::RunWithin;

// Owns one folder for the length of a test. The path ends in a slash, and File() relies on that
// because it only joins two strings.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tess-settings-XXXXXX").string();
    // mkdtemp replaces the X characters inside the buffer it is given, hence the writable local
    // string. It creates the folder with mode 0700, so tests that switch to another user must
    // widen the mode first.
    path_ = mkdtemp(pattern.data());
    path_ += '/';
  }
  ~TempFolder() {
    std::error_code ec;
    // Gives the owner full access again before removal, in case a test took it away. Both calls
    // use the error_code form, so a failed cleanup cannot throw out of the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Truncates an existing file and keeps its inode and mode. Binary mode leaves CR and LF as given,
// and the temporary stream closes at the end of the statement, so the bytes can be read back as
// soon as this returns.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Gives an empty string for a file that cannot be opened, so a comparison with non-empty text also
// shows that the file is there.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The order of the names is unspecified. A test that expects more than one entry has to sort them
// first.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// Tells a replaced file from one rewritten in place: a rename brings in another inode, while
// writing through the old file keeps it. Symlinks are followed, and a failed stat gives 0 because
// the struct starts zeroed.
ino_t Inode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// Runs `body` where file permissions count: as "nobody" in a child process
// when the tests run as root (root passes every permission check), else
// directly. The result is body's return value, or -1 when the child died.
int RunUnprivileged(const std::function<int()>& body) {
  // Without root the body runs in this process and its return value comes back as it is.
  if (geteuid() != 0) return body();
  pid_t pid = fork();
  if (pid == 0) {
    // The group has to change first, since setgid would be refused once the user is no longer
    // root. Status 99 lies outside the results of TryWrite, so a failed switch cannot pass for one
    // of them.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    // _exit skips exit handlers and the destructors of objects copied by fork, so the child does
    // not delete the parent's TempFolder. An exit status keeps only 8 bits, so the body must
    // return 0 to 255. Its file changes reach the parent, its changes to variables do not.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A disk with `freeBytes` left, for every write of the settings code:
// overwriting bytes a file already holds needs no space, growing it does.
struct FullDisk {
  // The state is static because the hook calls Write without an object. Only Write lowers the
  // count, so space used by a temporary file does not come back when that file is deleted.
  static inline size_t freeBytes = 0;
  static inline bool active = false;

  explicit FullDisk(size_t free) {
    freeBytes = free;
    active = true;
    SetFileWriteCallForTesting(&Write);
  }
  ~FullDisk() {
    active = false;
    SetFileWriteCallForTesting({});
  }

  static ssize_t Write(int fd, const void* data, size_t size) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return -1;
    // Seeking by 0 from the current position reports the offset without moving it.
    const off_t pos = lseek(fd, 0, SEEK_CUR);
    // Splits the request at the present end of the file. With 10 bytes free, writing 4030 bytes at
    // offset 0 of a 4000-byte file has 4000 inside and may add 10, so 4010 go through as a short
    // write. The next call finds nothing inside and nothing free, and fails with ENOSPC.
    const size_t inside = pos < st.st_size ? std::min(size, static_cast<size_t>(st.st_size - pos)) : 0;
    const size_t allowed = inside + std::min(size - inside, freeBytes);
    if (allowed == 0) {
      errno = ENOSPC;
      return -1;
    }
    const ssize_t n = ::write(fd, data, allowed);
    // Charges just the bytes that made the file longer, and uses the count the real write
    // returned, which may be less than what was allowed.
    if (n > 0 && static_cast<size_t>(n) > inside) freeBytes -= static_cast<size_t>(n) - inside;
    return n;
  }
};

// A disk that fails one write to each file with EIO once `after` bytes
// went into that file, and then works again.
struct FailingOnce {
  // The counts are kept per inode, so a temporary file and the settings file each get a failure of
  // their own. The statics outlive an object and inode numbers can be reused, which is why the
  // constructor clears both containers.
  static inline size_t after = 0;
  static inline std::map<ino_t, size_t> written;
  static inline std::set<ino_t> failed;

  explicit FailingOnce(size_t n) {
    after = n;
    written.clear();
    failed.clear();
    SetFileWriteCallForTesting(&Write);
  }
  ~FailingOnce() { SetFileWriteCallForTesting({}); }

  static ssize_t Write(int fd, const void* data, size_t size) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return -1;
    // Indexing the map creates a count of 0 on the first write to a file, and the reference lets
    // the line after the real write update it.
    size_t& sofar = written[st.st_ino];
    if (!failed.count(st.st_ino)) {
      // With `after` at 1000, a 4000-byte request is first cut to 1000 bytes. The next call finds
      // the count at 1000 and fails with EIO, and later calls go through uncut. Code that puts old
      // bytes back after the error can therefore succeed.
      if (sofar >= after) {
        failed.insert(st.st_ino);
        errno = EIO;
        return -1;
      }
      size = std::min(size, after - sofar);
    }
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) sofar += static_cast<size_t>(n);
    return n;
  }
};

// An old settings file of about 4000 bytes with [ProFiles] at its end.
std::string FourThousandBytes() {
  // The user keys fill the text to at least 3800 bytes before the last section is added. A write
  // that loses or damages the end of the file therefore hits [ProFiles].
  std::string text = "[Setup]\r\nSnap=JPEG\r\nOutputDIR=/videos/\r\n";
  for (int i = 0; text.size() < 3800; ++i) text += "Key" + std::to_string(i) + "=some value of the user\r\n";
  text += "[ProFiles]\r\nDefault=22\r\n";
  for (int n = 1; n <= kRecentCount; ++n) text += "Recent_" + std::to_string(n) + "=" + std::to_string(n) + "\r\n";
  return text;
}

// Plain integers, so that they pass through an exit status. They also differ from the -1 and 99
// that RunUnprivileged can produce.
constexpr int kWritten = 0, kRefused = 1, kOther = 2;

// Turns every exception into a code, since none could cross from a child process to the parent. A
// SettingsWriteError counts as a refusal only when both its message and its Path() name this file;
// otherwise the result is kOther.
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
  // The section and key differ in case from the file, the blanks around the value are dropped, and
  // the later Snap line in the same section does not count.
  EXPECT_EQ(ini.ReadString("SETUP", "SNAP", "JPEG"), "BMP");
  EXPECT_EQ(ini.ReadString("Setup", "OutputDIR", "default"), "");  // present and empty
  EXPECT_EQ(ini.ReadString("Setup", "Quoted", ""), "  spaced  ");
  EXPECT_EQ(ini.ReadString("Setup", "Missing", "fallback"), "fallback");
  EXPECT_EQ(ini.ReadString("NoSection", "Snap", "fallback"), "fallback");

  struct IntCase { const char* key; int32_t def; int32_t out; };
  // 0xFFFFFFFF fills 32 bits and so reads as -1 in an int32_t. "0xZZ", a bare "0x" and the text
  // BMP are no numbers, so the caller's default comes back, just as it does for a missing key.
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

  // The line takes the key's spelling from the call, "snap", while the section header keeps the
  // spelling of the file.
  ini.WriteString("SETUP", "snap", "BMP");               // replaces in place
  // The new line goes before the blank line that ends the section, so the gap between the sections
  // stays where it was.
  ini.WriteInteger("Setup", "Date_count", 4);            // new key: end of its section
  ini.WriteString("LastClick", "Root", "Video");         // new section at the end
  // Lands after the stray line of [ProFiles] and before [LastClick], which the previous call
  // appended. A true value is stored as 1.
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
  // Two things are needed here: the open last line must get a break first, or the new key would be
  // glued to it, and the break must be the LF the file already uses. A new file gets CRLF.
  unix.WriteString("Setup", "Sound", "0");
  EXPECT_EQ(ReadFile(unix.Path()), "[Setup]\nSnap=JPEG\nSound=0\n");
}

TEST(SettingsFile, WriteReplacesTheFileAtomically) {
  TempFolder dir;
  IniFile ini(dir.File("Se001.ini"));
  WriteFile(ini.Path(), "[Setup]\r\nSnap=JPEG\r\n");
  // Replacing the file creates a new one, whose mode would not be 0640 by itself, so finding 0640
  // at the end shows that the mode was carried over.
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
  // Renaming a new file over link.ini would turn the link into a regular file and leave real.ini
  // unchanged, so the write has to find the target first.
  IniFile(dir.File("link.ini")).WriteString("Setup", "Snap", "BMP");
  EXPECT_TRUE(fs::is_symlink(dir.File("link.ini")));
  EXPECT_EQ(ReadFile(dir.File("real.ini")), "[Setup]\r\nSnap=BMP\r\n");
}

TEST(SettingsFile, RefusedWrites) {
  TempFolder dir;
  // mkdtemp left the folder at 0700, which "nobody" could not even enter. With 0755 that user can
  // reach the files but cannot add or rename any.
  chmod(dir.Path().c_str(), 0755);

  // A folder that takes no new file, with a writable file: rewritten in place.
  IniFile inPlace(dir.File("inplace.ini"));
  WriteFile(inPlace.Path(), "[Setup]\r\nSnap=JPEG\r\nOther=kept\r\n");
  chmod(inPlace.Path().c_str(), 0666);
  ino_t before = Inode(inPlace.Path());
  EXPECT_EQ(RunUnprivileged([&] { return TryWrite(inPlace, "BMP"); }), kWritten);
  // The same inode shows that the file was rewritten and not replaced. The new text is one byte
  // shorter, so the comparison of the contents also catches an old last byte that was not cut off.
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
  // Other users may write this file but not read it, and the folder now takes new files. A writer
  // that took the failed read for an empty file could put one with a single key in its place.
  chmod(unreadable.Path().c_str(), 0622);
  EXPECT_EQ(RunUnprivileged([&] { return TryWrite(unreadable, "BMP"); }), kRefused);
  EXPECT_EQ(ReadFile(unreadable.Path()), "[Setup]\r\nSnap=JPEG\r\nOther=kept\r\n");
  chmod(dir.Path().c_str(), 0755);
}

// The old disk-full damage: the in-place fallback wrote the head of a
// longer text over the old file and stopped where the disk was full.
TEST(SettingsFile, AFullDiskLeavesTheOldBytes) {
  TempFolder dir;
  if (geteuid() != 0 || mount("tmpfs", dir.Path().c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
    GTEST_SKIP() << "no small tmpfs can be mounted here (" << std::strerror(errno)
                 << "); AWriteThatStopsPartWayLeavesTheOldOrTheWholeNewText covers the same with an injected disk";
  // Declared after the TempFolder and so destroyed before it: the tmpfs has to be gone before the
  // folder beneath it can be removed. MNT_DETACH lets the unmount succeed even if a file on it is
  // still open.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{dir.Path()};

  // 4090 bytes: a text a little longer needs a second page of the disk.
  std::string head = "[Setup]\r\nSnap=JPEG\r\nOutputDIR=/videos/\r\n";
  const std::string tail = "[ProFiles]\r\nDefault=22\r\n";
  while (head.size() < 3900) head += "Key" + std::to_string(head.size()) + "=value\r\n";
  // Pads the text to exactly 4090 bytes; the 3 stands for the semicolon and the CRLF. The loop
  // ends with a head of 3900 to 3914 bytes, so the unsigned subtraction stays positive, at 149 or
  // more.
  head += ";" + std::string(4090 - head.size() - tail.size() - 3, 'x') + "\r\n";
  const std::string old = head + tail;
  ASSERT_EQ(old.size(), 4090u);
  IniFile ini(dir.File("Se001.ini"));
  WriteFile(ini.Path(), old);

  {
    // The filler comes after the settings file and takes the space that is left. The file keeps
    // its one 4096-byte page, with six bytes unused.
    int fd = open(dir.File("filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // Has to come before close, which may change errno.
    ASSERT_EQ(errno, ENOSPC);
    close(fd);
  }

  // The new value is 26 bytes longer than "/videos/", which makes 4116 bytes, more than one page.
  // There is no room for a second page and none for a temporary copy, so the only correct outcome
  // is an exception with the file untouched.
  EXPECT_THROW(ini.WriteString("Setup", "OutputDIR", "/a/much/longer/folder/than/before/"), SettingsWriteError);
  EXPECT_TRUE(ReadFile(ini.Path()) == old) << "the old bytes were overwritten";
  EXPECT_EQ(ini.ReadInteger("ProFiles", "Default", 0), 22);

  // A shorter text fits in the bytes the file holds: written in place, whole.
  EXPECT_EQ(TryWrite(ini, "BMP"), kWritten);
  std::string expected = old;
  expected.replace(expected.find("Snap=JPEG"), 9, "Snap=BMP");
  EXPECT_TRUE(ReadFile(ini.Path()) == expected) << "not the whole new text";
  std::vector<std::string> entries = FolderEntries(dir.Path());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Se001.ini", "filler"})) << "temporary file left";
}

TEST(SettingsFile, AWriteThatStopsPartWayLeavesTheOldOrTheWholeNewText) {
  struct Case {
    const char* name;
    bool fullDisk;    // else an I/O error once per file
    size_t bytes;     // free bytes, or the bytes before the error
    const char* key;
    const char* value;
    bool written;     // the whole new text; else the old bytes
  };
  // A full disk refuses only growth, so texts that are shorter or of equal length must still be
  // written whole. Ten free bytes do not cover the 26 that the longer folder needs. An error after
  // 1000 bytes falls inside the text of about 4000, while one after 100000 is never reached.
  const Case cases[] = {
      {"full disk, longer text", true, 0, "OutputDIR", "/a/much/longer/folder/than/before/", false},
      {"full disk, room for a little, longer text", true, 10, "OutputDIR", "/a/much/longer/folder/than/before/",
       false},
      {"full disk, shorter text", true, 0, "Snap", "BMP", true},
      {"full disk, as long as before", true, 0, "Snap", "JPG2", true},
      {"I/O error part-way, shorter text", false, 1000, "Snap", "BMP", false},
      {"I/O error part-way, longer text", false, 1000, "OutputDIR", "/a/much/longer/folder/than/before/", false},
      {"I/O error past the end of the text", false, 100000, "Snap", "BMP", true},
  };
  const std::string old = FourThousandBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    // Makes the expected text with the same code on a working disk. This test therefore checks all
    // or nothing; the layout of the result is checked by other tests.
    IniFile reference(dir.File("reference.ini"));
    WriteFile(reference.Path(), old);
    reference.WriteString("Setup", c.key, c.value);
    const std::string whole = ReadFile(reference.Path());
    // Must go before the folder is listed below, where Se001.ini has to be the only entry.
    fs::remove(reference.Path());

    IniFile ini(dir.File("Se001.ini"));
    WriteFile(ini.Path(), old);
    bool threw = false;
    {
      // At most one of the two is filled, and its constructor installs the hook. The block ends
      // the fault before the checks, also when WriteString throws, and the optional left empty
      // does not touch the hook.
      std::optional<FullDisk> disk;
      std::optional<FailingOnce> failing;
      if (c.fullDisk) disk.emplace(c.bytes);
      else failing.emplace(c.bytes);
      try {
        ini.WriteString("Setup", c.key, c.value);
      } catch (const SettingsWriteError& e) {
        threw = true;
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini.Path());
      }
    }
    EXPECT_EQ(threw, !c.written);
    const std::string now = ReadFile(ini.Path());
    EXPECT_TRUE(now == (c.written ? whole : old)) << "the file holds neither the old nor the whole new text";
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Se001.ini"}) << "temporary file left";
  }
}

// A protected file was silently replaced through its folder.
TEST(SettingsFile, AFileWithoutWritePermissionIsNeverReplaced) {
  struct Case {
    const char* name;
    mode_t mode;
    bool asOtherUser;  // the file belongs to this test, the write runs as "nobody"
  };
  // Root may write to a file of any mode, so when the tests run as root the first two cases can
  // only be refused by looking at the mode bits, not by trying to open the file.
  const Case cases[] = {
      {"read-only for everyone", 0444, false},
      {"read-only for its owner", 0400, false},
      {"read-only, another user writes", 0444, true},
      {"another user's file", 0644, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asOtherUser && geteuid() != 0) continue;  // needs root to act as another user
    TempFolder dir;
    // A rename needs permission on the folder, not on the file it replaces. In a folder open to
    // everyone nothing but the writer's own check keeps a protected file from being swapped.
    chmod(dir.Path().c_str(), 0777);  // the folder itself takes new files
    IniFile ini(dir.File("Se001.ini"));
    const std::string old = "[Setup]\r\nSnap=JPEG\r\nOther=kept\r\n";
    WriteFile(ini.Path(), old);
    chmod(ini.Path().c_str(), c.mode);
    const ino_t before = Inode(ini.Path());
    const int result = c.asOtherUser ? RunUnprivileged([&] { return TryWrite(ini, "BMP"); }) : TryWrite(ini, "BMP");
    EXPECT_EQ(result, kRefused);
    EXPECT_EQ(Inode(ini.Path()), before);
    EXPECT_EQ(ReadFile(ini.Path()), old);
    struct stat st {};
    stat(ini.Path().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, c.mode);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Se001.ini"});
  }
}

// "/tmp/out " came back as "/tmp/out", "'/tmp/q'" as "/tmp/q".
TEST(SettingsFile, TextWithBlanksOrQuotesAtItsEdgesReadsBackAsWritten) {
  TempFolder dir;
  Settings settings(dir.Path());
  // Covers blanks and quotes at one end, at both ends, mismatched, alone and in pairs, next to an
  // empty value. A quote or blank inside the text, as in "it's here", is no edge.
  const char* values[] = {
      "/tmp/out ", " /tmp/lead", "\t/tmp/tab\t", "'/tmp/q'", "\"/tmp/dq\"", "\"/tmp/half", "/tmp/half'",
      "'/tmp/mixed\"", "\"", "'", "\"\"", "''", " ", "", "/tmp/it's here", "\" padded \"", "/plain/folder/",
  };
  for (const SettingKey* key : {&setting::OutputDIR, &setting::SnapDIR, &setting::SoundFile})
    for (const char* value : values) {
      SCOPED_TRACE(std::string(key->Name) + " [" + value + "]");
      settings.WriteText(*key, value);
      EXPECT_EQ(settings.ReadText(*key), value);
    }
  settings.WriteText(setting::OutputDIR, "/tmp/out ");
  settings.WriteText(setting::SnapDIR, "/plain/folder/");
  const std::string text = ReadFile(settings.FilePath());
  // Looks at the raw line, as reading back would not show whether quotes were added to a value
  // that does not need them.
  EXPECT_NE(text.find("OutputDIR=\"/tmp/out \"\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SnapDIR=/plain/folder/\r\n"), std::string::npos) << text;  // plain values stay plain
}

// A FIFO as Se001.ini hung the start-up forever.
TEST(SettingsFile, AFifoDeviceFolderOrHugeFileReadsAsDefaultsAndRefusesWrites) {
  for (const testing::HostileFile& c : testing::HostileStartupFiles("[Setup]\r\nSnap=BMP\r\nSound=0\r\n")) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    IniFile ini(dir.File("Se001.ini"));
    ASSERT_TRUE(c.make(ini.Path()));
    struct stat before {};
    // lstat describes the entry itself and does not follow a link, so the comparison afterwards
    // shows whether that very entry was replaced.
    ASSERT_EQ(lstat(ini.Path().c_str(), &before), 0);
    // The stored values, BMP and 0, are the opposite of the defaults asked for, so a file that was
    // read after all shows up as 10 or 11. The time limit turns a blocking open into a failed
    // check.
    const int result = RunWithin(10, [&] {
      if (ini.ReadString("Setup", "Snap", "JPEG") != "JPEG") return 10;
      if (!ini.ReadBool("Setup", "Sound", true)) return 11;
      return TryWrite(ini, "BMP") == kRefused ? 0 : 12;
    });
    EXPECT_EQ(result, 0) << "-1: hung; 10, 11: read the file; 12: not refused";
    struct stat after {};
    ASSERT_EQ(lstat(ini.Path().c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
  }
}

TEST(SettingsFile, RejectsTextThatWouldBreakTheLayout) {
  TempFolder dir;
  IniFile ini(dir.File("Se001.ini"));
  // The line break would add a line that reads as a key of its own. An equals sign would end a key
  // too early, a bracket would close the section name, and a blank key would have no name left.
  // The arguments are refused before a file is created.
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
  // The same Settings object gives other folders from here on, so these defaults are worked out at
  // each read and not kept from the constructor.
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
  // The recent keys count from 1 to 16, so 0 and 17 are the nearest numbers outside on either
  // side.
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
  // 38 is the number of profiles, so 0 to 37 are valid. The stored 40 falls back to 0, while an
  // unusable recent entry gives -1: 37 is the last one accepted, and 38, "abc", -5 and a missing
  // key are not.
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

  // Each key carries its type, and using the accessor of another type is a programming error, not
  // a case for a default. Sound is a switch and Snap is a text.
  EXPECT_THROW(settings.ReadText(setting::Sound), std::logic_error);
  EXPECT_THROW(settings.WriteInteger(setting::Snap, 1), std::logic_error);
}

}  // namespace
}  // namespace tess
