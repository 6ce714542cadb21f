// The preview of the main window, offscreen: a file loaded through the add
// video button, played with its buttons, watched through the panel's own
// pixels, sought by dragging the position bar; DVD titles through a stand-in
// for the DVD input.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "app/main_window.h"
#include "widgets/skin_track_bar.h"
#include "widgets/vorn_button.h"
#include "media/input_source.h"
#include "tests/app/qt_app.h"
#include "tests/media/fixture_paths.h"

namespace tess {
namespace {

using media::PlayState;
using namespace std::chrono_literals;

// Pixels of the panel brighter than its black.
int LitPixels(QWidget* display) {
  const QImage img = display->grab().toImage();
  int lit = 0;
  for (int y = 0; y < img.height(); y += 4)
    for (int x = 0; x < img.width(); x += 4)
      if (qGray(img.pixel(x, y)) > 40) ++lit;
  return lit;
}

void SendMouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons held) {
  const QPointF at(x, w->height() / 2);
  QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
  QApplication::sendEvent(w, &e);
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    // A device that takes sound at its real rate and plays it nowhere.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    settings.values["Setup/OutputDIR"] = "/tmp/tessaline-preview-test";
    form = std::make_unique<TForm1>(desktop.Services(), settings.Access());
    ASSERT_TRUE(form->Created());
    form->show();
    TFormat mp4;
    mp4.Name = "MP4 Video";
    mp4.Format = ".mp4";
    mp4.Width = 640;
    mp4.Height = 480;
    form->Catalogue.Profiles = {mp4};
    form->Catalogue.CurrentProfile = 0;
  }
  void TearDown() override { media::SetDvdInputOpener(nullptr); }

  void LoadFiles(const std::vector<const char*>& names) {
    QStringList files;
    for (const char* n : names) files << QString::fromStdString(test::MediaFixture(n));
    form->ListHooks.ChooseVideoFiles = [files](QWidget*) { return files; };
    form->ADD_videoClick();
    ASSERT_EQ(form->State.ItemList.size(), names.size());
  }
  void SelectRow(int row) {
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton, {}, QPoint(200, 118 * row + 60));
  }
  void StartPlaying() {
    ASSERT_TRUE(form->Play_Button->isEnabled());
    QTest::mouseClick(form->Play_Button, Qt::LeftButton, {}, QPoint(18, 18));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Pause_Button->isVisible() && LitPixels(form->Display) > 50; },
                                5000));
  }
  media::TFFPlayer& Player() { return *form->FFPlayer(); }
  // Drags the position bar's thumb to a value and lets it go.
  void DragBarTo(int value, bool release = true) {
    TSkinTrackBar* bar = form->bsSkinTrackBar1;
    const int from = bar->ThumbLeft(bar->Value()) + bar->ThumbWidth / 2;
    SendMouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(bar, QEvent::MouseMove, bar->ThumbLeft(value) + bar->ThumbWidth / 2, Qt::LeftButton);
    if (release) SendMouse(bar, QEvent::MouseButtonRelease, bar->ThumbLeft(value) + bar->ThumbWidth / 2, {});
  }

  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;
};

TEST_F(Preview, PlayShowsPicturesPausesHoldsAndStopClears) {
  EXPECT_FALSE(form->Play_Button->isEnabled());
  EXPECT_FALSE(form->Stop_Button->isEnabled());
  EXPECT_FALSE(form->bsSkinTrackBar1->isEnabled());
  EXPECT_FALSE(form->Pause_Button->isVisibleTo(form.get()));
  EXPECT_EQ(form->Label8->text(), "00:00:00");
  LoadFiles({test::fixture::kH264Mp4, test::fixture::kMpeg2Mpg});
  SelectRow(1);
  SelectRow(0);
  EXPECT_EQ(form->Label7->text(), "00:00:02");
  EXPECT_TRUE(form->State.PlayerStopped);

  StartPlaying();
  EXPECT_FALSE(form->Play_Button->isVisible());
  EXPECT_TRUE(form->Stop_Button->isEnabled());
  EXPECT_TRUE(form->snap_button->isEnabled());
  EXPECT_TRUE(form->bsSkinTrackBar1->isEnabled());
  EXPECT_FALSE(form->State.PlayerStopped);
  EXPECT_EQ(form->State.PreviewUrl, test::MediaFixture(test::fixture::kH264Mp4));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->bsSkinTrackBar1->Value() > 40; }, 3000));
  EXPECT_NE(form->Label8->text(), "");
  EXPECT_EQ(form->Gauge1->width(), qRound(form->bsSkinTrackBar1->Value() * 0.9535));
  EXPECT_TRUE(form->Play_Button->isEnabled() || !form->Play_Button->isVisible());

  const QString shots = QStringLiteral(TESS_PROGRAM_DIR "/screenshots");
  QDir().mkpath(shots);
  EXPECT_TRUE(form->grab().save(shots + "/preview.png"));
  // A slow grab (sanitizer builds) must not let the item play out first.
  Player().SeekPlay(0, true, 200000);

  QTest::mouseClick(form->Pause_Button, Qt::LeftButton, {}, QPoint(18, 18));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Play_Button->isVisible(); }, 2000));
  QTest::qWait(80);
  const int held = form->bsSkinTrackBar1->Value();
  const int64_t at = Player().PlayPosition();
  QTest::qWait(300);
  EXPECT_EQ(form->bsSkinTrackBar1->Value(), held);
  EXPECT_EQ(Player().PlayPosition(), at);
  EXPECT_GT(LitPixels(form->Display), 50) << "the paused picture stays";

  // Play while paused goes on from where it was.
  QTest::mouseClick(form->Play_Button, Qt::LeftButton, {}, QPoint(18, 18));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Pause_Button->isVisible(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Player().PlayPosition() > at; }, 2000)) << Player().PlayPosition();

  QTest::mouseClick(form->Stop_Button, Qt::LeftButton, {}, QPoint(18, 18));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->State.PlayerStopped; }, 2000));
  EXPECT_TRUE(form->Play_Button->isVisible());
  EXPECT_TRUE(form->Play_Button->isEnabled());
  EXPECT_FALSE(form->Stop_Button->isEnabled());
  EXPECT_FALSE(form->bsSkinTrackBar1->isEnabled());
  EXPECT_EQ(form->bsSkinTrackBar1->Value(), 0);
  EXPECT_EQ(form->Gauge1->width(), 0);
  QApplication::processEvents();
  EXPECT_EQ(LitPixels(form->Display), 0);
}

TEST_F(Preview, SelectingAnotherItemStopsThePreviewAndPlayStartsItFromItsStart) {
  LoadFiles({test::fixture::kH264Mp4, test::fixture::kPortraitMp4});
  SelectRow(0);
  StartPlaying();
  SelectRow(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->State.PlayerStopped; }, 2000));
  EXPECT_EQ(Player().State(), PlayState::Stop);
  StartPlaying();
  EXPECT_EQ(form->State.PreviewUrl, test::MediaFixture(test::fixture::kPortraitMp4));
  EXPECT_LT(Player().PlayPosition(), 600000);
}

TEST_F(Preview, DraggingSeeksPausesAndResumesAndHoldsTheBarOff) {
  LoadFiles({test::fixture::kH264Mp4});
  SelectRow(0);
  StartPlaying();
  TSkinTrackBar* bar = form->bsSkinTrackBar1;

  DragBarTo(140, /*release=*/false);
  EXPECT_TRUE(form->State.Dragging);
  EXPECT_TRUE(form->SeekHoldOff);
  EXPECT_TRUE(form->WasPlaying);
  EXPECT_EQ(Player().State(), PlayState::Pause);
  const int64_t target = form->State.CurrentDuration * bar->Value() / 279;
  EXPECT_GE(Player().PlayPosition(), target);
  EXPECT_LT(Player().PlayPosition(), target + 45000);
  SendMouse(bar, QEvent::MouseButtonRelease, 0, {});
  EXPECT_FALSE(form->State.Dragging);
  EXPECT_FALSE(form->WasPlaying);
  EXPECT_TRUE(form->seek_timer->isActive());
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Pause_Button->isVisible(); }, 2000));

  // Position events move the time text but not the bar while held off.
  const int resting = bar->Value();
  const QString text = form->Label8->text();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Label8->text() != text; }, 3000));
  EXPECT_EQ(bar->Value(), resting);
  // A second drag inside the hold-off does not lengthen it.
  QTest::qWait(100);
  const int left = form->seek_timer->remainingTime();
  DragBarTo(60);
  EXPECT_LE(form->seek_timer->remainingTime(), left);
  form->seek_timerTimer();
  EXPECT_FALSE(form->SeekHoldOff);
  EXPECT_FALSE(form->seek_timer->isActive());
  const int now = bar->Value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->Value() > now; }, 3000)) << "the bar follows again";

  // Dragged while paused, the preview stays paused; the ends of the bar
  // are the ends of the item.
  QTest::mouseClick(form->Pause_Button, Qt::LeftButton, {}, QPoint(18, 18));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Play_Button->isVisible(); }, 2000));
  DragBarTo(0);
  EXPECT_EQ(bar->Value(), 0);
  EXPECT_LT(Player().PlayPosition(), 45000);
  QTest::qWait(200);
  EXPECT_EQ(Player().State(), PlayState::Pause);
  EXPECT_LT(Player().PlayPosition(), 45000);
  EXPECT_TRUE(form->Play_Button->isVisible());
}

TEST_F(Preview, TheEndRestsPausedAtTheStartWithPlayShown) {
  LoadFiles({test::fixture::kH264Mp4});
  SelectRow(0);
  StartPlaying();
  Player().SeekPlay(0, true, 1800000);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Player().State() == PlayState::Pause && Player().PlayPosition() < 45000; }, 4000));
  QApplication::processEvents();
  EXPECT_TRUE(form->Play_Button->isVisible());
  EXPECT_FALSE(form->Pause_Button->isVisible());
  EXPECT_FALSE(form->State.PlayerStopped);
  EXPECT_GT(LitPixels(form->Display), 50);
}

TEST_F(Preview, SoundPairVolumeBarAndGauges) {
  LoadFiles({test::fixture::kH264Mp4});
  SelectRow(0);
  EXPECT_EQ(form->bsSkinTrackBar2->Value(), 80);
  EXPECT_EQ(form->Gauge2->width(), 45);
  EXPECT_TRUE(form->SOUND_button->isVisible());

  QTest::mouseClick(form->SOUND_button, Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_FALSE(form->SOUND_button->isVisible());
  EXPECT_TRUE(form->Mute_button->isVisible());
  EXPECT_FALSE(form->bsSkinTrackBar2->isEnabled());
  EXPECT_TRUE(Player().Mute);
  form->bsSkinTrackBar2->SetValue(128);
  EXPECT_EQ(form->Gauge2->width(), 71);
  // Play hands the buttons' choice and the bar's volume to the player.
  Player().Mute = false;
  Player().AudioVolume = 5;
  StartPlaying();
  EXPECT_TRUE(Player().Mute);
  EXPECT_EQ(Player().AudioVolume, 128);

  QTest::mouseClick(form->Mute_button, Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_TRUE(form->SOUND_button->isVisible());
  EXPECT_FALSE(form->Mute_button->isVisible());
  EXPECT_TRUE(form->bsSkinTrackBar2->isEnabled());
  EXPECT_FALSE(Player().Mute);
  // A click on the volume track jumps there.
  QTest::mouseClick(form->bsSkinTrackBar2, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_EQ(form->bsSkinTrackBar2->Value(), 0);
  EXPECT_EQ(Player().AudioVolume, 0);
  // A click on the position track off the thumb does not.
  const int before = form->bsSkinTrackBar1->Value();
  QTest::mouseClick(form->bsSkinTrackBar1, Qt::LeftButton, {}, QPoint(270, 10));
  EXPECT_LE(form->bsSkinTrackBar1->Value(), before + 30);
  form->bsSkinTrackBar1->SetValue(279);
  EXPECT_EQ(form->Gauge1->width(), 266);
}

TEST_F(Preview, AnItemUnderHalfASecondOnlyFlashesThePauseButton) {
  LoadFiles({test::fixture::kH264Mp4});
  SelectRow(0);
  form->State.CurrentDuration = 499999;
  QTest::mouseClick(form->Play_Button, Qt::LeftButton, {}, QPoint(18, 18));
  EXPECT_TRUE(form->Pause_Button->isVisible());
  EXPECT_FALSE(form->Play_Button->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Play_Button->isVisible(); }, 1000));
  EXPECT_FALSE(form->Pause_Button->isVisible());
  EXPECT_EQ(Player().State(), PlayState::Stop);
}

TEST_F(Preview, ATrackChangeReopensTheRunningPreviewWhereItWas) {
  LoadFiles({test::fixture::kH264Mp4});
  SelectRow(0);
  StartPlaying();
  Player().PausePlay();
  Player().SeekPlay(0, true, 1000000);
  ASSERT_EQ(ReopenPreview(form->State, *form->State.ItemList[0], false, form->PreviewPlayer),
            PreviewReopen::Reopened);
  EXPECT_GE(Player().PlayPosition(), 1000000);
  EXPECT_LT(Player().PlayPosition(), 1200000);
}

// DVD titles: chapters are tried in turn; the stand-in opens only the
// chapters listed, as the fixture file.
TEST_F(Preview, ADvdTitlePlaysFromTheFirstChapterThatOpensOrSaysItCannot) {
  std::vector<std::string> tried;
  std::vector<int> opening;
  media::SetDvdInputOpener([&](const std::string& url, const media::OpenOptions& o, std::string* error) {
    tried.push_back(url);
    for (int c : opening)
      if (url.find("FromChapter=" + std::to_string(c) + ",") != std::string::npos)
        return media::OpenInput(test::MediaFixture(test::fixture::kH264Mp4), o, error);
    *error = "no such chapter";
    return std::unique_ptr<media::InputSource>();
  });
  LoadFiles({test::fixture::kH264Mp4});
  form->State.DvdMode = true;
  form->State.DvdSourcePath = "/media/dvd";
  TDVDItem& item = *form->State.ItemList[0];
  item.TitleInfo.ChapterCount = 4;
  item.OpenParams.Title = 2;
  item.OpenParams.FromChapter = 1;
  item.OpenParams.ToChapter = 4;

  opening = {3, 4};
  StartPlaying();
  EXPECT_EQ(tried.size(), 3u);
  EXPECT_EQ(form->State.PreviewUrl, DvdOpenUrl("/media/dvd", item.OpenParams, 3));
  EXPECT_TRUE(desktop.messages.empty());
  EXPECT_TRUE(form->Play_Button->isEnabled() || form->Pause_Button->isVisible()) << "the busy state was left";

  tried.clear();
  opening = {};
  form->Stop_ButtonClick();
  QTest::mouseClick(form->Play_Button, Qt::LeftButton, {}, QPoint(18, 18));
  EXPECT_EQ(tried.size(), 4u);
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.messages[0], "Open DVD Error! Code=003");
  EXPECT_TRUE(form->Play_Button->isEnabled());
  EXPECT_TRUE(form->ADD_video->isEnabled());
  EXPECT_EQ(Player().State(), PlayState::Stop);
}

}  // namespace
}  // namespace tess
