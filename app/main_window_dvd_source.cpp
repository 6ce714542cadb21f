/*
 * Fills the popup menu of DVD sources and turns a chosen entry into the path the DVD button loads
 * from. The entries come from a model built in core/dvd_source.h's code and are copied into QMenu
 * actions, where each enabled leaf passes its tag and text to one callback. For the main window
 * that callback leads through RunAction to a handler that offers the folder and ISO dialogs as
 * functions, while the core code decides what to do with them. The result lives in
 * State.DvdSourcePath, which building the menu resets to the model's default.
 */
#include "app/main_window_dvd_source.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>

#include "core/dvd_source.h"
#include "app/main_window.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"

namespace tess {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Turns one model entry into menu items, calling itself for sub-menus. The order of the tests
// matters: a "-" caption is a separator whatever else it holds, and an entry with Items becomes a
// sub-menu whose own Tag and Enabled are not used.
void AddEntry(QMenu* menu, const DvdMenuEntry& entry, const DvdSourceClick& click) {
  if (entry.Caption == "-") {
    menu->addSeparator();
    return;
  }
  if (!entry.Items.empty()) {
    QMenu* sub = menu->addMenu(Q(entry.Caption));
    for (const DvdMenuEntry& item : entry.Items) AddEntry(sub, item, click);
    return;
  }
  QAction* action = menu->addAction(Q(entry.Caption));
  action->setData(entry.Tag);
  action->setEnabled(entry.Enabled);
  // "No DVD Device found" is inert; the device parent (a sub-menu) is too.
  if (entry.Enabled) {
    const int tag = entry.Tag;
    // click and tag are captured by value, because the action fires after the building call has
    // returned and its references are gone. With menu as the context object the connection ends
    // when that menu is destroyed.
    QObject::connect(action, &QAction::triggered, menu, [click, action, tag] {
      if (click) click(tag, action->text().toStdString());
    });
  }
}

}  // namespace

void BuildDvdSourceMenu(QMenu* menu, std::string& path, const DvdSourceClick& click,
                        const std::vector<std::string>& drives) {
  path.clear();
  menu->clear();
  const DvdSourceMenu model = BuildDvdSourceMenuModel(drives);
  for (const DvdMenuEntry& entry : model.Entries) AddEntry(menu, entry, click);
  path = model.DefaultPath;
}

bool SelectFolderDialog(QWidget* parent, const std::string& caption, const std::string& root,
                        std::string& folder) {
  // The checked start is written back at once, so the caller's folder can change even when the
  // dialog is cancelled.
  folder = DvdDialogStartFolder(folder);
  QFileDialog dialog(parent, Q(caption));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ReadOnly, true);  // no "new folder" button
  if (!root.empty()) {
    // Keep the browser inside root.
    const QString rootDir = QDir(Q(root)).absolutePath();
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, rootDir](const QString& dir) {
      if (!QDir(dir).absolutePath().startsWith(rootDir)) dialog.setDirectory(rootDir);
    });
    dialog.setDirectory(rootDir);
  }
  // Set after root, so a non-empty folder wins as the place where the browser opens.
  if (!folder.empty()) dialog.setDirectory(Q(folder));
  CentreOnScreen(&dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  std::string chosen = QDir(dialog.selectedFiles().front()).absolutePath().toStdString();
  if (chosen.empty()) return false;
  // absolutePath leaves no trailing slash except for the file system root: "/media/dvd" becomes
  // "/media/dvd/", while "/" stays as it is.
  if (chosen.back() != '/') chosen += '/';
  folder = chosen;
  return true;
}

void DvdSourceMenuClick(QWidget* parent, int tag, const std::string& caption,
                        std::string& last_folder, std::string& source_path) {
  DvdSourceDialogs dialogs;
  dialogs.SelectFolder = [parent](const std::string& title,
                                  const std::string& start) -> std::optional<std::string> {
    // Works on a copy, since SelectFolderDialog may alter its argument on Cancel too; a cancel is
    // reported by the empty optional alone. The empty root leaves the browser unlimited.
    std::string folder = start;
    if (!SelectFolderDialog(parent, title, std::string(), folder)) return std::nullopt;
    return folder;
  };
  dialogs.SelectIsoFile = [parent](const std::string& filter) -> std::optional<std::string> {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    SetFileFilters(dialog, ParseFileFilters(Q(filter)), 0);
    dialog.setSizeGripEnabled(true);
    CentreOnScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
  };
  // The argument list picks the core overload that takes the dialogs, so this is not a call to
  // itself.
  tess::DvdSourceMenuClick(tag, caption, dialogs, last_folder, source_path);
}

// ---- The main window's side -------------------------------------------------

void TForm1::CreateDvdSourceMenu(const std::vector<std::string>& drives) {
  // The menu object is made once and refilled on later calls. Each refill also puts the source
  // path back to the default, which drops a folder or ISO image chosen before.
  if (!PopupMenu1) PopupMenu1 = new QMenu(this);
  BuildDvdSourceMenu(PopupMenu1, State.DvdSourcePath,
                     [this](int tag, const std::string& caption) {
                       // The inner lambda holds references to tag and caption, so RunAction has to
                       // finish the action before it returns.
                       RunAction([&] { DvdSourceMenuClick(tag, caption); });
                     },
                     drives);
}

void TForm1::select_ButtonClick() {
  if (!PopupMenu1 || !select_Button) return;
  // The point (0, height) is the button's lower left corner, so the menu drops from its bottom
  // edge.
  PopupMenu1->popup(ScreenPointNow(select_Button, QPoint(0, select_Button->height())));
}

void TForm1::DvdSourceMenuClick(int tag, const std::string& caption) {
  // The tess:: prefix is needed: inside the class the plain name finds this two-parameter member,
  // which hides the free functions.
  tess::DvdSourceMenuClick(this, tag, caption, LastDvdFolder, State.DvdSourcePath);
}

}  // namespace tess
