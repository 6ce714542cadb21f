// The lines of the setup tools' list files (the install log, the update
// list): split at LF, a CR before the LF dropped (the files are written with
// CR LF), the empty piece after a final line end not counted. Names are in
// the file system's encoding.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace tess::setup {

std::vector<QString> SplitListLines(const QByteArray& text);

}  // namespace tess::setup
