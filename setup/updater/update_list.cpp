#include "setup/updater/update_list.h"

#include "setup/common/folder_confinement.h"
#include "setup/common/list_lines.h"

namespace tess::setup {

UpdateListResult ParseUpdateList(const QByteArray& text, const QString& folder) {
  UpdateListResult result;
  const std::vector<QString> lines = SplitListLines(text);
  if (lines.empty()) return result;
  auto refuse = [&](const QString& line, const char* why) {
    result.Status = UpdateListStatus::Refused;
    result.Refusal = QStringLiteral("\"%1\": %2").arg(line, QString::fromLatin1(why));
    result.List = {};
    return result;
  };
  const QString program = AbsoluteCleanPath(lines[0], folder);
  if (!IsInsideFolder(folder, program)) return refuse(lines[0], "program outside the folder");
  result.List.Program = program;
  for (size_t i = 1; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.size() < 2) return refuse(line, "no file name");
    const QString download = AbsoluteCleanPath(line, folder);
    const QString target = AbsoluteCleanPath(line.left(line.size() - 1), folder);
    if (!IsInsideFolder(folder, download) || !IsInsideFolder(folder, target))
      return refuse(line, "outside the folder");
    // "x/." less its dot would name the folder x itself.
    if (target == download || line.endsWith('/') || line.left(line.size() - 1).endsWith('/'))
      return refuse(line, "no file name");
    result.List.Steps.push_back({download, target});
  }
  result.Status = UpdateListStatus::Ok;
  return result;
}

}  // namespace tess::setup
