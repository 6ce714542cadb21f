// Links on a freedesktop desktop: ".desktop" entries in the desktop folder and
// in a folder of the applications menu. What the installer writes, the
// uninstaller may remove again, so every entry carries the install folder it
// belongs to; a file there that does not name our folder is not ours.
#pragma once

#include <QString>

namespace tess::platform {

// The user's folders, from $HOME and the XDG variables and user-dirs.dirs,
// without a trailing "/".
QString HomeFolder();
QString DesktopFolder();
QString DocumentsFolder();
QString DataHomeFolder();          // $XDG_DATA_HOME, else ~/.local/share
QString ApplicationsFolder();      // the applications menu: DataHomeFolder() + "/applications"
QString ConfigHomeFolder();        // $XDG_CONFIG_HOME, else ~/.config
// Every XDG user folder that is set (desktop, documents, downloads, music,
// pictures, videos, templates, public share).
QStringList UserFolders();

struct DesktopLink {
  enum Kind { Application, Link } Kind = Application;
  QString Name;
  QString Program;     // Application: the program file, started without arguments
  QString WorkingDir;  // Application: its working folder
  QString Url;         // Link: the address opened
  QString InstallDir;  // the install folder the entry belongs to
};

// The text of the entry. Values are escaped as the Desktop Entry format asks, and
// the program path is quoted, so a path with blanks, quotes, "%" or "$"
// starts exactly that file. Empty when a value cannot be stored (a line
// break in it).
QByteArray DesktopLinkText(const DesktopLink& link);

// Writes the entry at file, replacing what is there (a link at file is
// replaced, not written through), mode 0755 so that desktops start it.
// False with the cause in reason.
bool WriteDesktopLink(const QString& file, const DesktopLink& link, QString* reason = nullptr);

// The install folder a desktop entry says it belongs to; empty when file is
// no regular file or no entry of ours.
QString DesktopLinkInstallDir(const QString& file);

}  // namespace tess::platform
