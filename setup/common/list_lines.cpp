/*
 * Cuts a list file's bytes into decoded lines in one forward pass.
 */
#include "setup/common/list_lines.h"

#include <QFile>

namespace tess::setup {

std::vector<QString> SplitListLines(const QByteArray& text) {
  std::vector<QString> lines;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    QByteArray line = text.mid(start, end - start);
    if (line.endsWith('\r')) line.chop(1);
    lines.push_back(QFile::decodeName(line));
    // Steps over the LF. Without a final LF start becomes size + 1 and the loop ends. "a\r\n\r\nb"
    // gives "a", "" and "b".
    start = end + 1;
  }
  return lines;
}

}  // namespace tess::setup
