// Reading the files the setup tools are handed, and writing the files they
// install, so that a failure never leaves half a program behind.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

#include "core/settings_file.h"

namespace tess::setup {

using ReadStatus = tess::FileReadStatus;

// Reads a regular file whole, through the settings file's reader: a FIFO,
// device or folder is refused without blocking on it; so is a file larger
// than maxBytes. reason gets the cause.
ReadStatus ReadRegularFile(const QString& path, QByteArray& content, qint64 maxBytes,
                           QString* reason = nullptr);

// Puts content at target through a temporary file in the same folder and a
// rename, then gives it mode. target is always either its old self or the
// whole new file; a link at target is replaced, not written through. False
// with the cause in reason.
bool ReplaceFileWhole(const QString& target, const QByteArray& content, mode_t mode,
                      QString* reason = nullptr);

// The permission bits of path without following a link at it; nullopt-like
// -1 when it does not exist.
int FileMode(const QString& path);

}  // namespace tess::setup
