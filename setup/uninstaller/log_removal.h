// Removing what one line of the install log names, and only that:
//
//   file line   -> unlink, never opened first: truncating a path that is a
//                  link would empty the file it points to, and a hard link
//                  shares its data with a name somewhere else
//   "<DIR>"     -> rmdir of that one folder, when empty
//   "<SDIR>"    -> rmdir of that folder, then of each parent it leaves
//                  empty, stopping below the user's own folders
//
// The log is a text file anyone who can write the install folder can edit,
// so a line is only acted on when it names something the installer makes: a
// path inside the install folder (its parents' links resolved), or a link
// entry on the desktop or in the applications menu that names this install
// folder, or a menu folder. Links are never followed.
#pragma once

#include <QString>
#include <QStringList>

namespace tess::setup {

struct RemovalScope {
  QString InstallDir;          // absolute, no trailing "/": the uninstaller's own folder
  QString DesktopFolder;       // where the desktop link lies
  QString ApplicationsFolder;  // below which the menu folder lies
  // The climb of "<SDIR>" never removes these, nor any folder above one of
  // them, nor a folder directly below "/".
  QStringList StopFolders;
};

// The scope of the current user: the folders of platform/.
RemovalScope UserRemovalScope(const QString& installDir);

enum class RemovalResult {
  Removed,  // gone now
  Absent,   // was not there: nothing to do
  Kept,     // could not go (a folder not empty, a refusal of the system)
  Refused,  // the line names something that is not the install's
};

struct LineRemoval {
  RemovalResult Result = RemovalResult::Absent;
  QString Path;    // what the line names, its marker dropped
  QString Reason;  // for Kept and Refused
  bool Folder = false;
};

// Acts on one log line (not the header).
LineRemoval RemoveLogLine(const QString& line, const RemovalScope& scope);

}  // namespace tess::setup
