// The DVD source menu and its dialogs, on Qt: the window side of the logic in
// core/dvd_source.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace tess {

// Clears menu and path, fills the menu with the source entries for drives
// and sets path to the first drive (empty when there is none). Every drive
// entry and the folder and ISO entries call click with their tag and caption.
using DvdSourceClick = std::function<void(int tag, const std::string& caption)>;
void BuildDvdSourceMenu(QMenu* menu, std::string& path, const DvdSourceClick& click,
                        const std::vector<std::string>& drives);

// The folder browser: caption as its title, starting at folder when that is
// an existing folder, centred on the screen. On OK folder becomes the chosen
// path with a trailing "/" and the result is true; on Cancel folder keeps the
// checked start value and the result is false. A non-empty root limits the
// browser to that folder.
bool SelectFolderDialog(QWidget* parent, const std::string& caption, const std::string& root,
                        std::string& folder);

// The window's handling of a menu click: the folder and ISO dialogs on Qt.
void DvdSourceMenuClick(QWidget* parent, int tag, const std::string& caption,
                        std::string& last_folder, std::string& source_path);

}  // namespace tess
