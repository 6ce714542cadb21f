#include "core/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "core/number_format.h"

namespace tess {

namespace {

// One line of the file: its text and the line break that ended it ("" for a
// last line without one), so that a rewrite reproduces untouched lines byte
// for byte.
struct Line {
  std::string text;
  std::string eol;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

FileWriteCall& WriteCall() {
  static FileWriteCall call;
  return call;
}

ssize_t WriteSome(int fd, const void* data, size_t size) {
  const FileWriteCall& call = WriteCall();
  return call ? call(fd, data, size) : ::write(fd, data, size);
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::vector<Line> SplitLines(std::string_view content) {
  if (content.substr(0, 3) == kUtf8Bom) content.remove_prefix(3);
  std::vector<Line> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back({std::string(content.substr(start)), ""});
      break;
    }
    size_t eolLen = (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') ? 2 : 1;
    lines.push_back({std::string(content.substr(start, end - start)),
                     std::string(content.substr(end, eolLen))});
    start = end + eolLen;
  }
  return lines;
}

// A section header's name, or nothing when the line is none.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  size_t close = line.find(']');
  return Trim(line.substr(0, close));
}

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyValue> KeyLine(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyValue{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Index range [first, end) of the body of the first section named `section`,
// the header being at first - 1; nothing when there is no such section.
struct SectionRange {
  size_t first;
  size_t end;
};

std::optional<SectionRange> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionName(lines[i].text);
    if (!name || !SameName(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end].text)) ++end;
    return SectionRange{i + 1, end};
  }
  return std::nullopt;
}

void CheckStorable(std::string_view text, std::string_view what, bool isName) {
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\0')
      throw std::invalid_argument(std::string(what) + " holds a line break");
    if (isName && (c == '[' || c == ']' || c == '='))
      throw std::invalid_argument(std::string(what) + " holds '[', ']' or '='");
  }
  if (isName && Trim(text).empty()) throw std::invalid_argument(std::string(what) + " is empty");
}

// Writes all of data; `written` tells how far it got when it stops early.
bool WriteAll(int fd, std::string_view data, size_t& written) {
  written = 0;
  while (written < data.size()) {
    ssize_t n = WriteSome(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, std::string_view data) {
  size_t written = 0;
  return WriteAll(fd, data, written);
}

std::atomic<unsigned> g_tempCounter{0};

// Temporary file beside the target, then rename over it. False when the
// folder takes no new file or the rename is refused; the temporary file is
// gone again then.
bool ReplaceAtomically(const std::string& target, std::string_view content, const struct stat* old) {
  std::string folder = ".";
  std::string base = target;
  if (size_t slash = target.rfind('/'); slash != std::string::npos) {
    folder = slash == 0 ? "/" : target.substr(0, slash);
    base = target.substr(slash + 1);
  }
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = folder + "/." + base + ".tmp" + std::to_string(::getpid()) + "_" +
           std::to_string(g_tempCounter.fetch_add(1));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  if (old) (void)::fchmod(fd, old->st_mode & 07777);  // keep the file's permissions; best effort
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), target.c_str()) == 0) {
    // The rename itself reaches the disk with the folder's entry.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      (void)::fsync(dirFd);
      ::close(dirFd);
    }
    return true;
  }
  const int error = errno;
  ::unlink(temp.c_str());
  errno = error;
  return false;
}

// Rewrites the file over its own bytes, for when no temporary file can be
// written beside it. Only a text that fits in what the file already holds
// is written, since overwriting bytes the file has needs no new space on the
// disk; a write that still stops part-way puts the old bytes back over what
// it wrote. So the file is always the old one or the whole new one.
bool RewriteInPlace(const std::string& target, std::string_view content, std::string_view old) {
  if (content.size() > old.size()) {
    errno = ENOSPC;
    return false;
  }
  int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != old.size()) {
    // Changed since it was read: what it holds now is not ours to overwrite.
    ::close(fd);
    errno = EAGAIN;
    return false;
  }
  size_t written = 0;
  bool ok = WriteAll(fd, content, written);
  // Cut only after the whole text is in: the file never passes through empty.
  if (ok && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) ok = false;
  if (!ok) {
    const int error = errno;
    if (written > 0 && ::lseek(fd, 0, SEEK_SET) == 0) (void)WriteAll(fd, old.substr(0, written));
    (void)::fsync(fd);
    ::close(fd);
    errno = error;
    return false;
  }
  ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

// A file whose mode grants no write, or that this user may not write,
// stands for a file the user locked: replacing it through the folder would
// undo that. Root passes every permission check, hence the mode bits.
bool RefusesWrites(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return true;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// The value as it goes into the file: quoted where reading would otherwise
// trim or unquote it.
std::string StoredValue(std::string_view value) {
  const bool edges = !value.empty() && (IsSpace(value.front()) || IsSpace(value.back()));
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  std::string stored = edges || quoted ? "\"" + std::string(value) + "\"" : std::string(value);
  if (Unquote(Trim(stored)) != value) throw std::invalid_argument("value would not read back as written");
  return stored;
}

}  // namespace

bool WriteFileAtomically(const std::string& target, std::string_view content) {
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  return ReplaceAtomically(target, content, exists ? &st : nullptr);
}

FileReadStatus ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out) {
  out.clear();
  // The type is known before the open where possible, so that a device is
  // not even opened; the open never waits (a FIFO without a writer would
  // hold it forever), and fstat on what was opened is what counts.
  auto missingOrFailed = [] {
    return errno == ENOENT || errno == ENOTDIR ? FileReadStatus::Missing : FileReadStatus::Failed;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return missingOrFailed();
  if (!S_ISREG(st.st_mode)) return FileReadStatus::NotRegular;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return missingOrFailed();
  auto give = [fd](FileReadStatus status) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return status;
  };
  if (::fstat(fd, &st) != 0) return give(FileReadStatus::Failed);
  if (!S_ISREG(st.st_mode)) return give(FileReadStatus::NotRegular);
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return give(FileReadStatus::TooLarge);
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give(FileReadStatus::Failed);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > maxBytes) return give(FileReadStatus::TooLarge);  // grew while being read
  }
  ::close(fd);
  out = std::move(data);
  return FileReadStatus::Ok;
}

void SetFileWriteCallForTesting(FileWriteCall call) { WriteCall() = std::move(call); }

SettingsWriteError::SettingsWriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path), path_(path) {}

std::optional<int32_t> ParseIniInteger(std::string_view value) {
  value = Trim(value);
  if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    uint64_t n = 0;
    for (char c : value.substr(2)) {
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return std::nullopt;
      n = n * 16 + static_cast<uint64_t>(digit);
      if (n > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(n));
  }
  return ParseInt32(value);
}

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const {
  std::string content;
  if (ReadRegularFile(path_, kStartupFileLimit, content) != FileReadStatus::Ok) return std::nullopt;
  std::vector<Line> lines = SplitLines(content);
  auto range = FindSection(lines, Trim(section));
  if (!range) return std::nullopt;
  for (size_t i = range->first; i < range->end; ++i) {
    auto kv = KeyLine(lines[i].text);
    if (kv && SameName(kv->key, Trim(key))) return std::string(Unquote(kv->value));
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  auto value = Read(section, key);
  return value ? *value : std::string(defaultValue);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                             int32_t defaultValue) const {
  auto value = Read(section, key);
  if (!value) return defaultValue;
  return ParseIniInteger(*value).value_or(defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key,
                          std::string_view value) const {
  CheckStorable(section, "section name", true);
  CheckStorable(key, "key name", true);
  CheckStorable(value, "value", false);
  const std::string stored = StoredValue(value);
  section = Trim(section);
  key = Trim(key);

  // A file that exists but cannot be read must not be replaced by one that
  // holds only this key: that would lose every other setting.
  std::string target = path_;
  char resolved[PATH_MAX];
  if (::realpath(path_.c_str(), resolved)) target = resolved;  // write through a symlink
  std::string content;
  const FileReadStatus status = ReadRegularFile(target, kStartupFileLimit, content);
  if (status != FileReadStatus::Ok && status != FileReadStatus::Missing) throw SettingsWriteError(path_);
  struct stat st {};
  const bool exists = status == FileReadStatus::Ok && ::stat(target.c_str(), &st) == 0;
  if (exists && RefusesWrites(target, st)) throw SettingsWriteError(path_);

  std::vector<Line> lines = SplitLines(content);
  std::string eol = "\r\n";
  for (const Line& l : lines)
    if (!l.eol.empty()) {
      eol = l.eol;
      break;
    }
  std::string newLine = std::string(key) + "=" + stored;

  auto range = FindSection(lines, section);
  bool replaced = false;
  if (range) {
    for (size_t i = range->first; i < range->end && !replaced; ++i) {
      auto kv = KeyLine(lines[i].text);
      if (kv && SameName(kv->key, key)) {
        lines[i].text = newLine;
        replaced = true;
      }
    }
    if (!replaced) {
      // After the section's last non-blank line, before blank lines that
      // separate it from the next section.
      size_t at = range->end;
      while (at > range->first && Trim(lines[at - 1].text).empty()) --at;
      if (lines[at - 1].eol.empty()) lines[at - 1].eol = eol;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{newLine, eol});
    }
  } else {
    if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = eol;
    lines.push_back({"[" + std::string(section) + "]", eol});
    lines.push_back({newLine, eol});
  }

  std::string out;
  if (std::string_view(content).substr(0, 3) == kUtf8Bom) out = kUtf8Bom;
  for (const Line& l : lines) out += l.text + l.eol;

  if (ReplaceAtomically(target, out, exists ? &st : nullptr)) return;
  if (exists && RewriteInPlace(target, out, content)) return;
  throw SettingsWriteError(path_);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) const {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) const {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace tess
