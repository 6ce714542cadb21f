// The install step without its window:
//
//   destination ─> InstallDir ─> Data, OutputVideo, OutputPicture
//        payload files, one at a time (stop asked? undo, end)
//        ─> desktop link ─> menu folder and its four links
//        ─> "Uninstall.txt" ─> uninstall entry
//
// A failed write names the path and the cause, and what this run wrote is
// removed again, so nothing unlogged stays behind. Links and entries go
// through platform/.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "setup/installer/payload.h"

namespace tess::setup {

// The installed files, in the order of the payload and of the log.
const std::vector<QString>& TargetNames();

struct InstallChoices {
  QString Destination;       // the folder the user chose; the product folder goes below it
  bool DesktopIcon = true;   // "Create a desktop icon"
  bool NoShortcuts = false;  // "Do not create shortcuts"
  QString MenuFolderName;    // the Start-menu folder box
};

struct InstallPlaces {
  QString DesktopFolder;
  QString ApplicationsFolder;
};
InstallPlaces UserInstallPlaces();

struct InstallHooks {
  std::function<bool()> StopRequested;  // asked before each file
  // After file n (1-based) of the payload is written at path.
  std::function<void(int n, const QString& path)> FileWritten;
};

enum class InstallStatus { Installed, FolderFailed, WriteFailed, Cancelled };

struct InstallResult {
  InstallStatus Status = InstallStatus::FolderFailed;
  QString InstallDir;  // with its final "/"
  QString FailedPath;  // WriteFailed: what could not be written, and why
  QString Reason;
  bool MenuFolderFailed = false;  // the links of the menu were left out
  QString EntryFailure;           // the uninstall entry could not be written: why
  std::vector<QString> LogLines;
};

// "Quellmark Tessaline" below destination, with a final "/".
QString InstallDirFor(const QString& destination);

InstallResult RunInstall(const InstallChoices& choices, const Payload& payload,
                         const InstallPlaces& places, const InstallHooks& hooks);

// The uninstall entry's values for an install folder (with its final "/").
std::vector<std::pair<QString, QString>> UninstallEntryValues(const QString& installDir);

}  // namespace tess::setup
