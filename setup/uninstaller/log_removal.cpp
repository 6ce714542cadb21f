#include "setup/uninstaller/log_removal.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/desktop_links.h"
#include "setup/common/folder_confinement.h"
#include "setup/common/setup_names.h"

namespace tess::setup {

namespace {

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool ClimbMayRemove(const QString& folder, const RemovalScope& scope) {
  if (folder == "/" || folder.lastIndexOf('/') <= 0) return false;
  for (const QString& stop : scope.StopFolders) {
    const QString s = QDir::cleanPath(stop);
    if (s == folder || s.startsWith(folder + "/")) return false;
  }
  return true;
}

// A menu folder: strictly below the applications folder.
bool IsMenuFolder(const QString& path, const RemovalScope& scope) {
  return !scope.ApplicationsFolder.isEmpty() && IsInsideFolder(scope.ApplicationsFolder, path);
}

// A link entry the installer wrote for this install.
bool IsOurLinkEntry(const QString& path, const RemovalScope& scope) {
  if (!path.endsWith(".desktop")) return false;
  const bool inPlace = (!scope.DesktopFolder.isEmpty() && IsInsideFolder(scope.DesktopFolder, path)) ||
                       IsMenuFolder(path, scope);
  if (!inPlace) return false;
  return QDir::cleanPath(platform::DesktopLinkInstallDir(path)) == scope.InstallDir;
}

bool Exists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

LineRemoval RemoveFolder(LineRemoval r) {
  r.Folder = true;
  if (::rmdir(QFile::encodeName(r.Path).constData()) == 0) {
    r.Result = RemovalResult::Removed;
  } else if (errno == ENOENT) {
    r.Result = RemovalResult::Absent;
  } else {
    r.Result = RemovalResult::Kept;
    r.Reason = errno == ENOTEMPTY || errno == EEXIST ? QStringLiteral("not empty") : ErrnoText(errno);
  }
  return r;
}

LineRemoval Refuse(LineRemoval r, const char* why) {
  r.Result = RemovalResult::Refused;
  r.Reason = QString::fromLatin1(why);
  return r;
}

}  // namespace

RemovalScope UserRemovalScope(const QString& installDir) {
  RemovalScope scope;
  scope.InstallDir = QDir::cleanPath(installDir);
  scope.DesktopFolder = platform::DesktopFolder();
  scope.ApplicationsFolder = platform::ApplicationsFolder();
  scope.StopFolders << platform::HomeFolder() << platform::UserFolders()
                    << platform::DataHomeFolder() << scope.ApplicationsFolder
                    << platform::ConfigHomeFolder() << QStringLiteral("/opt");
  return scope;
}

LineRemoval RemoveLogLine(const QString& line, const RemovalScope& scope) {
  LineRemoval r;
  const QString climb = QString::fromLatin1(kClimbDirMarker);
  const QString dir = QString::fromLatin1(kDirMarker);
  if (line.startsWith(climb)) {
    r.Path = AbsoluteCleanPath(line.mid(climb.size()), QStringLiteral("/"));
    if (!QDir::isAbsolutePath(line.mid(climb.size())) ||
        !(IsFolderOrInside(scope.InstallDir, r.Path) || IsMenuFolder(r.Path, scope)))
      return Refuse(r, "not a folder of the install");
    r = RemoveFolder(r);
    if (r.Result == RemovalResult::Kept) return r;
    // The parents go while each is left empty; a missing one is passed over.
    QString parent = r.Path;
    while (true) {
      parent = parent.left(parent.lastIndexOf('/'));
      if (!ClimbMayRemove(parent, scope)) break;
      if (::rmdir(QFile::encodeName(parent).constData()) != 0 && errno != ENOENT) break;
    }
    return r;
  }
  if (line.startsWith(dir)) {
    r.Path = AbsoluteCleanPath(line.mid(dir.size()), QStringLiteral("/"));
    if (!QDir::isAbsolutePath(line.mid(dir.size())) || !IsFolderOrInside(scope.InstallDir, r.Path))
      return Refuse(r, "not a folder of the install");
    return RemoveFolder(r);
  }
  r.Path = AbsoluteCleanPath(line, QStringLiteral("/"));
  if (!QDir::isAbsolutePath(line)) return Refuse(r, "not a file of the install");
  if (!Exists(r.Path)) return r;
  if (!IsInsideFolder(scope.InstallDir, r.Path) && !IsOurLinkEntry(r.Path, scope))
    return Refuse(r, "not a file of the install");
  struct stat st {};
  if (::lstat(QFile::encodeName(r.Path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
    return Refuse(r, "a folder where a file was installed");
  if (::unlink(QFile::encodeName(r.Path).constData()) == 0) {
    r.Result = RemovalResult::Removed;
  } else if (errno == ENOENT) {
    r.Result = RemovalResult::Absent;
  } else {
    r.Result = RemovalResult::Kept;
    r.Reason = ErrnoText(errno);
  }
  return r;
}

}  // namespace tess::setup
