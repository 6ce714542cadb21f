// The item list of the main window: its drawing checked on the back bitmap
// it renders, its mouse handling, commands and popup, and files loaded
// through the add-video button.
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/item_list_view.h"
#include "app/main_window.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"
#include "tests/app/qt_app.h"
#include "tests/media/fixture_paths.h"

namespace tess {
namespace {

// Drives the item list of a real TForm1 and checks the picture it renders into ListBack, the
// selection and check marks, the scroll box, the popup and the loading of files. The fixture keeps
// a shown form, and Fill puts MakeItem rows into State.ItemList and draws them. Items are changed
// directly, so a redraw has to follow before pixels are read. Rows are 118 pixels high: a point in
// row n is written as n * 118 plus its place in the row.
std::unique_ptr<TDVDItem> MakeItem(const std::string& name) {
  auto it = std::make_unique<TDVDItem>();
  it->InputName = "/videos/" + name + ".mp4";
  it->BaseName = name + "_mp4_Output_1";
  it->Checked = true;
  it->SourceSizeText = "1.25 MB";
  it->DurationText = "00:00:02";
  it->SourceFormat = "MP4";
  it->TitleInfo.Width = 640;
  it->TitleInfo.Height = 480;
  it->SourceWidth = 640;
  it->SourceHeight = 480;
  it->OutputSizeText = "0.3 MB";
  it->EndTime = 2000000;
  it->Duration = 2000000;
  it->Format = ".avi";
  it->Width = -1;
  it->StatusText = "Ready";
  return it;
}

// The form is declared last and so destroyed first, while the desktop and settings it was built
// from still exist.
class ItemList : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.values["Setup/OutputDIR"] = "/home/user/Videos/Tessaline";
    form = std::make_unique<TForm1>(desktop.Services(), settings.Access());
    ASSERT_TRUE(form->Created());
    // Needed for the visibility checks: a child widget counts as visible only while its window is
    // shown.
    form->show();
  }
  // Sets only the list and the current item. DvdMode, the buttons and the logo panel stay as they
  // were, so a test that depends on them sets them itself. Fill(0) gives an empty list with
  // current item 0.
  void Fill(int n) {
    form->State.ItemList.clear();
    for (int i = 0; i < n; ++i) form->State.ItemList.push_back(MakeItem("clip" + std::to_string(i)));
    form->State.CurrentItem = 0;
    form->PaintBox1Paint();
  }
  TDVDItem& Item(int i) { return *form->State.ItemList[static_cast<size_t>(i)]; }
  // A conversion runs while the cancel button is shown.
  void SetConverting(bool on) {
    form->cancel_Button->setVisible(on);
  }
  // ListBack holds the visible part only, so y counts from the top of the view: scrolled by 130,
  // row 1 starts at -12.
  QImage Part(int x, int y, int w, int h) { return form->ListBack.copy(x, y, w, h); }
  // Unlike in Part, y counts from the top of the first row, whatever the scroll position: 296 is
  // row 2, though the view is 276 high.
  void Click(Qt::MouseButton b, int x, int y) { QTest::mouseClick(form->PaintBox1, b, {}, QPoint(x, y)); }

  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;
};

// The rightmost column in a band that holds the name's ink colour.
int LastInkColumn(const QImage& img, int top, int bottom) {
  // Stays -1 when the band holds no such colour.
  int last = -1;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // Greys and white have equal red and blue and so never pass; blue must lead by more than 60,
      // which also drops the faint edges of letters.
      if (c.blue() > c.red() + 60 && c.blue() > 100) last = std::max(last, x);
    }
  return last;
}

// The run of the bar's colour from x 2 along a row of the bar.
int BarRun(const QImage& img, int y, const QImage& fill) {
  // The wanted colour is taken from the picture itself. Green and blue may differ by 8 each, and
  // red is not compared.
  const QRgb want = fill.pixel(0, 7);
  int x = 2;
  while (x < img.width() && qAbs(qGreen(img.pixel(x, y)) - qGreen(want)) <= 8 &&
         qAbs(qBlue(img.pixel(x, y)) - qBlue(want)) <= 8)
    ++x;
  return x - 2;
}

TEST(ItemListRules, FormatProgressAndCheckArea) {
  EXPECT_EQ(OutputFormatText(".mp4"), "MP4");
  EXPECT_EQ(OutputFormatText("mp4"), "Unknow");
  // The full bar is 522 wide and the width is rounded: 45% is 234.9 and gives 235, 25% is 130.5
  // and gives 130.
  for (auto [p, w] : {std::pair{0, 0}, {25, 130}, {45, 235}, {50, 261}, {100, 522}})
    EXPECT_EQ(ProgressWidth(p), w) << p;
  struct Case { int x, y; bool in; };
  // The box covers x 17 to 51 and y 37 to 71, edges included, and repeats in each row: y 155 is 37
  // in row 1 and inside, y 138 is 20 and outside.
  const Case cases[] = {{17, 37, true}, {51, 71, true},   {16, 50, false}, {52, 50, false},
                        {30, 36, false}, {30, 72, false}, {30, 118 + 37, true}, {30, 118 + 20, false}};
  for (const Case& c : cases) EXPECT_EQ(InCheckArea(c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST_F(ItemList, RowsShowBackgroundsChecksAndIconsOfTheirState) {
  Fill(2);
  Item(0).Checked = false;
  // Changed brightness and contrast bring the effects mark, the crop its own. Row 0 has neither,
  // which the last mark check relies on.
  Item(1).Brightness = 10;
  Item(1).Contrast = -10;
  Item(1).Cropped = true;
  form->State.CurrentItem = 1;
  form->PaintBox1Paint();
  const ItemListPictures& pic = ItemListPictures::Get();
  // Two rows need only 236 pixels, yet the bitmap keeps the full 276 of the view.
  EXPECT_EQ(form->ListBack.size(), QSize(555, 276));
  EXPECT_EQ(Part(16, 38, 36, 36), pic.CheckFalse);
  EXPECT_EQ(Part(16, 118 + 38, 36, 36), pic.CheckYesTrue);
  EXPECT_EQ(Part(461, 118 + 2, 24, 29), pic.Marks[0]);  // effects, selected row
  EXPECT_EQ(Part(490, 118 + 2, 24, 29), pic.Marks[2]);  // crop beside it
  EXPECT_NE(Part(461, 2, 24, 29), pic.Marks[1]);
  // Each row on its own background: a corner of the text-free margin.
  EXPECT_EQ(Part(520, 40, 8, 8), pic.List1.copy(520, 40, 8, 8));
  EXPECT_EQ(Part(520, 118 + 40, 8, 8), pic.List2.copy(520, 40, 8, 8));
  // Nothing of a third row, and blank beyond the last.
  Fill(0);
  EXPECT_EQ(form->ListBack.pixel(100, 100), qRgb(255, 255, 255));
}

TEST_F(ItemList, OutputNameIsCutBeforeTheIconsWithAnEllipsis) {
  Fill(2);
  const std::string longName(120, 'W');
  Item(0).BaseName = longName;
  Item(1).BaseName = longName;
  Item(1).Cropped = true;
  // With no row selected both names are drawn in the same style, so only the crop mark can make
  // their ends differ.
  form->State.CurrentItem = -1;
  form->PaintBox1Paint();
  const int plain = LastInkColumn(form->ListBack, 12, 30);
  const int cut = LastInkColumn(form->ListBack, 118 + 12, 118 + 30);
  // Ranges and not exact columns, as the cut falls between letters. Without a mark the name may
  // run to 508; with one at 461 it must end by 450.
  EXPECT_GT(plain, 470);
  EXPECT_LE(plain, 508);
  EXPECT_GT(cut, 420);
  EXPECT_LE(cut, 450);
  EXPECT_EQ(Part(461, 118 + 2, 24, 29), ItemListPictures::Get().Marks[3]);  // crop alone at 461
  Item(0).BaseName = "a";
  form->PaintBox1Paint();
  // A short name must end far to the left, which shows that the columns measured above belong to
  // the name and not to something else in the band.
  EXPECT_LT(LastInkColumn(form->ListBack, 12, 30), 250);
}

// A long size or format of the left column ends before the column beside
// it: tighter first, cut only when even that is not enough.
TEST_F(ItemList, FactsOfTheLeftColumnsEndBeforeTheNextColumn) {
  Fill(1);
  form->State.CurrentItem = -1;
  const ItemListPictures& pic = ItemListPictures::Get();
  for (const char* size : {"252.58 KB", "1023.99 KB", "4095.99 GB and then some"}) {
    SCOPED_TRACE(size);
    Item(0).SourceSizeText = size;
    Item(0).OutputSizeText = size;
    Item(0).SourceFormat = "MPEG-TS-LONG";
    form->PaintBox1Paint();
    // These are the right edges of the two columns. The last three pixels before each, on both
    // text lines, must still be bare background.
    for (int right : {160, 402}) {
      for (int y : {58, 75})
        EXPECT_EQ(Part(right - 3, y, 3, 14), pic.List1.copy(right - 3, y, 3, 14)) << right << "," << y;
    }
    // The size itself is drawn, its start unchanged.
    EXPECT_NE(Part(86, 58, 30, 14), pic.List1.copy(86, 58, 30, 14));
  }
}

TEST_F(ItemList, ProgressBarsAndPercentText) {
  Fill(2);
  Item(0).Percent = 45;
  Item(1).Percent = 100;
  form->State.CurrentItem = -1;
  form->PaintBox1Paint();
  const ItemListPictures& pic = ItemListPictures::Get();
  // 45% gives 235 pixels in the running colour; at 100% the bar is 522 long and drawn from the
  // other picture, ProgressOk.
  EXPECT_EQ(BarRun(form->ListBack, 105, pic.Progress), 235);
  EXPECT_EQ(BarRun(form->ListBack, 118 + 105, pic.ProgressOk), 522);
  // copy() makes its own pixels, so this part survives the repaint below and can be compared with
  // it.
  const QImage percent45 = Part(278, 55, 40, 16);
  Item(0).Percent = 0;
  form->PaintBox1Paint();
  EXPECT_EQ(BarRun(form->ListBack, 105, pic.Progress), 0);
  const QImage percent0 = Part(278, 55, 40, 16);
  EXPECT_NE(percent45, percent0);
  EXPECT_EQ(percent0, pic.List1.copy(278, 55, 40, 16));  // no "0%"
  EXPECT_EQ(LastInkColumn(percent45, 0, 16) >= 0, true);
}

TEST_F(ItemList, ScrollBoxFromThreeRowsAndScrolledDrawing) {
  Fill(2);
  EXPECT_FALSE(form->ScrollBox1->isVisible());
  // Two rows, 236 pixels, fit into 276 and need no scroll box; three make 354 and the panel grows
  // to that.
  EXPECT_EQ(form->Panel_temp->height(), 276);
  Fill(3);
  EXPECT_TRUE(form->ScrollBox1->isVisible());
  EXPECT_EQ(form->Panel_temp->height(), 354);
  Fill(4);
  Item(2).Checked = false;
  form->State.CurrentItem = 1;
  // Moving the bar redraws the list, so the unchecked row 2 is on the bitmap without a call to
  // PaintBox1Paint.
  form->ScrollBox1->verticalScrollBar()->setValue(130);
  const ItemListPictures& pic = ItemListPictures::Get();
  EXPECT_EQ(Part(16, -12 + 38, 36, 36), pic.CheckYesTrue);  // row 1 at -12
  EXPECT_EQ(Part(16, 106 + 38, 36, 36), pic.CheckFalse);    // row 2 below it
  // The wheel: a step per notch, however far it turns; small deltas add up.
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(100, 100), form->PaintBox1->mapToGlobal(QPointF(100, 100)), QPoint(),
                  QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->PaintBox1, &e);
  };
  QScrollBar* bar = form->ScrollBox1->verticalScrollBar();
  // Two notches in one event still move a single step of 30, from 130 to 100.
  wheel(240);
  EXPECT_EQ(bar->value(), 100);
  wheel(-120);
  EXPECT_EQ(bar->value(), 130);
  // Half a notch moves nothing but is remembered; the second half completes 120 and takes the bar
  // from 130 to 160.
  wheel(-60);
  EXPECT_EQ(bar->value(), 130);
  wheel(-60);
  EXPECT_EQ(bar->value(), 160);
  // Ten steps from 160 would reach 460, but the bar stops where the last row meets the bottom of
  // the view.
  for (int i = 0; i < 10; ++i) wheel(-120);
  EXPECT_EQ(bar->value(), 4 * 118 - bar->pageStep());  // kept within range
}

TEST_F(ItemList, ClicksSelectToggleAndOpenThePopup) {
  Fill(3);
  Click(Qt::LeftButton, 200, 118 + 60);
  EXPECT_EQ(form->State.CurrentItem, 1);
  EXPECT_EQ(form->State.PreviewUrl, Item(1).InputName);
  EXPECT_TRUE(Item(1).Checked);
  // Disabled by hand, so that the toggle can be seen to enable it again.
  form->RUN_Button->setEnabled(false);
  Click(Qt::LeftButton, 30, 118 + 50);  // its check box
  EXPECT_FALSE(Item(1).Checked);
  EXPECT_TRUE(form->RUN_Button->isEnabled());
  Click(Qt::LeftButton, 30, 50);        // another row's box: selected, then toggled
  EXPECT_EQ(form->State.CurrentItem, 0);
  EXPECT_FALSE(Item(0).Checked);
  // Pressed on one box, released on another: the release is not in the current row.
  QTest::mousePress(form->PaintBox1, Qt::LeftButton, {}, QPoint(30, 50));
  QTest::mouseRelease(form->PaintBox1, Qt::LeftButton, {}, QPoint(30, 118 + 50));
  EXPECT_FALSE(Item(0).Checked);
  EXPECT_FALSE(Item(1).Checked);
  // A DVD title previews through its DVD address and its title's length.
  form->State.DvdMode = true;
  form->State.DvdSourcePath = "/media/disc";
  Item(1).OpenParams.Title = 2;
  Item(1).TitleInfo.Duration = 61.5;
  Click(Qt::LeftButton, 200, 118 + 60);
  EXPECT_EQ(form->State.PreviewUrl.rfind("opendvd:/media/disc", 0), 0u) << form->State.PreviewUrl;
  // The title's length is in seconds and CurrentDuration in microseconds: 61.5 becomes 61500000.
  EXPECT_EQ(form->State.CurrentDuration, 61500000);
  form->State.DvdMode = false;

  Click(Qt::RightButton, 200, 2 * 118 + 60);
  EXPECT_EQ(form->State.CurrentItem, 2);
  EXPECT_TRUE(form->PopupMenu_list->isVisible());
  // An open popup would take the next click away from the list.
  form->PopupMenu_list->hide();
  // Below the last row: the popup, the selection unchanged.
  form->State.ItemList.pop_back();
  form->State.CurrentItem = 1;
  form->PaintBox1Paint();
  // Two rows end at 236, so 250 is in the empty area below them.
  Click(Qt::RightButton, 200, 250);
  EXPECT_EQ(form->State.CurrentItem, 1);
  EXPECT_TRUE(form->PopupMenu_list->isVisible());
  form->PopupMenu_list->hide();
}

TEST_F(ItemList, WhileConvertingClicksAreRefusedButTheListScrolls) {
  Fill(4);
  SetConverting(true);
  Click(Qt::LeftButton, 200, 118 + 60);
  Click(Qt::LeftButton, 30, 50);
  Click(Qt::RightButton, 200, 60);
  // Selecting, the check box, the popup and the double click are tried in turn; a refusal leaves
  // row 0 current and checked.
  QTest::mouseDClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(200, 60));
  EXPECT_EQ(form->State.CurrentItem, 0);
  EXPECT_TRUE(Item(0).Checked);
  EXPECT_FALSE(form->PopupMenu_list->isVisible());
  form->ListWheel(-120);
  EXPECT_EQ(form->ListScrollPos(), 30);
  SetConverting(false);
  // The list is still scrolled by 30 here, and y 178 nevertheless means row 1.
  QTest::mouseDClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(200, 118 + 60));
  EXPECT_EQ(form->State.CurrentItem, 1);
  EXPECT_FALSE(Item(1).Checked);  // a double click toggles the row's check
  EXPECT_TRUE(Item(0).Checked);
}

TEST_F(ItemList, DeleteClearSelectAllAndDeselectAll) {
  Fill(3);
  form->ClearAllSelect1Click();
  for (auto& it : form->State.ItemList) EXPECT_FALSE(it->Checked);
  form->SelectAll1Click();
  for (auto& it : form->State.ItemList) EXPECT_TRUE(it->Checked);

  // Deleting the last of three moves the selection to the new last row, and the two rows left need
  // no scroll box.
  form->State.CurrentItem = 2;
  form->Delete1Click();
  ASSERT_EQ(form->State.ItemList.size(), 2u);
  EXPECT_EQ(form->State.CurrentItem, 1);
  EXPECT_FALSE(form->ScrollBox1->isVisible());
  form->State.CurrentItem = 5;
  form->Delete1Click();  // no valid current item: nothing
  EXPECT_EQ(form->State.ItemList.size(), 2u);
  // Cut down to one item by hand, with the button enabled and the logo hidden as after a load, so
  // the deletion of the last item has something to change back.
  form->State.ItemList.pop_back();
  form->State.CurrentItem = 0;
  form->Clear_button->setEnabled(true);
  form->LOGO_panel->hide();
  form->Delete1Click();
  EXPECT_TRUE(form->State.ItemList.empty());
  EXPECT_EQ(form->State.CurrentItem, -1);
  EXPECT_TRUE(form->LOGO_panel->isVisible());
  EXPECT_FALSE(form->Clear_button->isEnabled());
  EXPECT_FALSE(form->Delete1->isEnabled());

  Fill(3);
  form->State.CurrentItem = 2;
  // Emptying by Clear differs from deleting the last item in one point: CurrentItem is not set to
  // -1.
  form->Clear1Click();
  EXPECT_TRUE(form->State.ItemList.empty());
  EXPECT_EQ(form->State.CurrentItem, 2);  // Clear leaves it
  EXPECT_TRUE(form->LOGO_panel->isVisible());
  EXPECT_FALSE(form->ScrollBox1->isVisible());
  EXPECT_FALSE(form->Edit_button->isEnabled());
  EXPECT_FALSE(form->RUN_Button->isEnabled());
}

TEST_F(ItemList, AddVideoAsksBeforeReplacingDvdTitlesAndLoadsFiles) {
  using test::MediaFixture;
  namespace fx = test::fixture;
  std::vector<QString> asked;
  bool answer = false;
  QStringList toChoose;
  int dialogs = 0;
  // Both hooks read answer and toChoose by reference on each call, so the test changes the reply
  // between clicks.
  form->ListHooks.AskOkCancel = [&](const QString& caption, const QString& text) {
    asked.push_back(caption + "|" + text);
    return answer;
  };
  form->ListHooks.ChooseVideoFiles = [&](QWidget*) {
    ++dialogs;
    return toChoose;
  };
  TFormat mp4;
  mp4.Name = "MP4 Video";
  mp4.Format = ".mp4";
  mp4.Width = 640;
  mp4.Height = 480;
  mp4.VideoBitrate = 1200000;
  mp4.AudioBitrate = 128000;
  // Loaded files are set up from this one profile and do not depend on a catalogue from disk.
  form->Catalogue.Profiles = {mp4};
  form->Catalogue.CurrentProfile = 0;
  Fill(2);
  form->State.DvdMode = true;
  form->ADD_videoClick();  // Cancel
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Tip|Video: After loading video(s), current DVD items will be removed.");
  EXPECT_EQ(dialogs, 0);
  answer = true;
  // toChoose is still empty, which counts as a cancelled dialog. Agreeing to the question alone
  // removes nothing; the titles and DvdMode stay.
  form->ADD_videoClick();  // OK, then the dialog is cancelled
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(form->State.ItemList.size(), 2u);
  EXPECT_TRUE(form->State.DvdMode);

  toChoose = {QString::fromStdString(MediaFixture(fx::kH264Mp4)),
              QString::fromStdString(MediaFixture(fx::kMpeg2Mpg)),
              QString::fromStdString(MediaFixture(fx::kJpeg)),
              QString::fromStdString(MediaFixture(fx::kDottedAvi)),
              QString::fromStdString(MediaFixture(fx::kMp3))};
  form->ADD_videoClick();
  ASSERT_EQ(form->State.ItemList.size(), 4u);
  EXPECT_FALSE(form->State.DvdMode);
  // The JPEG is dropped, so four of the five files are listed. This one was fourth in the choice
  // but gets number 3, its place among those taken.
  EXPECT_EQ(Item(2).BaseName, "my_video_file_avi_Output_3");
  EXPECT_EQ(form->State.CurrentItem, 0);
  EXPECT_FALSE(form->LOGO_panel->isVisible());
  EXPECT_TRUE(form->Clear_button->isEnabled());
  EXPECT_TRUE(form->Edit_button->isEnabled());
  EXPECT_TRUE(form->RUN_Button->isEnabled());
  EXPECT_TRUE(form->SelectAll1->isEnabled());
  EXPECT_TRUE(form->ScrollBox1->isVisible());
  asked.clear();
  // DvdMode is off since the load, hence no question, and files already in the list are skipped.
  form->ADD_videoClick();  // files already listed: no question, nothing new
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(form->State.ItemList.size(), 4u);

  const QByteArray dir = qgetenv("TESS_SCREENSHOT_DIR");
  // The picture is written only when the variable names a folder; it plays no part in the result.
  if (!dir.isEmpty()) {
    QDir().mkpath(QString::fromLocal8Bit(dir));
    form->grab().save(QString::fromLocal8Bit(dir) + "/main_items.png");
  }

  // DVD titles replaced by nothing loadable: the empty list.
  form->State.DvdMode = true;
  toChoose = {QString::fromStdString(MediaFixture(fx::kPng))};
  // Unlike a cancelled dialog, a choice was made here: the old items go even though the PNG adds
  // none, and the window returns to its empty state.
  form->ADD_videoClick();
  EXPECT_TRUE(form->State.ItemList.empty());
  EXPECT_TRUE(form->LOGO_panel->isVisible());
  EXPECT_FALSE(form->Clear_button->isEnabled());
}

}  // namespace
}  // namespace tess
