#include "core/dvd_source.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tess {

namespace fs = std::filesystem;

bool DVDPlugIn::LoadDVDLib(const std::string& folder) {
  if (Loaded()) return true;
  // The file in the folder is the one meant; only when it is missing there
  // does the search path get a say.
  const fs::path local = fs::path(folder) / kDvdLibFileName;
  std::error_code ec;
  const std::string name = fs::exists(local, ec) ? local.string() : std::string(kDvdLibFileName);
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  auto initialize = reinterpret_cast<DVDInitializeFn>(dlsym(handle, "DVDInitialize"));
  auto enum_title = reinterpret_cast<DVDEnumTitleFn>(dlsym(handle, "DVDEnumTitle"));
  auto get_title = reinterpret_cast<DVDGetTitleFn>(dlsym(handle, "DVDGetTitle"));
  auto lib_version = reinterpret_cast<DVDGetLibVersionFn>(dlsym(handle, "DVDGetLibVersion"));
  if (!initialize || !enum_title || !get_title || !lib_version || initialize() == 0) {
    dlclose(handle);
    return false;
  }
  enum_title_ = enum_title;
  get_title_ = get_title;
  lib_version_ = lib_version;
  last_error_ = reinterpret_cast<DVDGetLastErrorFn>(dlsym(handle, "DVDGetLastError"));
  read_label_ = reinterpret_cast<DVDReadVolumeLabelFn>(dlsym(handle, "DVDReadVolumeLabel"));
  return true;  // the handle is kept for the process's life
}

int32_t DVDPlugIn::EnumDVDTitles(const std::string& path) const {
  if (!enum_title_) throw DvdLibNotLoaded();
  return enum_title_(path.c_str());
}

bool DVDPlugIn::GetDVDTitle(int32_t index, TDVDTitleInfo& info) const {
  if (!get_title_) throw DvdLibNotLoaded();
  std::memset(&info, 0, sizeof info);
  return get_title_(index, &info) != 0;
}

std::string DVDPlugIn::LastError() const {
  if (!last_error_) return {};
  const int32_t n = last_error_(nullptr, 0);
  if (n <= 0) return {};
  std::string text(size_t(n) + 1, '\0');
  last_error_(text.data(), n + 1);
  text.resize(size_t(n));
  return text;
}

bool DVDPlugIn::ReadVolumeLabel(const std::string& path, std::string& label, uint32_t& serial) const {
  label.clear();
  serial = 0;
  if (!read_label_) return false;
  char text[256] = {};
  uint32_t s = 0;
  if (!read_label_(path.c_str(), text, sizeof text, &s)) return false;
  label = text;
  serial = s;
  return true;
}

DVDPlugIn& TheDVDPlugIn() {
  static DVDPlugIn instance;
  return instance;
}
bool LoadDVDLib(const std::string& folder) { return TheDVDPlugIn().LoadDVDLib(folder); }
int32_t EnumDVDTitles(const std::string& path) { return TheDVDPlugIn().EnumDVDTitles(path); }
bool GetDVDTitle(int32_t index, TDVDTitleInfo& info) { return TheDVDPlugIn().GetDVDTitle(index, info); }

namespace {

// Natural order: runs of digits compare by value, so sr2 comes before sr10.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ie = i, je = j;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
      std::string da = a.substr(i, ie - i), db = b.substr(j, je - j);
      da.erase(0, std::min(da.find_first_not_of('0'), da.size()));
      db.erase(0, std::min(db.find_first_not_of('0'), db.size()));
      if (da.size() != db.size()) return da.size() < db.size();
      if (da != db) return da < db;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// Undoes the octal escapes (\040 for a blank) of /proc/self/mountinfo.
std::string UnescapeMountPath(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && s.size() - i > 3) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.find_first_not_of("01234567") == std::string::npos) {
        out += char(std::stoi(oct, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool IsMountPoint(const std::string& dir, const std::string& mountinfo) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(fs::path(dir), ec);
  if (ec) return false;
  std::ifstream in(mountinfo);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, devno, root, mount_point;
    if (!(fields >> id >> parent >> devno >> root >> mount_point)) continue;
    if (fs::path(UnescapeMountPath(mount_point)) == canonical) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> GetCDROMDrives(const std::string& sysfs_root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(sysfs_root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("sr", 0) == 0 || ReadFirstLine(it->path() / "device" / "type") == "5")
      names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  for (std::string& n : names) n = "/dev/" + n;
  return names;
}

VolumeInfo GetVolumeInfo(const DVDPlugIn& lib, const std::string& path, const std::string& mountinfo) {
  VolumeInfo info;
  if (path.empty()) return info;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return info;
  const bool volume = S_ISBLK(st.st_mode) || (S_ISDIR(st.st_mode) && IsMountPoint(path, mountinfo));
  if (!volume) return info;
  if (!lib.ReadVolumeLabel(path, info.Label, info.Serial)) info = VolumeInfo{};
  return info;
}

std::string DVDAspectText(int32_t aspect_code) {
  switch (aspect_code) {
    case 0: return "TV(4:3)";
    case 1: return "HDTV(16:9)";
    default: return "Unknown";
  }
}

DvdSourceMenu BuildDvdSourceMenuModel(const std::vector<std::string>& drives) {
  DvdSourceMenu menu;
  DvdMenuEntry devices;
  if (drives.empty()) {
    devices.Caption = "No DVD Device found";
    devices.Enabled = false;
  } else {
    devices.Caption = "Select DVD Device";
    for (const std::string& d : drives) devices.Items.push_back({d, 0, true, {}});
    menu.DefaultPath = drives.front();
  }
  menu.Entries.push_back(devices);
  menu.Entries.push_back({"-", 0, true, {}});
  menu.Entries.push_back({"Select DVD Folder", kDvdMenuFolderTag, true, {}});
  menu.Entries.push_back({"Select ISO File", kDvdMenuIsoTag, true, {}});
  return menu;
}

std::string DvdDialogStartFolder(const std::string& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return {};
  return fs::absolute(folder, ec).string();
}

void DvdSourceMenuClick(int32_t tag, const std::string& caption, const DvdSourceDialogs& dialogs,
                        std::string& last_folder, std::string& source_path) {
  if (tag == kDvdMenuFolderTag) {
    if (!dialogs.SelectFolder) return;
    std::optional<std::string> chosen = dialogs.SelectFolder("Select DVD Folder", DvdDialogStartFolder(last_folder));
    if (!chosen || chosen->empty()) return;
    std::string folder = *chosen;
    if (folder.back() != '/') folder += '/';
    last_folder = folder;
    source_path = folder;
  } else if (tag == kDvdMenuIsoTag) {
    if (!dialogs.SelectIsoFile) return;
    std::optional<std::string> chosen = dialogs.SelectIsoFile(kIsoFileFilter);
    if (chosen && !chosen->empty()) source_path = *chosen;
  } else {
    std::string path = caption;
    path.erase(std::remove(path.begin(), path.end(), '&'), path.end());
    source_path = path;
  }
}

}  // namespace tess
