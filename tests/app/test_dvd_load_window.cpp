// The DVD button, its two small windows and the settings panel, offscreen
// against the fixture discs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include "core/dvd_source.h"
#include "core/dvd_title_loader.h"
#include "app/busy_window.h"
#include "app/forms.h"
#include "app/loaddvd_windows.h"
#include "app/main_window.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"
#include "media/dvd_input.h"
#include "tests/app/qt_app.h"
#include "tests/dvd/dvd_fixture.h"

namespace {

using tess::TForm1;

// Loads DVD titles through the DVD button of a real TForm1, on a fake desktop and in-memory
// settings, and checks the items, combo boxes, stored settings and messages that come out.
// DvdWindow builds the form and puts the question and progress windows into the globals the load
// uses. DVD_ButtonClick returns only when the load has ended or been given up, so whatever must
// happen during it is queued first with WhenVisible. The hooks ShowInformation and AskOkCancel
// stand in for message boxes.
struct DvdWindow {
  tess::testing::FakeDesktop desktop;
  tess::testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<tess::TForm_loaddvd> question;
  std::unique_ptr<tess::TForm_loaddvdprogress> progress;
  std::vector<QString> infos;

  // A tip of "0" makes the load ask first and "1" skips the question; a mode of "0" takes the main
  // movie and "1" all titles, four on this disc.
  explicit DvdWindow(const char* tip, const char* mode) {
    // Initialised by the first DvdWindow only: the input registration and the loaded library serve
    // the whole process, and later windows just check the kept result.
    static const bool libs = [] {
      tess::media::RegisterDvdInput(std::string(TESS_PROGRAM_DIR) + "/Data");
      return tess::LoadDVDLib(std::string(TESS_PROGRAM_DIR) + "/Data");
    }();
    EXPECT_TRUE(libs);
    settings.values["Setup/LoadDVDTip"] = tip;
    settings.values["Setup/LoadDVDMode"] = mode;
    settings.values["Setup/OutputDIR"] = "/home/user/Videos/Tessaline";  // the screenshot, wherever the build lies
    // The shipped catalogue with the MP4 profile current, as the window starts with it.
    const std::vector<tess::TFormat> shipped = tess::LoadCatalogue(std::string(TESS_PROGRAM_DIR) + "/format.dat");
    // The setting holds an index into the catalogue, as text: if the third profile were the first
    // with .mp4, "2" would be stored.
    for (size_t i = 0; i < shipped.size(); ++i)
      if (shipped[i].Format == ".mp4") {
        settings.values["ProFiles/Default"] = std::to_string(i);
        break;
      }
    tess::TStartupServices services = desktop.Services();
    // The list is captured by copy, so the index stored above fits the catalogue the form gets and
    // the lambda outlives this constructor.
    services.LoadCatalogue = [shipped](const std::string&) { return shipped; };
    form = std::make_unique<TForm1>(services, settings.Access());
    EXPECT_TRUE(form->Created());
    EXPECT_EQ(form->Catalogue.Current().Format, ".mp4");
    // Holds a pointer into the form, so it is declared after the form and destroyed before it.
    question = std::make_unique<tess::TForm_loaddvd>(&form->Settings);
    progress = std::make_unique<tess::TForm_loaddvdprogress>();
    tess::Form_loaddvd = question.get();
    tess::Form_loaddvdprogress = progress.get();
    form->DvdLoadHooks.ShowInformation = [this](const QString& t) { infos.push_back(t); };
    form->State.DvdSourcePath = tess::dvdfx::Path(tess::dvdfx::kNtscFolder);
  }
  // The globals do not own the windows. They are cleared before the members go, so a later test
  // finds null and not a dead window.
  ~DvdWindow() {
    tess::Form_loaddvd = nullptr;
    tess::Form_loaddvdprogress = nullptr;
  }
};

// Runs fn once w is on screen (a modal window's exec, or the loop's pumping).
void WhenVisible(QWidget* w, std::function<void()> fn) {
  // A zero interval timer fires on each pass of whichever event loop is running, so the poll also
  // works inside a nested one. w and what fn refers to must live until then.
  auto* t = new QTimer;
  t->setInterval(0);
  QObject::connect(t, &QTimer::timeout, [t, w, fn] {
    if (!w->isVisible()) return;
    // Stopped before fn, which may itself pump events and would otherwise be started a second
    // time. The timer cannot be deleted inside its own signal, hence deleteLater.
    t->stop();
    t->deleteLater();
    fn();
  });
  t->start();
}

std::vector<std::string> Entries(const QComboBox* box) {
  std::vector<std::string> out;
  for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}

TEST(DvdLoadWindow, TitlesFillTheListAndThePanel) {
  DvdWindow w("1", "1");  // no question, all titles
  TForm1& f = *w.form;
  f.show();
  f.DVD_ButtonClick();
  EXPECT_TRUE(w.infos.empty());
  ASSERT_EQ(f.State.ItemList.size(), 4u);
  EXPECT_TRUE(f.State.DvdMode);
  EXPECT_EQ(f.State.CurrentItem, 0);
  EXPECT_FALSE(f.LOGO_panel->isVisible());
  EXPECT_TRUE(f.Video_size1->isEnabled());
  EXPECT_TRUE(f.RUN_Button->isEnabled());
  // "Disable" takes index 0, so the first track sits at index 1. Audio starts on that track,
  // subtitles start off.
  EXPECT_EQ(Entries(f.audiochannels_item), (std::vector<std::string>{"Disable", "English[0x80]", "French[0x81]"}));
  EXPECT_EQ(f.audiochannels_item->currentIndex(), 1);
  EXPECT_EQ(Entries(f.Subtitle_item), (std::vector<std::string>{"Disable", "English[0x20]"}));
  EXPECT_EQ(f.Subtitle_item->currentIndex(), 0);
  EXPECT_EQ(f.State.PreviewUrl, tess::DvdOpenUrl(f.State.DvdSourcePath, f.State.ItemList[0]->OpenParams, 1));
  EXPECT_FALSE(f.State.InternalChange);
  // The title's tile carries its text.
  const tess::Bitmap& tile = f.State.ItemList[1]->Thumbnail;
  // Looks at 45 by 29 pixels and reads the middle of three bytes, which is green in RGB and BGR
  // alike. More than 20 bright ones mean text, whatever the font.
  int white = 0;
  for (int y = 11; y < 40; ++y)
    for (int x = 10; x < 55; ++x) white += tile.Row(y)[x * 3 + 1] > 200 ? 1 : 0;
  EXPECT_GT(white, 20);

  // A list change reaches every item; the audio track the current one only.
  const int k = f.Audio_Volume->findText("255");
  f.Audio_Volume->setCurrentIndex(k);
  for (const auto& item : f.State.ItemList) EXPECT_EQ(item->Volume, 255);
  // Index 2 is "French[0x81]", so the current item must end with AudioID 0x81 while the second
  // title keeps its own 0x1c0.
  f.audiochannels_item->setCurrentIndex(2);
  f.audiochannels_itemChange();
  EXPECT_EQ(f.State.ItemList[0]->OpenParams.AudioID, 0x81);
  EXPECT_EQ(f.State.ItemList[1]->OpenParams.AudioID, 0x1c0);

  // Merge tip once, written to the settings.
  f.Join_check->setChecked(true);
  // Ticked, cleared and ticked again: two activations, but only the first may show the tip.
  f.Join_checkClick();
  f.Join_check->setChecked(false);
  f.Join_checkClick();
  f.Join_check->setChecked(true);
  f.Join_checkClick();
  ASSERT_EQ(w.infos.size(), 1u);
  EXPECT_TRUE(w.infos[0].startsWith("1.After activate the \"Merge into one file\""));
  EXPECT_EQ(w.settings.values["Setup/Merge_Tip"], "1");

  if (!f.Expanded()) f.VornButton5Click();
  QApplication::processEvents();
  const QString shots = QStringLiteral(TESS_PROGRAM_DIR "/screenshots");
  QDir().mkpath(shots);
  EXPECT_TRUE(f.grab().save(shots + "/main_dvd.png"));
}

// Each block has its own DvdWindow, so the globals and settings start afresh.
TEST(DvdLoadWindow, QuestionAnswersAndStop) {
  {
    SCOPED_TRACE("main movie chosen in the question");
    DvdWindow w("0", "1");
    tess::TForm_wait wait;
    tess::Form_wait = &wait;
    EXPECT_TRUE(w.question->RadioButton2->isChecked());  // the stored mode
    WhenVisible(w.question.get(), [&] {
      // Asked with the window still disabled and no busy window left beside
      // the question.
      EXPECT_FALSE(wait.isVisible());
      EXPECT_FALSE(w.form->DVD_Button->isEnabled());
      // RadioButton1 stands for mode "0" and the check box for a tip of "1". Both are set before
      // OK, which closes the question and stores them.
      w.question->RadioButton1->setChecked(true);
      w.question->CheckBox1->setChecked(true);
      w.question->Ok_buttonClick();
    });
    w.form->DVD_ButtonClick();
    ASSERT_EQ(w.form->State.ItemList.size(), 1u);
    EXPECT_EQ(w.form->State.ItemList[0]->BaseName, "_Title1");
    EXPECT_EQ(w.settings.values["Setup/LoadDVDMode"], "0");
    EXPECT_EQ(w.settings.values["Setup/LoadDVDTip"], "1");
    tess::Form_wait = nullptr;
  }
  {
    SCOPED_TRACE("question closed: the stored mode");
    DvdWindow w("0", "1");
    // Closing without an answer still loads by the stored mode and leaves the tip at "0", so the
    // question comes again next time.
    WhenVisible(w.question.get(), [&] { w.question->sys_maxClick(); });
    w.form->DVD_ButtonClick();
    EXPECT_EQ(w.form->State.ItemList.size(), 4u);
    EXPECT_EQ(w.settings.values["Setup/LoadDVDTip"], "0");
  }
  {
    SCOPED_TRACE("Stop during the first title");
    DvdWindow w("1", "1");
    // The title being read when Stop is pressed still becomes an item; the other three are not
    // loaded, and no message appears.
    WhenVisible(w.progress.get(), [&] { w.progress->Ok_buttonClick(); });
    w.form->DVD_ButtonClick();
    EXPECT_EQ(w.form->State.ItemList.size(), 1u);
    EXPECT_TRUE(w.infos.empty());
    EXPECT_FALSE(w.progress->isVisible());
    EXPECT_TRUE(w.form->Video_size1->isEnabled());
  }
}

TEST(DvdLoadWindow, CancelledReplaceAndSourceWithoutTitles) {
  DvdWindow w("1", "1");
  TForm1& f = *w.form;
  f.State.ItemList.push_back(std::make_unique<tess::TDVDItem>());  // from a file
  f.State.CurrentItem = 0;
  int asked = 0;
  f.DvdLoadHooks.AskOkCancel = [&](const QString& q) {
    ++asked;
    EXPECT_EQ(q.toStdString(), tess::kReplaceFileItemsQuestion);
    return false;
  };
  f.DVD_ButtonClick();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(f.State.ItemList.size(), 1u);
  EXPECT_FALSE(f.State.DvdMode);

  f.DvdLoadHooks.AskOkCancel = [](const QString&) { return true; };
  // With the replacement agreed to but no title found, the old item stays: the list is not emptied
  // before there is something to put in it.
  f.State.DvdSourcePath = QDir::tempPath().toStdString() + "/no_such_dvd_here";
  f.DVD_ButtonClick();
  EXPECT_EQ(w.infos, std::vector<QString>{QString(tess::kNoDvdTitleMessage)});
  EXPECT_EQ(f.State.ItemList.size(), 1u);  // unchanged
}

// A close asked for while the titles load (the window manager's close; the
// window's own buttons are disabled) waits for the loop: the window closes
// only once every title has become an item and the loop has let go of them.
TEST(DvdLoadWindow, CloseDuringTheLoadWaitsForItsEnd) {
  DvdWindow w("1", "1");
  TForm1& f = *w.form;
  f.show();
  int closed = 0;
  size_t itemsAtClose = 0;
  bool loadingAtClose = true;
  // The values are copied at the moment of the signal, since looking after the load could not tell
  // whether the close came too early.
  QObject::connect(&f, &TForm1::Closed, [&] {
    ++closed;
    itemsAtClose = f.State.ItemList.size();
    loadingAtClose = f.DvdLoading;
  });
  bool refused = false;
  WhenVisible(w.progress.get(), [&] {
    // close() returns false when the window ignores the close event.
    refused = !f.close();
    EXPECT_TRUE(f.isVisible());
  });
  f.DVD_ButtonClick();
  // The postponed close may arrive through the event loop after the click has returned, so up to
  // 20 short passes are allowed for it.
  for (int i = 0; i < 20 && f.isVisible(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(itemsAtClose, 4u);
  EXPECT_FALSE(loadingAtClose);
  EXPECT_EQ(f.State.CurrentItem, 0);
}

}  // namespace

// The top row: the DVD button, the narrow source button beside it that drops
// the source menu, then the file buttons, none covering another.
TEST(DvdSourceButton, SitsBesideTheDvdButtonAndDropsTheSourceMenu) {
  DvdWindow w("1", "0");
  TForm1& f = *w.form;
  ASSERT_NE(f.select_Button, nullptr);
  ASSERT_NE(f.PopupMenu1, nullptr);
  // QRect::right() is the last column inside, left + width - 1, so + 1 means the two buttons touch
  // without a gap.
  EXPECT_EQ(f.select_Button->geometry().left(), f.DVD_Button->geometry().right() + 1);
  const std::vector<QWidget*> row = {f.DVD_Button, f.select_Button, f.ADD_video, f.Clear_button,
                                     f.Edit_button};
  for (size_t a = 0; a < row.size(); ++a)
    for (size_t b = a + 1; b < row.size(); ++b)
      EXPECT_FALSE(row[a]->geometry().intersects(row[b]->geometry())) << a << " covers " << b;
  bool shown = false;
  WhenVisible(f.PopupMenu1, [&] {
    shown = true;
    f.PopupMenu1->close();
  });
  // A way out if the menu blocks and the callback above does not close it. With the menu as
  // context object, the timer dies with the form.
  QTimer::singleShot(3000, f.PopupMenu1, [&] { f.PopupMenu1->close(); });
  emit f.select_Button->clicked();
  QApplication::processEvents();
  for (int i = 0; i < 50 && !shown; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(shown);
}
