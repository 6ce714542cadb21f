// The snapshot button and its menu, offscreen: a fixture file plays in the
// preview, the save dialog is answered by the test, and the written picture
// is decoded back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "widgets/vorn_button.h"
#include "media/dvd_input.h"
#include "tests/app/qt_app.h"
#include "tests/core/picture_probe.h"
#include "tests/dvd/dvd_fixture.h"
#include "tests/media/fixture_paths.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using media::PlayState;

class Snapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir = fs::temp_directory_path() /
          ("tess-snapwin-" + std::to_string(::getpid()) + "-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    settings.values["Setup/OutputDIR"] = dir.string();
    settings.values["Setup/SnapDIR"] = dir.string();  // no trailing slash
    form = std::make_unique<TForm1>(desktop.Services(), settings.Access());
    ASSERT_TRUE(form->Created());
    form->show();
    TFormat mp4;
    mp4.Name = "MP4 Video";
    mp4.Format = ".mp4";
    form->Catalogue.Profiles = {mp4};
    form->Catalogue.CurrentProfile = 0;
    form->SnapshotHooks.ShowTips = [this](const QString& t) { tips.push_back(t); };
    form->SnapshotHooks.Now = [] {
      std::tm t{};
      t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 22, t.tm_hour = 1, t.tm_min = 2, t.tm_sec = 3;
      return t;
    };
    // The dialog keeps the offered name and the filter of `answerFilter`
    // (0: the one offered); `cancel` closes it.
    form->SnapshotHooks.ChooseFile = [this](QWidget*, const QString& folder, const QString& name, int& filter) {
      ++asked;
      askedFolder = folder;
      askedName = name;
      askedFilter = filter;
      if (cancel || (cancelFrom && asked >= cancelFrom)) return QString();
      if (answerFilter) filter = answerFilter;
      return (answerFolder.isEmpty() ? folder : answerFolder) + (answerName.isEmpty() ? name : answerName);
    };
  }
  void TearDown() override {
    boxAnswerer.stop();
    form.reset();
    fs::remove_all(dir);
  }

  void Play(const char* fixture) {
    form->ListHooks.ChooseVideoFiles = [fixture](QWidget*) {
      return QStringList{QString::fromStdString(test::MediaFixture(fixture))};
    };
    form->ADD_videoClick();
    ASSERT_EQ(form->State.ItemList.size(), 1u);
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(200, 60));
    QTest::mouseClick(form->Play_Button, Qt::LeftButton, {}, QPoint(18, 18));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->snap_button->isEnabled() && !Player().CurrentFrameBitmap().Empty(); }, 5000));
  }
  // Every message box that comes up is answered with `button` and its text kept.
  void AnswerBoxesWith(QMessageBox::StandardButton button) {
    boxAnswerer.disconnect();
    QObject::connect(&boxAnswerer, &QTimer::timeout, [this, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      boxes.push_back(box->text());
      box->button(button)->click();
    });
    boxAnswerer.start(20);
  }
  void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Snap() { QTest::mouseClick(form->snap_button, Qt::LeftButton, {}, QPoint(15, 18)); }
  // A slow run (sanitizers, a busy machine) must not let the 2 s item end
  // before a check that it still plays.
  void Rewind() { Player().SeekPlay(0, true, 0); }
  media::TFFPlayer& Player() { return *form->FFPlayer(); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }

  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;
  fs::path dir;
  std::vector<QString> tips;
  int asked = 0;
  QString askedFolder, askedName, answerFolder;
  int askedFilter = 0, answerFilter = 0;
  QString answerName;  // empty: the offered name
  bool cancel = false;
  int cancelFrom = 0;  // the dialog's n-th showing and later ones are cancelled
  QTimer boxAnswerer;
  QStringList boxes;
};

TEST_F(Snapshot, APlayingFileIsSavedAsJpegAtItsOwnSizeAndPlaysOn) {
  EXPECT_TRUE(form->Jpeg1->isChecked());
  EXPECT_FALSE(form->Bmp1->isChecked());
  Play(test::fixture::kH264Mp4);
  Rewind();
  Snap();
  ASSERT_EQ(asked, 1);
  // The stored folder had no trailing slash; the form adds it before offering the folder.
  EXPECT_EQ(askedFolder, QString::fromStdString(dir.string()) + "/");
  EXPECT_EQ(askedName, "Title1(2026-12-22 01.02.03)");
  EXPECT_EQ(askedFilter, 1);
  EXPECT_TRUE(tips.empty());
  ASSERT_EQ(Files(), std::vector<std::string>{"Title1(2026-12-22 01.02.03).jpg"});
  const test::DecodedPicture pic = test::DecodePicture((dir / Files()[0]).string());
  // The codec found by decoding shows that the content is JPEG, not just the extension.
  EXPECT_EQ(pic.Codec, "mjpeg");
  EXPECT_EQ(pic.Width, 640);
  EXPECT_EQ(pic.Height, 480);
  // The preview goes on, in its own depth.
  EXPECT_FALSE(form->WasPlaying);
  // The saved BMP elsewhere in these tests has 24 bits a pixel, while the player must be at 32
  // again once the snapshot is over.
  EXPECT_EQ(Player().BitmapBits, 32);
  EXPECT_FALSE(Player().IsPausedOrIdle());

  // Cancelled: nothing written, still playing.
  cancel = true;
  Rewind();
  Snap();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Files().size(), 1u);
  EXPECT_FALSE(Player().IsPausedOrIdle());
  EXPECT_TRUE(tips.empty());
}

TEST_F(Snapshot, A16By9TitleIsWidenedAndTheDialogsFilterDecidesTheFormat) {
  Play(test::fixture::kMpeg2Mpg);
  // With this code the width follows from the height: 576 x 16 / 9 = 1024.
  form->State.ItemList[0]->TitleInfo.AspectCode = 1;  // as a DVD title of 16:9
  QTest::mouseClick(form->Pause_Button, Qt::LeftButton, {}, QPoint(18, 18));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Player().State() == PlayState::Pause; }, 2000));

  form->Bmp1->trigger();
  EXPECT_TRUE(form->Bmp1->isChecked());
  EXPECT_FALSE(form->Jpeg1->isChecked());
  // The menu stores the choice at once, and the next dialog offers it as filter 2.
  EXPECT_EQ(settings.values["Setup/Snap"], "BMP");
  Snap();
  EXPECT_EQ(askedFilter, 2);
  const std::string bmp = (dir / "Title1(2026-12-22 01.02.03).bmp").string();
  test::DecodedPicture pic = test::DecodePicture(bmp);
  EXPECT_EQ(pic.Codec, "bmp");
  EXPECT_EQ(pic.Width, 1024);
  EXPECT_EQ(pic.Height, 576);
  // The 54 bytes are the headers. A row of 1024 x 3 = 3072 bytes is a multiple of four and needs
  // no padding, so the file has 54 + 1769472 = 1769526 bytes.
  EXPECT_EQ(fs::file_size(bmp), 54u + 1024u * 3u * 576u) << "24 bits a pixel";
  QTest::qWait(100);
  EXPECT_EQ(Player().State(), PlayState::Pause) << "a paused preview stays paused";

  // The user picks the JPEG filter in the dialog: a JPEG, whatever the menu says.
  answerFilter = 1;
  // Without the 16:9 code the same picture is saved as 4:3, 576 x 4 / 3 = 768 wide.
  form->State.ItemList[0]->TitleInfo.AspectCode = 0;
  Snap();
  pic = test::DecodePicture((dir / "Title1(2026-12-22 01.02.03).jpg").string());
  EXPECT_EQ(pic.Codec, "mjpeg");
  EXPECT_EQ(pic.Width, 768);
  EXPECT_EQ(pic.Height, 576);
}

// Title 4 of the fixture disc: 720 x 480 pictures of a 16:9 title.
TEST_F(Snapshot, ADvdTitleIsSavedAtItsDisplayAspect) {
  media::RegisterDvdInput(std::string(TESS_PROGRAM_DIR) + "/Data");
  form->ListHooks.ChooseVideoFiles = [](QWidget*) {
    return QStringList{QString::fromStdString(test::MediaFixture(test::fixture::kH264Mp4))};
  };
  // The file only supplies a list item. Play() cannot be used here because it starts the preview
  // at once, and the title's fields have to be filled in before that.
  form->ADD_videoClick();
  ASSERT_EQ(form->State.ItemList.size(), 1u);
  QTest::mouseClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(200, 60));
  form->State.DvdMode = true;
  form->State.DvdSourcePath = dvdfx::Path(dvdfx::kNtscIso);
  TDVDItem& title = *form->State.ItemList[0];
  title.TitleInfo.ChapterCount = 1;
  title.TitleInfo.AspectCode = 1;  // as the DVD library reports it
  title.OpenParams.Title = 4;
  title.OpenParams.FromChapter = 1;
  title.OpenParams.ToChapter = 1;
  QTest::mouseClick(form->Play_Button, Qt::LeftButton, {}, QPoint(18, 18));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return form->snap_button->isEnabled() && !Player().CurrentFrameBitmap().Empty(); }, 5000));
  // The frame itself keeps its stored width, so the widening checked below happens when the
  // picture is saved.
  ASSERT_EQ(Player().CurrentFrameBitmap().Width(), 720);
  Snap();
  ASSERT_TRUE(tips.empty());
  const test::DecodedPicture pic = test::DecodePicture((dir / "Title1(2026-12-22 01.02.03).jpg").string());
  EXPECT_EQ(pic.Codec, "mjpeg");
  // 480 x 16 / 9 is 853.3, and the picture is saved 852 wide.
  EXPECT_EQ(pic.Width, 852);
  EXPECT_EQ(pic.Height, 480);
}

// The real save dialog: its two filters shown as the menu's format names
// them, the checked format's chosen, and the one the user leaves chosen
// deciding the file written.
TEST_F(Snapshot, TheSaveDialogOffersBothFormatsAndWritesTheChosenOne) {
  Play(test::fixture::kH264Mp4);
  QTest::mouseClick(form->Pause_Button, Qt::LeftButton, {}, QPoint(18, 18));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Player().State() == PlayState::Pause; }, 2000));
  form->SnapshotHooks.ChooseFile = nullptr;
  form->Bmp1->trigger();
  QStringList shown;
  QString chosen;
  QTimer dialogWatch;
  QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    dialogWatch.stop();
    auto* list = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_TRUE(list);
    for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    chosen = list->currentText();
    // The user switches to JPEG and keeps the offered name.
    list->setCurrentIndex(0);
    emit list->activated(0);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  dialogWatch.start(10);
  Snap();
  EXPECT_EQ(shown, QStringList({"JPEG Image File (*.jpg)", "Bitmaps (*.bmp)"}));
  EXPECT_EQ(chosen, "Bitmaps (*.bmp)");
  ASSERT_EQ(Files(), std::vector<std::string>{"Title1(2026-12-22 01.02.03).jpg"});
  EXPECT_EQ(test::DecodePicture((dir / Files()[0]).string()).Codec, "mjpeg");
}

// The dialog asks about the name as typed; the name with the filter's
// extension added is asked about here: "cover" with the JPEG filter over an
// existing "cover.jpg", and the same default name twice in one second.
TEST_F(Snapshot, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  Play(test::fixture::kH264Mp4);
  QTest::mouseClick(form->Pause_Button, Qt::LeftButton, {}, QPoint(18, 18));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Player().State() == PlayState::Pause; }, 2000));
  const fs::path cover = dir / "cover.jpg";
  const fs::path same = dir / "Title1(2026-12-22 01.02.03).jpg";
  WriteText(cover, "keep me");
  WriteText(same, "keep me too");

  // No: back to the dialog with the typed name, which the user cancels.
  answerName = "cover";
  cancelFrom = 2;
  AnswerBoxesWith(QMessageBox::No);
  Snap();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], "cover.jpg already exists.\nDo you want to replace it?");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(askedName, "cover");
  EXPECT_EQ(askedFolder, QString::fromStdString(dir.string()) + "/");
  EXPECT_EQ(ReadText(cover), "keep me");
  EXPECT_TRUE(tips.empty());

  // The default name of a second snapshot in the same second.
  answerName.clear();
  asked = 0;
  Snap();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[1], "Title1(2026-12-22 01.02.03).jpg already exists.\nDo you want to replace it?");
  EXPECT_EQ(ReadText(same), "keep me too");

  // Yes replaces it; a name that does not exist yet is not asked about.
  cancelFrom = 0;
  AnswerBoxesWith(QMessageBox::Yes);
  Snap();
  EXPECT_EQ(boxes.size(), 3);
  EXPECT_EQ(test::DecodePicture(same.string()).Codec, "mjpeg");
  answerName = "fresh";
  Snap();
  EXPECT_EQ(boxes.size(), 3);
  EXPECT_EQ(test::DecodePicture((dir / "fresh.jpg").string()).Codec, "mjpeg");
  EXPECT_EQ(ReadText(cover), "keep me");
  EXPECT_EQ(Player().State(), PlayState::Pause);
}

TEST_F(Snapshot, ARefusedWriteSaysSoAndThePreviewResumes) {
  Play(test::fixture::kH264Mp4);
  // This subfolder is never created, so the write fails after the dialog has been answered.
  answerFolder = QString::fromStdString((dir / "gone").string()) + "/";
  Rewind();
  Snap();
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(tips[0], "Error, picture has not been saved.");
  EXPECT_TRUE(Files().empty());
  EXPECT_FALSE(Player().IsPausedOrIdle());
  EXPECT_EQ(Player().BitmapBits, 32);

  // An empty stored folder is refused before the dialog.
  settings.values["Setup/SnapDIR"] = "";
  // The folder is read from the settings at each snapshot, so the change takes effect without a
  // new form. `asked` stays at 1 while a second tip appears.
  Snap();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(tips.size(), 2u);

  // No picture yet: nothing asked, nothing said.
  Player().StopPlay(true);
  // The handler is called directly because a disabled button would swallow the click, and it must
  // cope with having no frame.
  form->snap_buttonClick();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(tips.size(), 2u);
}

TEST_F(Snapshot, TheArrowMenuChoosesFormatAndFolderAndOpensIt) {
  QTest::mouseClick(form->snot_button, Qt::LeftButton, {}, QPoint(6, 18));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->snap_menu->isVisible(); }, 1000));
  // The menu opens with its corner at the lower left corner of the arrow button, in screen
  // coordinates.
  EXPECT_EQ(form->snap_menu->pos(), form->snot_button->mapToGlobal(QPoint(0, form->snot_button->height())));
  QStringList entries;
  for (QAction* a : form->snap_menu->actions()) entries << a->text();
  EXPECT_EQ(entries, QStringList({"JPEG", "BMP", "Select output folder", "Open output folder"}));
  form->snap_menu->hide();

  // Cancelled, the folder is still written; chosen, it replaces it.
  settings.values.erase("Setup/SnapDIR");
  form->Selectoutputfolder1->trigger();
  // With no stored folder, a cancelled choice writes the program's own folder.
  EXPECT_EQ(settings.values["Setup/SnapDIR"], form->ProgramDir().toStdString());
  desktop.folderToChoose = "/srv/pictures";
  form->Selectoutputfolder1->trigger();
  EXPECT_EQ(settings.values["Setup/SnapDIR"], "/srv/pictures");
  form->Openoutputfolder1->trigger();
  EXPECT_EQ(desktop.opened.back(), "path:/srv/pictures");
  form->Jpeg1->trigger();
  EXPECT_EQ(settings.values["Setup/Snap"], "JPEG");
  EXPECT_TRUE(form->Jpeg1->isChecked());
  EXPECT_FALSE(form->Bmp1->isChecked());

  // Only an exact "JPEG" checks JPEG at start-up.
  settings.values["Setup/Snap"] = "jpeg";
  // The stored format is read when a form is built, so a second form on the same settings shows
  // what a restart would.
  TForm1 again(desktop.Services(), settings.Access());
  EXPECT_TRUE(again.Bmp1->isChecked());
  EXPECT_FALSE(again.Jpeg1->isChecked());
}

}  // namespace
}  // namespace tess
