// The uninstall entry: a key file that tells the desktop's software tools
// that the program is installed, where, and how to remove it. One group
// "[QuellmarkTessaline]" of Name=Value lines in
// $XDG_CONFIG_HOME/Uninstall/QuellmarkTessaline.
#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace tess::platform {

inline constexpr const char* kUninstallKeyName = "QuellmarkTessaline";

// The key file's path for the current user.
QString UninstallEntryPath();

// values: name and value pairs, written in this order. Replaces the file
// whole. False with the cause in reason.
bool WriteUninstallEntry(const std::vector<std::pair<QString, QString>>& values,
                         QString* reason = nullptr);

// The pairs of the key file; empty when it is missing or unreadable.
std::vector<std::pair<QString, QString>> ReadUninstallEntry();

// Removes the key file (a missing one is no failure), and its folder when
// that is left empty.
bool RemoveUninstallEntry();

}  // namespace tess::platform
