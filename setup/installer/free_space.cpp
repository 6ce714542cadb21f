/*
 * Climbs from the wanted folder to the nearest one that exists and formats the free space of its
 * file system.
 */
#include "setup/installer/free_space.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace tess::setup {

QString GetFreeSpaceText(const QString& path) {
  if (!QDir::isAbsolutePath(path)) return QString();
  QString folder = QDir::cleanPath(path);
  while (!QFileInfo(folder).isDir()) {
    if (folder == "/") return QString();
    const qsizetype slash = folder.lastIndexOf('/');
    folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
  }
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return QString();
  // f_bavail counts blocks open to unprivileged users, in units of f_frsize. Both are widened
  // before multiplying; 262144 blocks of 4096 bytes give 1073741824 bytes, shown as 1024.00 MB.
  const unsigned long long freeBytes =
      static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_frsize);
  if (freeBytes == 0) return QString();
  const double mb = static_cast<double>(freeBytes) / 1024.0 / 1024.0;
  return QStringLiteral("Space available: ") + QString::number(mb, 'f', 2) + QStringLiteral(" MB");
}

}  // namespace tess::setup
