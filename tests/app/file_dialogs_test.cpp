// The main window's file and folder dialogs as the user sees them: the real
// Qt dialogs opened by the window's own handlers, looked at while they show,
// then answered.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/file_dialogs.h"
#include "app/main_window.h"
#include "app/option_window.h"
#include "core/dvd_source.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

// Runs `look` on the file dialog once it shows, then closes it with `accept`
// (or cancels it); a dialog that never shows fails the test instead of
// hanging it.
struct DialogWatch {
  explicit DialogWatch(std::function<bool(QFileDialog&)> look) {
    QObject::connect(&timer, &QTimer::timeout, [this, look] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      timer.stop();
      seen = true;
      if (look(*dialog)) QMetaObject::invokeMethod(dialog, "accept");
      else dialog->reject();
    });
    timer.start(10);
  }
  QTimer timer;
  bool seen = false;
};

QStringList ShownFilters(const QFileDialog& dialog) {
  QStringList shown;
  const auto* list = dialog.findChild<QComboBox*>("fileTypeCombo");
  if (!list) return shown;
  for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
  return shown;
}

QString ShownFilter(const QFileDialog& dialog) {
  const auto* list = dialog.findChild<QComboBox*>("fileTypeCombo");
  return list ? list->currentText() : QString();
}

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(desktop.Services(), settings.Access());
    ASSERT_TRUE(form->Created());
    form->show();
  }
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;
};

// The labels are the texts of the lists as written, the two blanks of
// "All Supported Video Files" and the "*.*" of "All Files" included; Qt's
// own dialog would add the patterns in brackets to every one.
TEST_F(FileDialogs, FilterListsShowTheirLabelsExactly) {
  struct Case {
    const char* what;
    std::function<void()> open;
    QStringList labels;
    QString chosen;
  };
  const QStringList video = {
      "AVI *.avi;*.avm;*.avs",
      "MPEG *.mpg;*.mpeg;*.m1v;*.mp2;*.DAT",
      "Windows Media *.wmv;*.wm;*.asf",
      "DVD *.vob",
      "MicroSoft TV *.dvr-ms",
      "RealMedia *.rm;*.rmvb",
      "Flash Video *.flv;*.swf",
      "QuickTime *.mov",
      "Other Video Files *.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.m2ts;*.mts",
      "All Supported Video Files  *.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;"
      "*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.M2TS;*.MTS",
      "All Files *.*",
  };
  const Case cases[] = {
      {"video files", [&] { form->ADD_videoClick(); }, video, "All Files *.*"},
      {"ISO image", [&] { form->DvdSourceMenuClick(kDvdMenuIsoTag, "Select ISO File"); },
       {"ISO Files(*.iso)", "All Files(*.*)"}, "ISO Files(*.iso)"},
      {"completion sound",
       [&] {
         TForm_option options;
         options.openfolderbuttonClick();
       },
       {"Wave File *.wav"}, "Wave File *.wav"},
  };
  for (const Case& c : cases) {
    QStringList shown;
    QString chosen;
    DialogWatch watch([&](QFileDialog& d) {
      shown = ShownFilters(d);
      chosen = ShownFilter(d);
      return false;
    });
    c.open();
    ASSERT_TRUE(watch.seen) << c.what;
    EXPECT_EQ(shown, c.labels) << c.what;
    EXPECT_EQ(chosen, c.chosen) << c.what;
  }
  EXPECT_TRUE(form->State.ItemList.empty());
}

// A filter chosen by its place goes on choosing files by its own patterns
// after the shown texts were replaced: "*.*" lists names without a dot too.
TEST_F(FileDialogs, ChosenFiltersListTheirFiles) {
  QTemporaryDir dir;
  for (const char* name : {"clip.avi", "film.MOV", "README"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  auto listed = [&](int filter) {
    QFileDialog dialog;
    SetFileFilters(dialog, ParseFileFilters("AVI *.avi|*.avi|QuickTime *.mov|*.mov|All Files *.*|*.*"), filter);
    auto* model = dialog.findChild<QFileSystemModel*>();
    bool loaded = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString& path) {
      if (QDir(path) == QDir(dir.path())) loaded = true;
    });
    dialog.setDirectory(dir.path());
    dialog.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded; }, 5000));
    const QModelIndex root = model->index(dir.path());
    QStringList names;
    for (int i = 0; i < model->rowCount(root); ++i) {
      const QModelIndex index = model->index(i, 0, root);
      if (model->flags(index) & Qt::ItemIsEnabled) names << index.data().toString();
    }
    names.sort();
    EXPECT_EQ(SelectedFileFilter(dialog), filter);
    return names;
  };
  EXPECT_EQ(listed(0), QStringList{"clip.avi"});
  EXPECT_EQ(listed(1), QStringList{"film.MOV"}) << "patterns match in any letter case";
  EXPECT_EQ(listed(2), QStringList({"README", "clip.avi", "film.MOV"}));
}

// Both folder dialogs of the window, each with its own caption, list the
// folders whose names start with a dot.
TEST_F(FileDialogs, FolderDialogsHaveTheirCaptionAndShowHiddenFolders) {
  form->VornButton1Click();
  form->Selectoutputfolder1->trigger();
  ASSERT_EQ(desktop.folderRequests.size(), 2u);
  EXPECT_EQ(desktop.folderRequests[0].Caption, "Output Folder");
  EXPECT_EQ(desktop.folderRequests[0].Start, form->OutputFolder());
  EXPECT_TRUE(desktop.folderRequests[0].ShowHidden);
  EXPECT_EQ(desktop.folderRequests[1].Caption, "Snapshot Folder");
  EXPECT_EQ(desktop.folderRequests[1].Start, form->SnapFolder());
  EXPECT_TRUE(desktop.folderRequests[1].ShowHidden);

  // The dialog itself: the caption on its window, the hidden folder listed;
  // cancelled, it gives no folder.
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(".cache"));
  ASSERT_TRUE(QDir(dir.path()).mkdir("films"));
  QString title;
  QStringList names;
  DialogWatch watch([&](QFileDialog& d) {
    title = d.windowTitle();
    auto* model = d.findChild<QFileSystemModel*>();
    const QModelIndex root = model->index(dir.path());
    QTest::qWaitFor([&] { return model->rowCount(root) >= 2; }, 5000);
    for (int i = 0; i < model->rowCount(root); ++i) names << model->index(i, 0, root).data().toString();
    names.sort();
    return false;
  });
  const QString chosen = ChooseFolderDialog(form.get(), {"Snapshot Folder", dir.path(), true});
  ASSERT_TRUE(watch.seen);
  EXPECT_TRUE(title.startsWith("Snapshot Folder")) << title.toStdString();
  EXPECT_EQ(names, QStringList({".cache", "films"}));
  EXPECT_TRUE(chosen.isEmpty());
}

}  // namespace
}  // namespace tess
