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
  content.clear();
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    SetReason(reason, ErrnoText(error));
    return error == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    SetReason(reason, ErrnoText(errno));
    ::close(fd);
    return ReadStatus::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    SetReason(reason, QStringLiteral("not a regular file"));
    ::close(fd);
    return ReadStatus::NotRegular;
  }
  if (st.st_size > maxBytes) {
    SetReason(reason, QStringLiteral("file too large"));
    ::close(fd);
    return ReadStatus::TooLarge;
  }
  content.resize(static_cast<qsizetype>(st.st_size));
  qsizetype got = 0;
  while (true) {
    if (got == content.size()) {
      // The file may have grown since fstat; read on up to the cap.
      if (content.size() >= maxBytes) {
        char probe;
        const ssize_t extra = ::read(fd, &probe, 1);
        if (extra > 0) {
          SetReason(reason, QStringLiteral("file too large"));
          ::close(fd);
          content.clear();
          return ReadStatus::TooLarge;
        }
        break;
      }
      content.resize(std::min<qint64>(maxBytes, content.size() + 65536));
    }
    const ssize_t n = ::read(fd, content.data() + got, static_cast<size_t>(content.size() - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetReason(reason, ErrnoText(errno));
      ::close(fd);
      content.clear();
      return ReadStatus::Failed;
    }
    if (n == 0) break;
    got += n;
  }
  content.resize(got);
  ::close(fd);
  return ReadStatus::Ok;
}

bool ReplaceFileWhole(const QString& target, const QByteArray& content, mode_t mode,
                      QString* reason) {
  const std::string name = QFile::encodeName(target).toStdString();
  if (!WriteFileAtomically(name, std::string_view(content.constData(), content.size()))) {
    SetReason(reason, ErrnoText(errno));
    return false;
  }
  if (::chmod(name.c_str(), mode & 07777) != 0) {
    SetReason(reason, ErrnoText(errno));
    return false;
  }
  return true;
}

int FileMode(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

}  // namespace tess::setup
