#include "core/update_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/settings_file.h"

namespace tess {

namespace {

bool HasControl(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// One folder or file name of a target: no step up or sideways, no drive,
// nothing the file system would read as more than one name.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos &&
         !HasControl(name);
}

enum class Kind { Missing, Folder, File, Link, Other, Error };

Kind KindOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Kind::Missing : Kind::Error;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISREG(st.st_mode)) return Kind::File;
  return Kind::Other;
}

UpdateTarget Refuse(std::string why) {
  UpdateTarget t;
  t.Error = std::move(why);
  return t;
}

}  // namespace

std::string UpdateFileName(std::string_view fileAddress) {
  const size_t slash = fileAddress.rfind('/');
  return std::string(slash == std::string_view::npos ? fileAddress : fileAddress.substr(slash + 1));
}

std::string UpdateFolderFromLine(std::string_view folderLine) {
  if (folderLine.size() <= 8) return {};
  std::string folder(folderLine.substr(8));
  for (char& c : folder)
    if (c == '\\') c = '/';
  if (folder.front() == '/') folder.erase(0, 1);
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  return folder;
}

UpdateTarget UpdateTargetPath(const std::string& programFolder, std::string_view folderLine,
                              std::string_view fileAddress) {
  std::string base = programFolder;
  if (base.empty() || base.back() != '/') base += '/';
  const std::string folder = UpdateFolderFromLine(folderLine);
  const std::string name = UpdateFileName(fileAddress);
  const std::string shown = "\"" + std::string(folderLine) + "\" / \"" + name + "\"";

  // The folder's own names, each checked on disk as it is reached: a link
  // anywhere on the way could lead out of the program folder.
  std::string at = base;
  if (!folder.empty()) {
    if (folder.front() == '/') return Refuse("the folder line names a root: " + shown);
    std::string_view rest(folder);
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      const std::string_view part = rest.substr(0, slash);
      rest.remove_prefix(slash + 1);
      if (!IsPlainName(part)) return Refuse("the folder leaves the program folder: " + shown);
      at += part;
      switch (KindOf(at)) {
        case Kind::Folder: break;
        case Kind::Missing: return Refuse("the folder " + at + " does not exist");
        case Kind::Link: return Refuse("the folder " + at + " is a symbolic link");
        default: return Refuse(at + " is no folder");
      }
      at += '/';
    }
  }
  // The updater installs the download onto its path less the last character.
  if (!IsPlainName(name) || name.size() < 2 || !IsPlainName(std::string_view(name).substr(0, name.size() - 1)))
    return Refuse("the file name is not one the update may write: " + shown);
  const std::string path = at + name;
  for (const std::string& p : {path, path.substr(0, path.size() - 1)}) {
    const Kind kind = KindOf(p);
    if (kind == Kind::Link) return Refuse(p + " is a symbolic link");
    if (kind != Kind::Missing && kind != Kind::File) return Refuse(p + " is not a plain file");
  }
  UpdateTarget t;
  t.Ok = true;
  t.Path = path;
  t.Folder = at;
  return t;
}

DownloadSink::DownloadSink(std::string target, int64_t announcedLength)
    : target_(std::move(target)), announced_(announcedLength) {
  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string pattern = folder + "." + name + ".part-XXXXXX";
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) {
    error_ = "Unable to create a file in " + (folder.empty() ? std::string(".") : folder) + ": " +
             std::strerror(errno);
    return;
  }
  temp_ = pattern;
  ::fchmod(fd_, 0644);
}

DownloadSink::~DownloadSink() { Discard(); }

bool DownloadSink::Fail(std::string why) {
  error_ = target_ + ": " + std::move(why);
  Discard();
  return false;
}

void DownloadSink::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool DownloadSink::Write(std::string_view block) {
  if (fd_ < 0) return false;
  if (static_cast<int64_t>(block.size()) > announced_ - written_)
    return Fail("the server sent more than the announced " + std::to_string(announced_) + " bytes");
  const char* p = block.data();
  size_t left = block.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(std::string("write failed: ") + std::strerror(errno));
    p += n;
    left -= static_cast<size_t>(n);
  }
  sha_.Add(block);
  written_ += static_cast<int64_t>(block.size());
  return true;
}

bool DownloadSink::Commit(const UpdateFileDigest* digest) {
  if (fd_ < 0) return false;
  if (written_ != announced_)
    return Fail(std::to_string(written_) + " of the announced " + std::to_string(announced_) + " bytes arrived");
  if (!digest) return Fail("the update text lists no digest for it");
  if (digest->Length != written_)
    return Fail(std::to_string(written_) + " bytes arrived, the update text lists " +
                std::to_string(digest->Length));
  if (sha_.FinishHex() != digest->Sha256Hex) return Fail("its SHA-256 differs from the update text's");
  if (::fsync(fd_) != 0) return Fail(std::string("write failed: ") + std::strerror(errno));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail(std::string("write failed: ") + std::strerror(errno));
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(std::string("rename failed: ") + std::strerror(errno));
  temp_.clear();
  return true;
}

std::string UpdateListText(std::string_view programFileName, const std::vector<std::string>& downloads) {
  std::string text(programFileName);
  text += "\r\n";
  for (const std::string& d : downloads) {
    text += d;
    text += "\r\n";
  }
  return text;
}

bool WriteUpdateList(const std::string& programFolder, std::string_view programFileName,
                     const std::vector<std::string>& downloads) {
  std::string path = programFolder;
  if (path.empty() || path.back() != '/') path += '/';
  path += kUpdateListName;
  return WriteFileAtomically(path, UpdateListText(programFileName, downloads));
}

}  // namespace tess
