/*
 * Carries out one installation: makes the folders, checks the payload's list, writes the files,
 * adds the links, then stores the log and the uninstall entry. Two records grow along the way:
 * Undo holds what to take back if the run stops, and LogLines holds what the uninstaller will work
 * from. A failure with a folder, a program file or the log undoes the run, whereas trouble with
 * links or the uninstall entry does not. Folder strings such as InstallDir end in "/", and names
 * are appended to them directly.
 */
#include "setup/installer/install_step.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <unistd.h>

#include "platform/desktop_links.h"
#include "platform/uninstall_entry.h"
#include "setup/common/file_replace.h"
#include "setup/common/folder_confinement.h"
#include "setup/common/install_log.h"
#include "setup/common/setup_names.h"

namespace tess::setup {

namespace {

QString WithSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + "/"; }

// What one run made, to be taken back when it does not complete.
class Undo {
 public:
  void File(const QString& path) { files_.push_back(path); }
  void Folder(const QString& path) { folders_.push_back(path); }
  // Files go before folders, and both newest first, because rmdir removes only empty folders: a
  // child has to go before its parent. A folder that still holds something else stays, and the
  // failed rmdir is ignored.
  void Run() {
    for (auto it = files_.rbegin(); it != files_.rend(); ++it)
      (void)::unlink(QFile::encodeName(*it).constData());
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it)
      (void)::rmdir(QFile::encodeName(*it).constData());
  }

 private:
  std::vector<QString> files_, folders_;
};

// Makes folder and its missing parents, noting each one made.
bool MakeFolder(const QString& folder, Undo& undo) {
  const QString clean = QDir::cleanPath(folder);
  if (QFileInfo(clean).isDir()) return true;
  // Collected from the deepest folder upwards and then made in reverse. With only "/opt" present,
  // "/opt/a/b" collects "/opt/a/b" and "/opt/a", and "/opt/a" is made first.
  std::vector<QString> missing;
  for (QString f = clean; !QFileInfo::exists(f) && f != "/"; f = QFileInfo(f).path())
    missing.push_back(f);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // A failed mkdir is accepted if the folder is there by now.
    if (!QDir().mkdir(*it) && !QFileInfo(*it).isDir()) return false;
    undo.Folder(*it);
  }
  return QFileInfo(clean).isDir();
}

platform::DesktopLink ProgramLink(const QString& name, const QString& program,
                                  const QString& installDir) {
  platform::DesktopLink link;
  link.Name = name;
  link.Program = program;
  // A link's working folder is the folder of its target.
  link.WorkingDir = QFileInfo(program).path();
  link.InstallDir = QDir::cleanPath(installDir);
  return link;
}

platform::DesktopLink UrlLink(const QString& name, const QString& url, const QString& installDir) {
  platform::DesktopLink link;
  link.Kind = platform::DesktopLink::Link;
  link.Name = name;
  link.Url = url;
  link.InstallDir = QDir::cleanPath(installDir);
  return link;
}

// The menu folder's name as typed: "\" read as "/", a leading one dropped,
// a final one added.
QString MenuFolderName(QString name) {
  // "\Tools\Video" becomes "Tools/Video/". A name of nothing but slashes ends up empty, and
  // MakeShortcuts then makes no menu folder.
  name.replace('\\', '/');
  while (name.startsWith('/')) name.remove(0, 1);
  return name.isEmpty() ? name : WithSlash(name);
}

// The shortcut step: the folder lines, then the menu folder and its links.
// Anything that fails here leaves the install standing.
void MakeShortcuts(const InstallChoices& choices, const InstallPlaces& places,
                   InstallResult& result, Undo& undo) {
  // The folder lines below are logged before the early return, so the uninstaller gets them even
  // when no shortcuts are wanted.
  const QString& dir = result.InstallDir;
  result.LogLines.push_back(kDirMarker + dir + "Data");
  result.LogLines.push_back(kDirMarker + dir + "OutputVideo");
  result.LogLines.push_back(kDirMarker + dir + "OutputPicture");
  result.LogLines.push_back(kClimbDirMarker + dir);
  const QString name = MenuFolderName(choices.MenuFolderName);
  if (choices.NoShortcuts || name.isEmpty()) return;
  const QString folder = places.ApplicationsFolder + "/" + name;
  // A name like "../../x" would put the links outside the menu; checked
  // again once made, with any links on the way resolved.
  const QString clean = QDir::cleanPath(folder);
  // The order matters: the text test comes first so that MakeFolder creates nothing outside the
  // menu, and the link test comes last because it needs the folders in place. With "/m/apps" as
  // the menu, "../x/" cleans to "/m/x" and is refused; "." cleans to the menu folder itself and is
  // refused too.
  if (!clean.startsWith(QDir::cleanPath(places.ApplicationsFolder) + "/") ||
      !MakeFolder(folder, undo) || !IsInsideFolder(places.ApplicationsFolder, clean)) {
    result.MenuFolderFailed = true;
    return;
  }
  const QString product = kProductName;
  struct Made {
    QString file;
    platform::DesktopLink link;
  };
  // Made in the link table's order, logged in the reverse one.
  const std::vector<Made> links = {
      {folder + product + " on the web.desktop", UrlLink(product + " on the web", kProductPage, dir)},
      {folder + "Uninstall.desktop", ProgramLink("Uninstall", dir + kUninstaller, dir)},
      {folder + "Help.desktop",
       UrlLink("Help", QUrl::fromLocalFile(dir + "Help.html").toString(), dir)},
      {folder + product + ".desktop", ProgramLink(product, dir + kMainProgram, dir)},
  };
  for (const Made& m : links) {
    if (!platform::WriteDesktopLink(m.file, m.link)) return;
    undo.File(m.file);
  }
  // The main program's link is thus logged first, and the menu folder's line follows its links.
  for (auto it = links.rbegin(); it != links.rend(); ++it) result.LogLines.push_back(it->file);
  result.LogLines.push_back(kClimbDirMarker + folder);
}

}  // namespace

// Paths below the install folder, in the order the payload must have. RunInstall uses one index
// for both lists, so a name added or moved here needs the same change in the payload.
const std::vector<QString>& TargetNames() {
  static const std::vector<QString> names = {
      "Help.html", "Tessaline", "Complete.wav", "Upgrade",           "Rimbolt",
      "Se001.ini", "format.dat", "Load.gif",    "Data/libdvddec.so", "Data/oldfilm.dat"};
  return names;
}

InstallPlaces UserInstallPlaces() {
  return {platform::DesktopFolder(), platform::ApplicationsFolder()};
}

// "/opt" and "/opt/" give the same result, "/opt/" followed by kProductName and "/".
QString InstallDirFor(const QString& destination) {
  return WithSlash(WithSlash(destination) + kProductName);
}

// installDir has to end in "/". The uninstall command is quoted because the path can contain
// spaces.
std::vector<std::pair<QString, QString>> UninstallEntryValues(const QString& installDir) {
  return {
      {"DisplayName", kProductName},
      {"UninstallString", "\"" + installDir + kUninstaller + "\""},
      {"DisplayIcon", installDir + kMainProgram},
      {"InstallLocation", installDir},
      {"Publisher", kPublisher},
      {"URLInfoAbout", kProductPage},
      {"HelpLink", kProductPage},
      {"URLUpdateInfo", kProductPage},
  };
}

InstallResult RunInstall(const InstallChoices& choices, const Payload& payload,
                         const InstallPlaces& places, const InstallHooks& hooks) {
  InstallResult result;
  result.InstallDir = InstallDirFor(choices.Destination);
  const QString& dir = result.InstallDir;
  Undo undo;
  // The absolute path test comes first, so a relative destination is refused before any folder is
  // made.
  if (!QDir::isAbsolutePath(choices.Destination) || !MakeFolder(dir, undo)) {
    undo.Run();
    result.Status = InstallStatus::FolderFailed;
    return result;
  }
  // Ends the run after a failure: takes back what was noted in undo, then returns a copy of result
  // with the path and cause filled in and the log lines emptied.
  auto writeFailed = [&](const QString& path, const QString& reason) {
    undo.Run();
    result.Status = InstallStatus::WriteFailed;
    result.FailedPath = path;
    result.Reason = reason;
    result.LogLines.clear();
    return result;
  };
  // Made before the files because some target names lie in "Data/", and the file loop creates no
  // folders.
  for (const char* sub : {"Data", "OutputVideo", "OutputPicture"}) {
    if (!MakeFolder(dir + sub, undo)) return writeFailed(dir + sub, QStringLiteral("cannot create the folder"));
  }
  result.LogLines = {kInstallLogHeader};

  // The payload must carry exactly our files, in their order.
  const std::vector<QString>& names = TargetNames();
  const auto& entries = payload.Entries();
  // The sizes are compared first, which keeps entries[i] in range in the loop; the first differing
  // name ends it. This happens before any file is written.
  bool complete = entries.size() == names.size();
  for (size_t i = 0; complete && i < names.size(); ++i) complete = entries[i].Name == names[i];
  if (!complete) return writeFailed(dir + names.front(), QStringLiteral("the setup file is damaged"));

  for (size_t i = 0; i < names.size(); ++i) {
    // Asked once before each file, so a file already begun is finished, and after the last one the
    // run can no longer be cancelled.
    if (hooks.StopRequested && hooks.StopRequested()) {
      undo.Run();
      result.Status = InstallStatus::Cancelled;
      result.LogLines.clear();
      return result;
    }
    const QString path = dir + names[i];
    QByteArray bytes;
    QString reason;
    if (!payload.Extract(i, bytes, &reason)) return writeFailed(path, reason);
    if (!ReplaceFileWhole(path, bytes, entries[i].Mode, &reason)) return writeFailed(path, reason);
    undo.File(path);
    result.LogLines.push_back(path);
    // Reports the number of files done, counting from 1: the first call passes 1 and the last
    // names.size().
    if (hooks.FileWritten) hooks.FileWritten(static_cast<int>(i + 1), path);
  }
  // The log lists itself too, and must be entered before its text is built from LogLines.
  result.LogLines.push_back(dir + kInstallLogName);

  if (choices.DesktopIcon) {
    const QString link = places.DesktopFolder + "/" + kProductName + ".desktop";
    // As with the original's shell link: a link that cannot be made is no
    // reason to fail the install, and the log names it either way.
    if (MakeFolder(places.DesktopFolder, undo) &&
        platform::WriteDesktopLink(link, ProgramLink(kProductName, dir + kMainProgram, dir)))
      undo.File(link);
    result.LogLines.push_back(link);
  }
  MakeShortcuts(choices, places, result, undo);

  QString reason;
  const QString logPath = dir + kInstallLogName;
  // Written after the links, because a line added to LogLines later would not reach the file. If
  // this fails, the links noted in undo go as well.
  if (!ReplaceFileWhole(logPath, InstallLogText(result.LogLines), 0644, &reason))
    return writeFailed(logPath, reason);
  // A failure here is only recorded in EntryFailure; files and log stay and the status is still
  // Installed.
  if (!platform::WriteUninstallEntry(UninstallEntryValues(dir), &reason)) result.EntryFailure = reason;
  result.Status = InstallStatus::Installed;
  return result;
}

}  // namespace tess::setup
