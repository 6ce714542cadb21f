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

#include "core/dvd_source.h"
#include "app/main_window.h"
#include "app/main_window_dvd_source.h"
#include "tests/app/qt_app.h"

namespace {


// Builds the DVD source menu from given drive names, triggers its entries and checks the tags,
// captions and source path that result. The modal folder dialog blocks its caller, so
// AnswerFolderDialog has to be queued before the call that opens it. The window test follows the
// same choices through TForm1 into State.DvdSourcePath. ScratchFolder makes the folders the
// dialogs visit, and the tests remove them at their end.
std::vector<QAction*> Entries(QMenu* menu) {
  const QList<QAction*> actions = menu->actions();
  return std::vector<QAction*>(actions.begin(), actions.end());
}

TEST(DvdSourceMenuWidget, DrivesFolderAndIsoEntriesCallBackWithTheirTags) {
  QMenu menu;
  // The old entry and the stale path show that building replaces both: four entries follow, not
  // five, and the path becomes the first drive.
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
  // The second drive also carries tag 0, so a drive is told by its text, while -1 means the folder
  // entry and -2 the ISO entry.
  drives[1]->trigger();
  entries[2]->trigger();
  entries[3]->trigger();
  EXPECT_EQ(clicks, (std::vector<std::pair<int, std::string>>{
                        {0, "/dev/sr1"}, {-1, "Select DVD Folder"}, {-2, "Select ISO File"}}));
}

TEST(DvdSourceMenuWidget, NoDriveGivesADisabledEntryAndNoDefault) {
  QMenu menu;
  int clicks = 0;
  std::string path = "stale";
  tess::BuildDvdSourceMenu(&menu, path, [&](int, const std::string&) { ++clicks; }, {});
  // With no drive the path is emptied and not left at its old value. The disabled entry takes the
  // submenu's place, so the count stays four.
  EXPECT_EQ(path, "");
  const auto entries = Entries(&menu);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0]->text(), "No DVD Device found");
  EXPECT_FALSE(entries[0]->isEnabled());
  EXPECT_EQ(entries[0]->menu(), nullptr);
  entries[0]->trigger();
  EXPECT_EQ(clicks, 0);
}

// Answers the modal folder dialog once it shows, as a user would: optionally
// moves it to a folder first, records where it opened and accepts or cancels.
void AnswerFolderDialog(QString* shown_at, bool accept, const QString& go_to = QString()) {
  // Runs in the dialog's own event loop, once it is the active modal widget. The captures are
  // copies, but shown_at must point to something that outlives the dialog.
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    *shown_at = dialog->directory().absolutePath();
    if (!go_to.isEmpty()) dialog->setDirectory(go_to);
    // QFileDialog declares accept() protected, so it is called through QDialog, where it is
    // public; being virtual, it still runs the file dialog's version.
    accept ? static_cast<QDialog*>(dialog)->accept() : dialog->reject();
  });
}

std::filesystem::path ScratchFolder(const char* name) {
  // The process id keeps test programs running side by side apart: process 4711 asking for "Film"
  // gets tess_menu_4711/Film.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tess_menu_" + std::to_string(getpid())) / name;
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(DvdSourceMenuWidget, FolderDialogStartsAtTheFolderAndAddsTheSlash) {
  const std::filesystem::path film = ScratchFolder("Film");
  QString shown_at;
  // Goes in as the start folder and comes back as the choice, then with a closing slash.
  std::string folder = film.string();
  AnswerFolderDialog(&shown_at, true);
  ASSERT_TRUE(tess::SelectFolderDialog(nullptr, "Select DVD Folder", "", folder));
  EXPECT_EQ(shown_at.toStdString(), film.string());
  EXPECT_EQ(folder, film.string() + "/");

  folder = (film / "gone").string();  // a start that does not exist is dropped
  AnswerFolderDialog(&shown_at, false);
  EXPECT_FALSE(tess::SelectFolderDialog(nullptr, "Select DVD Folder", "", folder));
  EXPECT_EQ(folder, "");
  std::filesystem::remove_all(film.parent_path());
}

// The window's menu: built at creation, the first drive the default source,
// and every entry choosing the source the window's URLs then use.
TEST(DvdSourceMenuWidget, MainWindowMenuSetsTheSource) {
  tess::testing::FakeDesktop desktop;
  tess::testing::MemorySettings settings;
  tess::TForm1 form(desktop.Services(), settings.Access());
  ASSERT_TRUE(form.Created());
  ASSERT_NE(form.PopupMenu1, nullptr);
  // Holds on a machine with or without a drive, since the menu has four entries either way.
  EXPECT_EQ(Entries(form.PopupMenu1).size(), 4u);

  form.CreateDvdSourceMenu({"/dev/sr3", "/dev/sr4"});
  EXPECT_EQ(form.State.DvdSourcePath, "/dev/sr3");
  // Read only after the rebuild, which replaces the actions of the first menu.
  const auto entries = Entries(form.PopupMenu1);
  ASSERT_EQ(entries.size(), 4u);
  Entries(entries[0]->menu())[1]->trigger();
  EXPECT_EQ(form.State.DvdSourcePath, "/dev/sr4");

  const std::filesystem::path film = ScratchFolder("Movies");
  QString shown_at;
  AnswerFolderDialog(&shown_at, true, QString::fromStdString(film.string()));
  entries[2]->trigger();
  EXPECT_EQ(form.State.DvdSourcePath, film.string() + "/");
  EXPECT_EQ(form.LastDvdFolder, film.string() + "/");

  form.State.DvdSourcePath = "/dev/sr3";
  AnswerFolderDialog(&shown_at, false);  // opens at the last folder; Cancel keeps the source
  entries[2]->trigger();
  // The remembered folder ends in a slash, but absolutePath() gives none, so the comparison is
  // with the plain path.
  EXPECT_EQ(shown_at.toStdString(), film.string());
  EXPECT_EQ(form.State.DvdSourcePath, "/dev/sr3");
  std::filesystem::remove_all(film.parent_path());
}

// Start-up's own loader binds the library of the build's Data folder.
TEST(DvdStartUp, DefaultLoaderBindsTheDataFolderLibrary) {
  const tess::TStartupServices services = tess::DefaultStartupServices();
  ASSERT_TRUE(services.LoadDvdLib);
  EXPECT_TRUE(services.LoadDvdLib(QStringLiteral(TESS_PROGRAM_DIR "/Data")));
  // Checks the shared plug-in object as well as the loader's return value.
  EXPECT_TRUE(tess::TheDVDPlugIn().Loaded());
}

}  // namespace
