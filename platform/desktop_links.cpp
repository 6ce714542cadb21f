#include "platform/desktop_links.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace tess::platform {

namespace {

constexpr const char* kInstallKey = "X-Tessaline-InstallDir";

QString EnvFolder(const char* name, const QString& fallback) {
  const QString value = qEnvironmentVariable(name);
  // The XDG Base Directory rules ignore relative values.
  return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : fallback;
}

QString Location(QStandardPaths::StandardLocation where) {
  return QDir::cleanPath(QStandardPaths::writableLocation(where));
}

// The escapes of a string value: backslash and the control characters a
// value may carry; a line break cannot be stored at all.
bool EscapeValue(const QString& value, QString& out) {
  out.clear();
  for (QChar c : value) {
    if (c == '\n' || c == '\r') return false;
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return true;
}

// One argument of Exec, quoted; inside the quotes ", `, $ and \ take a
// backslash, and a field code's "%" is doubled.
QString QuoteExecArgument(const QString& arg) {
  QString quoted = "\"";
  for (QChar c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

bool IsLink(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

QString HomeFolder() { return QDir::cleanPath(QDir::homePath()); }
QString DesktopFolder() { return Location(QStandardPaths::DesktopLocation); }
QString DocumentsFolder() { return Location(QStandardPaths::DocumentsLocation); }
QString DataHomeFolder() { return EnvFolder("XDG_DATA_HOME", HomeFolder() + "/.local/share"); }
QString ApplicationsFolder() { return DataHomeFolder() + "/applications"; }
QString ConfigHomeFolder() { return EnvFolder("XDG_CONFIG_HOME", HomeFolder() + "/.config"); }

QStringList UserFolders() {
  QStringList folders;
  for (auto where : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                     QStandardPaths::DownloadLocation, QStandardPaths::MusicLocation,
                     QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation,
                     QStandardPaths::TemplatesLocation, QStandardPaths::PublicShareLocation}) {
    const QString folder = Location(where);
    if (!folder.isEmpty() && !folders.contains(folder)) folders << folder;
  }
  return folders;
}

QByteArray DesktopLinkText(const DesktopLink& link) {
  QString name, dir, install;
  if (!EscapeValue(link.Name, name) || !EscapeValue(link.InstallDir, install)) return {};
  QString text = "[Desktop Entry]\n";
  text += "Version=1.0\n";
  if (link.Kind == DesktopLink::Application) {
    QString exec, path;
    if (!EscapeValue(QuoteExecArgument(link.Program), exec) || !EscapeValue(link.WorkingDir, path))
      return {};
    text += "Type=Application\n";
    text += "Name=" + name + "\n";
    text += "Exec=" + exec + "\n";
    text += "Path=" + path + "\n";
    text += "Terminal=false\n";
  } else {
    QString url;
    if (!EscapeValue(link.Url, url)) return {};
    text += "Type=Link\n";
    text += "Name=" + name + "\n";
    text += "URL=" + url + "\n";
  }
  text += QString(kInstallKey) + "=" + install + "\n";
  return text.toUtf8();
}

bool WriteDesktopLink(const QString& file, const DesktopLink& link, QString* reason) {
  const QByteArray text = DesktopLinkText(link);
  if (text.isEmpty()) {
    if (reason) *reason = QStringLiteral("a line break in a value");
    return false;
  }
  // QSaveFile writes through a link; the entry belongs at this very path.
  if (IsLink(file)) (void)::unlink(QFile::encodeName(file).constData());
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
    if (reason) *reason = out.errorString();
    return false;
  }
  if (::chmod(QFile::encodeName(file).constData(), 0755) != 0) {
    if (reason) *reason = QStringLiteral("cannot make it executable");
    return false;
  }
  return true;
}

QString DesktopLinkInstallDir(const QString& file) {
  struct stat st {};
  if (::lstat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  if (st.st_size > 64 * 1024) return {};
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return {};
  const QList<QByteArray> lines = in.readAll().split('\n');
  if (lines.isEmpty() || lines.first().trimmed() != "[Desktop Entry]") return {};
  const QByteArray prefix = QByteArray(kInstallKey) + "=";
  for (const QByteArray& line : lines) {
    if (!line.startsWith(prefix)) continue;
    QString value;
    const QString raw = QString::fromUtf8(line.mid(prefix.size()));
    for (qsizetype i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        const QChar next = raw[++i];
        value += next == 't' ? QChar('\t') : next;
      } else {
        value += raw[i];
      }
    }
    return value;
  }
  return {};
}

}  // namespace tess::platform
