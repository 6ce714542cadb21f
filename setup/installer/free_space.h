// The destination page's free-space text.
#pragma once

#include <QString>

namespace tess::setup {

// "Space available: N.NN MB" (a point whatever the locale) for an absolute
// path, measured on the nearest existing folder at or above it; empty for a
// relative or empty path or when nothing is free.
QString GetFreeSpaceText(const QString& path);

}  // namespace tess::setup
