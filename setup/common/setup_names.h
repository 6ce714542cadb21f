// The names the installer, the uninstaller and the updater agree on with each
// other and with the main program.
#pragma once

namespace tess::setup {

inline constexpr const char* kProductName = "Quellmark Tessaline";
inline constexpr const char* kMakerFolder = "Quellmark Soft";
inline constexpr const char* kPublisher = "Quellmark Soft";
inline constexpr const char* kProductPage = "https://www.tessaline.example.org/tessaline/";

inline constexpr const char* kMainProgram = "Tessaline";
inline constexpr const char* kUninstaller = "Rimbolt";
inline constexpr const char* kUpdater = "Upgrade";

inline constexpr const char* kInstallLogName = "Uninstall.txt";
inline constexpr const char* kInstallLogHeader = "Quellmark Tessaline Uninstall";
inline constexpr const char* kUpdateListName = "Update.dat";

// The folder lines of the install log: "<DIR>" one folder, "<SDIR>" a folder
// and the parents it leaves empty.
inline constexpr const char* kDirMarker = "<DIR>";
inline constexpr const char* kClimbDirMarker = "<SDIR>";

}  // namespace tess::setup
