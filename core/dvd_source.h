// The DVD side of the main program without widgets: the wrapper of the DVD
// library (loaded at run time and bound by name), the optical-drive list, the
// volume label query, the aspect text and the model of the DVD source menu.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/dvddec/dvddec.h"

namespace tess {

// What start-up shows when LoadDVDLib fails.
inline constexpr const char* kDvdLibFailedMessage = "Initialization failed, please reinstall! Code=001";
inline constexpr const char* kDvdLibFileName = "libdvddec.so";

// Raised by EnumDVDTitles and GetDVDTitle while the library is not bound.
class DvdLibNotLoaded : public std::runtime_error {
 public:
  DvdLibNotLoaded() : std::runtime_error("DVD plug-in library is not loaded.") {}
};

class DVDPlugIn {
 public:
  // Loads libdvddec.so from folder (the program folder + "Data"), by plain
  // name through the library search path when the file is not there; calls
  // DVDInitialize once and binds the entry points by name. True at once when
  // already loaded. Any failure leaves nothing bound and returns false (the
  // caller ends the program with kDvdLibFailedMessage). The library stays
  // loaded for the process's life.
  bool LoadDVDLib(const std::string& folder);
  bool Loaded() const { return enum_title_ != nullptr; }

  // The title count of the source; 0 or less = none.
  int32_t EnumDVDTitles(const std::string& path) const;
  // Zeroes info, then asks the library for title index (from 0).
  bool GetDVDTitle(int32_t index, TDVDTitleInfo& info) const;

  // The library's text for its last failure on this thread; empty when the
  // library gives none.
  std::string LastError() const;
  // The label reader of the library: false (label empty, serial 0) when the
  // source is not a readable DVD or the library has no such entry.
  bool ReadVolumeLabel(const std::string& path, std::string& label, uint32_t& serial) const;

 private:
  DVDEnumTitleFn enum_title_ = nullptr;
  DVDGetTitleFn get_title_ = nullptr;
  DVDGetLibVersionFn lib_version_ = nullptr;
  DVDGetLastErrorFn last_error_ = nullptr;          // optional
  DVDReadVolumeLabelFn read_label_ = nullptr;       // optional
};

// The program's one instance, and the three calls of the library's unit.
DVDPlugIn& TheDVDPlugIn();
bool LoadDVDLib(const std::string& folder);
int32_t EnumDVDTitles(const std::string& path);
bool GetDVDTitle(int32_t index, TDVDTitleInfo& info);

// Optical drives: the block devices under sysfs_root whose SCSI type is 5
// (CD/DVD) or whose name starts with "sr", as "/dev/<name>", in natural order
// (sr2 before sr10).
std::vector<std::string> GetCDROMDrives(const std::string& sysfs_root = "/sys/class/block");

// Volume label and serial of path. Only a device or the mount point of a
// disc is a volume here; a folder, a file or an empty path give an empty
// label and serial 0, and a failed query never raises.
struct VolumeInfo {
  std::string Label;
  uint32_t Serial = 0;
};
VolumeInfo GetVolumeInfo(const DVDPlugIn& lib, const std::string& path,
                         const std::string& mountinfo = "/proc/self/mountinfo");

// "TV(4:3)", "HDTV(16:9)" or "Unknown".
std::string DVDAspectText(int32_t aspect_code);

// The DVD source menu: "Select DVD Device" with one entry per drive (or "No
// DVD Device found", disabled), a separator, "Select DVD Folder" (tag -1) and
// "Select ISO File" (tag -2).
struct DvdMenuEntry {
  std::string Caption;
  int32_t Tag = 0;
  bool Enabled = true;
  std::vector<DvdMenuEntry> Items;  // the drive entries of "Select DVD Device"
};
inline constexpr int32_t kDvdMenuFolderTag = -1;
inline constexpr int32_t kDvdMenuIsoTag = -2;
inline constexpr const char* kIsoFileFilter = "ISO Files(*.iso)|*.iso|All Files(*.*)|*.*";

struct DvdSourceMenu {
  std::vector<DvdMenuEntry> Entries;
  std::string DefaultPath;  // the first drive, empty when there is none
};
DvdSourceMenu BuildDvdSourceMenuModel(const std::vector<std::string>& drives);

// The dialogs the menu's folder and ISO entries show; empty on Cancel.
struct DvdSourceDialogs {
  // start: an existing absolute folder or empty.
  std::function<std::optional<std::string>(const std::string& caption, const std::string& start)>
      SelectFolder;
  std::function<std::optional<std::string>(const std::string& filter)> SelectIsoFile;
};

// A click on a menu entry with tag and caption: the folder dialog (starting at
// last_folder when it still exists) stores the chosen folder with a trailing
// "/" in both last_folder and source_path; the ISO dialog sets source_path to
// the file; a drive entry sets source_path to its caption without "&".
// Cancelling changes nothing.
void DvdSourceMenuClick(int32_t tag, const std::string& caption, const DvdSourceDialogs& dialogs,
                        std::string& last_folder, std::string& source_path);

// The dialog's start folder: empty when folder is not an existing folder,
// else its absolute path.
std::string DvdDialogStartFolder(const std::string& folder);

}  // namespace tess
