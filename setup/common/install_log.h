// The install log "Uninstall.txt": the header line, then what the installer
// made, one path a line: a file, "<DIR>" + a folder, or "<SDIR>" + a folder
// to remove with the parents it leaves empty. Every line ends with CR LF.
// The installer writes it, the uninstaller works from it.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace tess::setup {

// The file's bytes for these lines (the header is not added).
QByteArray InstallLogText(const std::vector<QString>& lines);

enum class InstallLogStatus { Ok, Unreadable, WrongHeader };

// Reads the log's lines (line ends dropped); Ok only when the first line is
// exactly the header. lines then holds every line, the header first.
InstallLogStatus ReadInstallLog(const QString& path, std::vector<QString>& lines);

}  // namespace tess::setup
