// The settings file: a small INI file with the semantics the program has
// always relied on.
//
// - "[Section]" lines open sections; "Key=Value" lines hold values. Section
//   and key names are matched without regard to case; the first matching
//   section and the first matching key in it count. Blanks around names and
//   values are dropped, and a value wrapped in a pair of double or single
//   quotes loses them; so a value with blanks at its edges, or one that is
//   itself wrapped in quotes, is written inside double quotes and reads back
//   as it was given. Lines starting with ';' are comments.
// - Every access opens the file, reads or writes, and closes it again:
//   nothing is cached, so a read after a write anywhere sees the new value.
// - A missing file, section or key reads as the caller's default; a key that
//   is present with nothing after "=" reads as empty text.
// - Integers are decimal, or hexadecimal after "0x"/"0X"; a value that is no
//   number reads as the default. Booleans are integers, nonzero being true,
//   written as "1" and "0".
// - The file is read without ever blocking: a FIFO, device or folder in its
//   place, or a file larger than kStartupFileLimit, reads as missing and
//   refuses every write.
// - A write keeps every other line of the file as it was and replaces the
//   file atomically (a temporary file in the same folder, then a rename), so
//   a crash never leaves half a settings file. Where that fails (a folder
//   that takes no new file, a full disk) and the new text fits in the bytes
//   the file already holds, the file is rewritten in place, and put back as
//   it was when that write stops part-way. A file without write permission
//   is never replaced. Every other case throws SettingsWriteError, leaving
//   the old bytes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tess {

// "Unable to write to <path>"; the windows show what() in a message box.
class SettingsWriteError : public std::runtime_error {
 public:
  explicit SettingsWriteError(const std::string& path);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class IniFile {
 public:
  explicit IniFile(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }

  // The raw value; empty when the file, section or key is missing.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  // Throw SettingsWriteError when the file cannot be written, and
  // std::invalid_argument for a name or value that cannot be stored in a
  // line of its own (line breaks, NUL; "[", "]" or "=" in a key name) or
  // would read back as other text.
  void WriteString(std::string_view section, std::string_view key, std::string_view value) const;
  void WriteInteger(std::string_view section, std::string_view key, int32_t value) const;
  void WriteBool(std::string_view section, std::string_view key, bool value) const;

 private:
  std::string path_;
};

// Reads an integer value as the settings file does: decimal, or hexadecimal
// after "0x"/"0X" (up to 32 bits, two's complement). Empty when no number.
std::optional<int32_t> ParseIniInteger(std::string_view value);

// Writes content to a temporary file beside target and renames it over
// target, so that target is always either the old file or the whole new
// one (an existing file keeps its permissions). False, with errno set, when
// the folder takes no new file, the write fails or the rename is refused;
// nothing is left behind then.
bool WriteFileAtomically(const std::string& target, std::string_view content);

// What a start-up file may hold at most (the settings file, the catalogue).
inline constexpr size_t kStartupFileLimit = 4 * 1024 * 1024;

enum class FileReadStatus { Ok, Missing, NotRegular, TooLarge, Failed };

// Reads a whole file without ever blocking on it: a FIFO, device or folder
// is refused by its type before anything is read from it, and a file of
// more than maxBytes by its size. `out` holds the bytes only with Ok;
// errno tells the cause of Missing and Failed.
FileReadStatus ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out);

// The write(2) that every write of this file's functions goes through;
// tests put one in place that stops part-way, as a disk that fills up does.
// An empty function restores write(2).
using FileWriteCall = std::function<ssize_t(int fd, const void* data, size_t size)>;
void SetFileWriteCallForTesting(FileWriteCall call);

}  // namespace tess
