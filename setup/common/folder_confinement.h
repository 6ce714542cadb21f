// Keeping the paths that a list file names (the update list, the install log)
// inside the one folder the tool works on. Those files are plain text anyone
// with write access to the folder can edit, so every path is checked before
// it is copied over, written or removed.
#pragma once

#include <QString>

namespace tess::setup {

// path with "." and ".." folded and no trailing "/" (the root stays "/");
// a relative path is taken below base. Empty for an empty path.
QString AbsoluteCleanPath(const QString& path, const QString& base);

// True when path names something strictly below folder, both lexically and
// after the symbolic links of its existing parent folders are resolved: a
// planted link "folder/Data -> /home/user" does not make "folder/Data/x"
// count as inside. path itself is not resolved, so a link at path counts by
// its own place (removing or replacing it leaves its target alone).
bool IsInsideFolder(const QString& folder, const QString& path);

// True when path is folder itself or inside it.
bool IsFolderOrInside(const QString& folder, const QString& path);

}  // namespace tess::setup
