#include "platform/uninstall_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

#include "platform/desktop_links.h"

namespace tess::platform {

namespace {

QString UninstallFolder() { return ConfigHomeFolder() + "/Uninstall"; }

}  // namespace

QString UninstallEntryPath() { return UninstallFolder() + "/" + kUninstallKeyName; }

bool WriteUninstallEntry(const std::vector<std::pair<QString, QString>>& values,
                         QString* reason) {
  QByteArray text = QByteArray("[") + kUninstallKeyName + "]\n";
  for (const auto& [name, value] : values) {
    if (value.contains('\n') || value.contains('\r') || name.contains('=')) {
      if (reason) *reason = QStringLiteral("a value with a line break");
      return false;
    }
    text += name.toUtf8() + "=" + value.toUtf8() + "\n";
  }
  if (!QDir().mkpath(UninstallFolder())) {
    if (reason) *reason = QStringLiteral("cannot create %1").arg(UninstallFolder());
    return false;
  }
  const QString path = UninstallEntryPath();
  if (QFileInfo(path).isSymLink()) QFile::remove(path);
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
    if (reason) *reason = out.errorString();
    return false;
  }
  return true;
}

std::vector<std::pair<QString, QString>> ReadUninstallEntry() {
  std::vector<std::pair<QString, QString>> values;
  QFile in(UninstallEntryPath());
  if (!in.open(QIODevice::ReadOnly)) return values;
  for (const QByteArray& line : in.read(64 * 1024).split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (line.startsWith('[') || eq <= 0) continue;
    values.emplace_back(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
  }
  return values;
}

bool RemoveUninstallEntry() {
  const QByteArray path = QFile::encodeName(UninstallEntryPath());
  if (::unlink(path.constData()) != 0 && errno != ENOENT) return false;
  (void)::rmdir(QFile::encodeName(UninstallFolder()).constData());
  return true;
}

}  // namespace tess::platform
