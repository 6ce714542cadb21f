// What the window tests share: one QApplication for the whole test program
// (created before the first test), settings kept in memory and start-up
// services that succeed without touching the desktop.
#pragma once

#include <QMenu>
#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <vector>

#include "app/main_window.h"

namespace tess::testing {

// [Section] Key = value, in memory.
struct MemorySettings {
  std::map<std::string, std::string> values;
  std::vector<std::string> writes;  // "Section/Key=value" in order
  TSettingsAccess Access();
};

// Every check passes; messages, desktop requests and folder choices are
// recorded instead of shown.
struct FakeDesktop {
  std::vector<QString> messages;
  std::vector<QString> opened;    // "url:...", "path:...", "select:..."
  QString folderToChoose;         // empty: the dialog is cancelled
  std::vector<FolderRequest> folderRequests;  // what each folder dialog was asked to show
  std::string today = "2026-12-21";
  TStartupServices Services();
};

// The texts of a menu's checked entries, in menu order.
inline QStringList CheckedEntries(const QMenu* menu) {
  QStringList checked;
  for (QAction* a : menu->actions())
    if (a->isChecked()) checked << a->text();
  return checked;
}

}  // namespace tess::testing
