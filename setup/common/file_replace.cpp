/*
 * Passes Qt paths and byte arrays to the reader and atomic writer of core/settings_file.h and
 * turns their failures into a reason text. For system errors that text comes from errno, so it is
 * fetched before another call can overwrite it.
 */
#include "setup/common/file_replace.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/settings_file.h"

namespace tess::setup {

namespace {

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void SetReason(QString* reason, const QString& text) {
  if (reason) *reason = text;
}

}  // namespace

ReadStatus ReadRegularFile(const QString& path, QByteArray& content, qint64 maxBytes,
                           QString* reason) {
  // Cleared first, so every result but Ok leaves content empty and not holding an earlier file's
  // bytes.
  content.clear();
  std::string bytes;
  // A negative maxBytes becomes 0 here; cast directly to size_t, -1 would turn into the largest
  // possible limit.
  const size_t limit = static_cast<size_t>(std::max<qint64>(maxBytes, 0));
  const ReadStatus status = tess::ReadRegularFile(QFile::encodeName(path).toStdString(), limit, bytes);
  switch (status) {
    case ReadStatus::Ok:
      content = QByteArray::fromStdString(bytes);
      break;
    case ReadStatus::NotRegular:
      SetReason(reason, QStringLiteral("not a regular file"));
      break;
    case ReadStatus::TooLarge:
      SetReason(reason, QStringLiteral("file too large"));
      break;
    case ReadStatus::Missing:
    case ReadStatus::Failed:
      SetReason(reason, ErrnoText(errno));
      break;
  }
  return status;
}

bool ReplaceFileWhole(const QString& target, const QByteArray& content, mode_t mode,
                      QString* reason) {
  const std::string name = QFile::encodeName(target).toStdString();
  if (!WriteFileAtomically(name, std::string_view(content.constData(), content.size()))) {
    SetReason(reason, ErrnoText(errno));
    return false;
  }
  // The mask drops the file type bits, so a full st_mode such as 0100755 is passed on as 0755.
  if (::chmod(name.c_str(), mode & 07777) != 0) {
    SetReason(reason, ErrnoText(errno));
    return false;
  }
  return true;
}

int FileMode(const QString& path) {
  struct stat st {};
  // Every lstat failure ends up as -1, a folder on the way that may not be searched as well as a
  // missing path.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

}  // namespace tess::setup
