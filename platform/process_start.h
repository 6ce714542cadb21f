// Starting another program of the system without waiting for it: the updater
// starts the main program, the installer starts what it installed.
#pragma once

#include <QString>
#include <QStringList>

namespace tess::platform {

// Starts program with exactly these arguments (no shell, so nothing in a
// path or argument is ever read as a command) in workingDir, detached: it
// outlives the caller. False when it could not be started.
bool StartDetached(const QString& program, const QStringList& arguments,
                   const QString& workingDir);

}  // namespace tess::platform
