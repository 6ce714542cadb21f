// The DVD source menu as the window shows it, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>

#include <filesystem>
#include <unistd.h>

#include "app/main_window_dvd_source.h"

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

std::vector<QAction*> Entries(QMenu* menu) {
  const QList<QAction*> actions = menu->actions();
  return std::vector<QAction*>(actions.begin(), actions.end());
}

TEST(DvdSourceMenuWidget, DrivesFolderAndIsoEntriesCallBackWithTheirTags) {
  EnsureApp();
  QMenu menu;
  menu.addAction("left over");
  std::vector<std::pair<int, std::string>> clicks;
  std::string path = "stale";
  tess::BuildDvdSourceMenu(&menu, path, [&](int tag, const std::string& c) { clicks.push_back({tag, c}); },
                           {"/dev/sr0", "/dev/sr1"});
  EXPECT_EQ(path, "/dev/sr0");
  const auto entries = Entries(&menu);
  ASSERT_EQ(entries.size(), 4u);
  ASSERT_NE(entries[0]->menu(), nullptr);
  EXPECT_EQ(entries[0]->text(), "Select DVD Device");
  EXPECT_TRUE(entries[1]->isSeparator());
  EXPECT_EQ(entries[2]->text(), "Select DVD Folder");
  EXPECT_EQ(entries[3]->text(), "Select ISO File");
  const auto drives = Entries(entries[0]->menu());
  ASSERT_EQ(drives.size(), 2u);
  drives[1]->trigger();
  entries[2]->trigger();
  entries[3]->trigger();
  EXPECT_EQ(clicks, (std::vector<std::pair<int, std::string>>{
                        {0, "/dev/sr1"}, {-1, "Select DVD Folder"}, {-2, "Select ISO File"}}));
}

TEST(DvdSourceMenuWidget, NoDriveGivesADisabledEntryAndNoDefault) {
  EnsureApp();
  QMenu menu;
  int clicks = 0;
  std::string path = "stale";
  tess::BuildDvdSourceMenu(&menu, path, [&](int, const std::string&) { ++clicks; }, {});
  EXPECT_EQ(path, "");
  const auto entries = Entries(&menu);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0]->text(), "No DVD Device found");
  EXPECT_FALSE(entries[0]->isEnabled());
  EXPECT_EQ(entries[0]->menu(), nullptr);
  entries[0]->trigger();
  EXPECT_EQ(clicks, 0);
}

// The dialog answers through a timer, as a user would once it shows.
TEST(DvdSourceMenuWidget, FolderDialogStartsAtTheFolderAndAddsTheSlash) {
  EnsureApp();
  const std::filesystem::path film =
      std::filesystem::temp_directory_path() / ("tess_menu_" + std::to_string(getpid())) / "Film";
  std::filesystem::create_directories(film);
  QString shown_at;
  auto answer = [&](bool accept) {
    QTimer::singleShot(0, [&shown_at, accept] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      shown_at = dialog->directory().absolutePath();
      accept ? static_cast<QDialog*>(dialog)->accept() : dialog->reject();
    });
  };
  std::string folder = film.string();
  answer(true);
  ASSERT_TRUE(tess::SelectFolderDialog(nullptr, "Select DVD Folder", "", folder));
  EXPECT_EQ(shown_at.toStdString(), film.string());
  EXPECT_EQ(folder, film.string() + "/");

  folder = (film / "gone").string();  // a start that does not exist is dropped
  answer(false);
  EXPECT_FALSE(tess::SelectFolderDialog(nullptr, "Select DVD Folder", "", folder));
  EXPECT_EQ(folder, "");
  std::filesystem::remove_all(film.parent_path());
}

}  // namespace
