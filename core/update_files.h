// Where a download goes and how it gets there: the target of a listed file
// confined to the program folder, the temporary file that takes the bytes
// and becomes the target only once its length and digest match, and the
// update list "Update.dat" handed to the updater.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/update_signature.h"
#include "core/update_text.h"

namespace tess {

inline constexpr std::string_view kUpdateListName = "Update.dat";

// The file name of a download: the address's text after its last "/".
std::string UpdateFileName(std::string_view fileAddress);

// The folder of a folder line, relative to the program folder: the first 8
// characters dropped; what is left loses one leading separator and gains a
// trailing one ("\" is read as "/"). Empty for the program folder itself.
std::string UpdateFolderFromLine(std::string_view folderLine);

struct UpdateTarget {
  bool Ok = false;
  std::string Path;    // program folder + folder + file name
  std::string Folder;  // program folder + folder
  std::string Error;   // why the pair is refused
};

// The target of one pair, or why it is refused: a folder or a name that
// names a drive or root, steps up or sideways ("..", "."), holds a control
// character, or passes a symbolic link; a folder that does not exist; a
// name too short to leave an installed name (the updater installs onto the
// path less its last character), or whose installed name is no file name.
UpdateTarget UpdateTargetPath(const std::string& programFolder, std::string_view folderLine,
                              std::string_view fileAddress);

// The bytes of one download on their way to its target: written to a new
// temporary file in the target's folder, never more than announced; Commit
// checks the length and the digest, then renames the file onto the target.
// A sink that is not committed removes its temporary file.
class DownloadSink {
 public:
  DownloadSink(std::string target, int64_t announcedLength);
  ~DownloadSink();
  DownloadSink(const DownloadSink&) = delete;
  DownloadSink& operator=(const DownloadSink&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // False, with Error() set, when the file could not be written or the
  // block would go past the announced length.
  bool Write(std::string_view block);
  // False, with Error() set, when the length differs from the announced
  // one, there is no digest, or the length or SHA-256 differ from it.
  bool Commit(const UpdateFileDigest* digest);
  // Removes the temporary file now.
  void Discard();

  int64_t Written() const { return written_; }
  const std::string& Error() const { return error_; }
  const std::string& TemporaryPath() const { return temp_; }

 private:
  bool Fail(std::string why);

  std::string target_;
  std::string temp_;
  int64_t announced_;
  int64_t written_ = 0;
  int fd_ = -1;
  std::string error_;
  Sha256 sha_;
};

// "Update.dat": the program's file name, then each download's full path,
// every line ended by CR LF.
std::string UpdateListText(std::string_view programFileName, const std::vector<std::string>& downloads);

// Writes "Update.dat" into the program folder atomically; false with errno
// set when it cannot.
bool WriteUpdateList(const std::string& programFolder, std::string_view programFileName,
                     const std::vector<std::string>& downloads);

}  // namespace tess
