#include "platform/process_start.h"

#include <QProcess>

namespace tess::platform {

bool StartDetached(const QString& program, const QStringList& arguments,
                   const QString& workingDir) {
  if (program.isEmpty()) return false;
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(workingDir);
  process.setStandardInputFile(QProcess::nullDevice());
  return process.startDetached();
}

}  // namespace tess::platform
