// Opening files, folders and web pages with the desktop's own programs.
// Paths and addresses are handed over as URLs, never as a command line.
#pragma once

#include <QString>

namespace tess::platform {

// Opens a web page or mail address. False when nothing could take it.
bool OpenUrl(const QString& url);

// Opens a local file or folder with its default program.
bool OpenLocalPath(const QString& path);

// Shows the folder of a file with the file selected where the file manager
// offers that (the FileManager1 D-Bus service), else opens the folder.
bool ShowFileSelected(const QString& file);

}  // namespace tess::platform
