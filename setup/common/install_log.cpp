/*
 * Turns the install log's lines into bytes and back: writing ends each line with CR LF, while
 * reading goes through the size-limited file reader and the shared line splitter before the header
 * is compared.
 */
#include "setup/common/install_log.h"

#include <QFile>

#include "setup/common/file_replace.h"
#include "setup/common/list_lines.h"
#include "setup/common/setup_names.h"

namespace tess::setup {

namespace {
// A log names a few dozen paths.
constexpr qint64 kMaxLogBytes = 1 << 20;
}  // namespace

QByteArray InstallLogText(const std::vector<QString>& lines) {
  QByteArray text;
  for (const QString& line : lines) text += QFile::encodeName(line) + "\r\n";
  return text;
}

InstallLogStatus ReadInstallLog(const QString& path, std::vector<QString>& lines) {
  lines.clear();
  QByteArray text;
  // A log larger than kMaxLogBytes also counts as Unreadable, not as WrongHeader.
  if (ReadRegularFile(path, text, kMaxLogBytes) != ReadStatus::Ok) return InstallLogStatus::Unreadable;
  lines = SplitListLines(text);
  if (lines.empty() || lines.front() != QLatin1String(kInstallLogHeader)) {
    // Emptied so that lines of some other file are not taken for installed paths.
    lines.clear();
    return InstallLogStatus::WrongHeader;
  }
  return InstallLogStatus::Ok;
}

}  // namespace tess::setup
