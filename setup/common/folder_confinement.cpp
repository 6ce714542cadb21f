/*
 * Decides whether a path lies below a folder in two passes, first on the cleaned text and then on
 * the real location of its nearest existing parent. The path and its parents need not exist yet,
 * but the folder must. An empty path, or one that cannot be resolved, counts as outside.
 */
#include "setup/common/folder_confinement.h"

#include <QDir>
#include <QFileInfo>

namespace tess::setup {

namespace {

// The separator test keeps "/a/bc" from passing as below "/a/b". The root is handled apart because
// it already ends in its slash. The folder itself is not below itself.
bool LexicallyBelow(const QString& folder, const QString& path) {
  if (folder == "/") return path.size() > 1 && path.startsWith('/');
  return path.size() > folder.size() + 1 && path.startsWith(folder) && path[folder.size()] == '/';
}

// The nearest existing folder at or above path, with its links resolved;
// empty when none can be resolved.
QString CanonicalExistingFolder(QString path) {
  while (!path.isEmpty()) {
    const QFileInfo info(path);
    if (info.exists()) {
      // A file found on the way up ends the search, since nothing can lie below it.
      if (!info.isDir()) return QString();
      return info.canonicalFilePath();
    }
    if (path == "/") return QString();
    const qsizetype slash = path.lastIndexOf('/');
    // In "/a" the last slash is at 0 and left(0) would be empty, so the root is set by name and
    // still gets its turn.
    path = slash <= 0 ? QStringLiteral("/") : path.left(slash);
  }
  return QString();
}

QString ParentOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

QString AbsoluteCleanPath(const QString& path, const QString& base) {
  if (path.isEmpty()) return QString();
  const QString joined = QDir::isAbsolutePath(path) ? path : base + "/" + path;
  return QDir::cleanPath(joined);
}

bool IsInsideFolder(const QString& folder, const QString& path) {
  if (folder.isEmpty() || path.isEmpty()) return false;
  if (!QDir::isAbsolutePath(folder) || !QDir::isAbsolutePath(path)) return false;
  const QString cleanFolder = QDir::cleanPath(folder);
  const QString cleanPath = QDir::cleanPath(path);
  if (!LexicallyBelow(cleanFolder, cleanPath)) return false;
  const QString realFolder = QFileInfo(cleanFolder).canonicalFilePath();
  if (realFolder.isEmpty()) return false;
  // With folder "/opt/app" and path "/opt/app/Data/x" where Data is missing, the climb stops at
  // "/opt/app". That equals realFolder, which is why equality is accepted below.
  const QString realParent = CanonicalExistingFolder(ParentOf(cleanPath));
  if (realParent.isEmpty()) return false;
  return realParent == realFolder || LexicallyBelow(realFolder, realParent);
}

bool IsFolderOrInside(const QString& folder, const QString& path) {
  if (folder.isEmpty() || path.isEmpty()) return false;
  const QString cleanFolder = QDir::cleanPath(folder);
  const QString cleanPath = QDir::cleanPath(path);
  // IsInsideFolder is strict and would refuse the folder itself, so equal paths are settled here.
  if (cleanPath == cleanFolder) {
    const QString realFolder = QFileInfo(cleanFolder).canonicalFilePath();
    // A link standing in for the folder is not the folder.
    return !realFolder.isEmpty() && !QFileInfo(cleanPath).isSymLink();
  }
  return IsInsideFolder(folder, path);
}

}  // namespace tess::setup
