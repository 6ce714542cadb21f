// What the setup tests share: scratch folders, small files with modes, and
// the test program started again as a stand-in for another program.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

#include <sys/stat.h>

namespace tess::testing {

inline bool WriteFileWithMode(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool ok = f.write(bytes) == bytes.size();
  f.close();
  return ok && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

inline int ModeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

inline bool Exists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The canonical path of a fresh scratch folder (tests compare paths the
// tools resolve).
inline QString CanonicalPath(const QTemporaryDir& dir) {
  return QFileInfo(dir.path()).canonicalFilePath();
}

inline QString SelfProgram() { return QFileInfo("/proc/self/exe").canonicalFilePath(); }

}  // namespace tess::testing

// Test messages show paths as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
