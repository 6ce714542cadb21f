// The preview of the main window, offscreen: a file loaded through the add
// video button, played with its buttons, watched through the panel's own
// pixels, sought by dragging the position bar; DVD titles through a stand-in
// for the DVD input.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>

#include "app/main_window.h"
#include "widgets/skin_track_bar.h"
#include "widgets/vorn_button.h"
#include "media/decoder.h"
#include "media/input_source.h"
#include "tests/app/qt_app.h"
#include "tests/media/fixture_paths.h"

namespace tess {
namespace {

using media::PlayState;
using namespace std::chrono_literals;

// Pixels of the panel brighter than its black.
int LitPixels(QWidget* display) {
  // One pixel in sixteen is sampled, every fourth in each direction, so the count is a measure of
  // light and not an area: a 320 by 240 panel would give 80 x 60 = 4800 samples. Callers compare
  // it with 50 for a picture and with 0 for a black panel.
  const QImage img = display->grab().toImage();
  int lit = 0;
  for (int y = 0; y < img.height(); y += 4)
    for (int x = 0; x < img.width(); x += 4)
      if (qGray(img.pixel(x, y)) > 40) ++lit;
  return lit;
}

// The enabled state of each control of the window, as the busy state keeps
// them.
std::map<QWidget*, bool> EnabledStates(QWidget* window) {
  std::map<QWidget*, bool> states;
  for (QObject* o : window->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) states[w] = w->isEnabled();
  return states;
}

// The box of the panel's lit pixels, and whether everything outside it is
// black and everything inside lit.
struct PictureInPanel {
  QRect box;
  bool clean = true;
};
PictureInPanel MeasurePicture(QWidget* display) {
  const QImage img = display->grab().toImage();
  PictureInPanel m;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) > 40) m.box |= QRect(x, y, 1, 1);
  // The edges may blend a pixel into the black; inside and outside them
  // the picture is uniform grey and the bars black.
  const QRect inner = m.box.adjusted(1, 1, -1, -1), outer = m.box.adjusted(-1, -1, 1, 1);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int g = qGray(img.pixel(x, y));
      if ((inner.contains(x, y) && g < 150) || (!outer.contains(x, y) && g > 8)) m.clean = false;
    }
  return m;
}

// Mean absolute difference of the colours of two pictures of one size
// (either depth); 255 when the sizes differ.
double MeanDifference(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty()) return 255;
  int64_t sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(int(a.Row(y)[x * a.BytesPerPixel() + c]) - int(b.Row(y)[x * b.BytesPerPixel() + c]));
  return double(sum) / (int64_t(a.Width()) * a.Height() * 3);
}

// The event is delivered synchronously, so the widget's handler has run when this returns. As Qt
// expects, a move names no changed button, and `held` is the state after the event: the left
// button for a press, nothing for a release.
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
    // A fatal failure here makes gtest skip the test body, so no test works on a form that was not
    // created.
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
  // The opener is global and the DVD test installs one that refers to its local vectors. Those are
  // gone by now while the form still lives, so the opener is dropped before the fixture's members
  // are destroyed.
  void TearDown() override { media::SetDvdInputOpener(nullptr); }

  void LoadFiles(const std::vector<const char*>& names) {
    std::vector<std::string> paths;
    for (const char* n : names) paths.push_back(test::MediaFixture(n));
    LoadPaths(paths);
  }
  void LoadPaths(const std::vector<std::string>& paths) {
    QStringList files;
    for (const std::string& p : paths) files << QString::fromStdString(p);
    form->ListHooks.ChooseVideoFiles = [files](QWidget*) { return files; };
    form->ADD_videoClick();
    ASSERT_EQ(form->State.ItemList.size(), paths.size());
  }
  // The busy state of an open gave every control back the state it had
  // before the open (saved in `before`); only the player's own controls
  // follow the player.
  void ExpectBusyStateLeft(const std::map<QWidget*, bool>& before) {
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    for (const auto& [w, enabled] : EnabledStates(form.get()))
      if (w != form->Stop_Button && w != form->snap_button && w != form->bsSkinTrackBar1)
        EXPECT_EQ(enabled, before.at(w)) << w->metaObject()->className() << " at " << w->geometry().x() << ","
                                         << w->geometry().y();
  }
  // A clip made for this test with the ffmpeg tool from lavfi sources.
  std::string MakeClip(const std::string& name, const std::string& args) {
    const std::string path = clips.filePath(QString::fromStdString(name)).toStdString();
    int status = -1;
    test::RunCapture("ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " " + test::ShellQuote(path), &status);
    EXPECT_EQ(status, 0) << "making " << name;
    return path;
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
  QTemporaryDir clips;
  // Declared last so that it is destroyed first, while the desktop and settings it was handed
  // still exist.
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

  const auto before = EnabledStates(form.get());
  StartPlaying();
  EXPECT_FALSE(form->Play_Button->isVisible());
  EXPECT_TRUE(form->Stop_Button->isEnabled());
  EXPECT_TRUE(form->snap_button->isEnabled());
  EXPECT_TRUE(form->bsSkinTrackBar1->isEnabled());
  EXPECT_FALSE(form->State.PlayerStopped);
  EXPECT_EQ(form->State.PreviewUrl, test::MediaFixture(test::fixture::kH264Mp4));
  // The hidden Play button too stays enabled, for the pause to come.
  ExpectBusyStateLeft(before);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->bsSkinTrackBar1->Value() > 40; }, 3000));
  EXPECT_EQ(form->Gauge1->width(), qRound(form->bsSkinTrackBar1->Value() * 0.9535));
  // The time text follows the position.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Label8->text() == "00:00:01"; }, 3000)) << form->Label8->text().toStdString();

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
  // Positions are in microseconds. The item has already run while StartPlaying waited for a
  // picture, so the bound is 0.6 s and not zero.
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
  // While dragged, the key picture before the place (one every 0.48 s).
  const int64_t target = form->State.CurrentDuration * bar->Value() / 279;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Player().PlayPosition() <= target && Player().PlayPosition() > target - 480000; }, 2000))
      << Player().PlayPosition() << " for " << target;
  SendMouse(bar, QEvent::MouseButtonRelease, 0, {});
  EXPECT_FALSE(form->State.Dragging);
  EXPECT_FALSE(form->WasPlaying);
  EXPECT_TRUE(form->seek_timer->isActive());
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Pause_Button->isVisible(); }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Player().PlayPosition() >= target; }, 2000)) << "played on from the place";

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
  EXPECT_TRUE(QTest::qWaitFor([&] { return Player().PlayPosition() < 45000; }, 2000));
  QTest::qWait(200);
  EXPECT_EQ(Player().State(), PlayState::Pause);
  EXPECT_LT(Player().PlayPosition(), 45000);
  EXPECT_TRUE(form->Play_Button->isVisible());
}

// A 9 s clip with key pictures 4 s apart (at 0, 4 and 8 s): an exact
// picture can be 99 pictures of decoding away. The player's thread is held
// on the picture of the first drag step, as a slow decode would hold it.
TEST_F(Preview, DraggingALongGopFileNeverWaitsOnADecodeAndTheReleaseLandsExactly) {
  const std::string clip =
      MakeClip("long_gop.mp4",
               "-f lavfi -i testsrc2=size=640x360:rate=25:duration=9 -c:v libx264 -preset ultrafast "
               "-x264-params keyint=100:min-keyint=100:scenecut=0 -pix_fmt yuv420p");
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool closed = false, holding = false, recording = false;
    std::vector<int64_t> shown;
  };
  auto gate = std::make_shared<Gate>();
  Player().VideoHook = [gate](Bitmap&, int64_t pts) {
    std::unique_lock lk(gate->m);
    if (gate->recording) gate->shown.push_back(pts);
    if (!gate->closed) return;
    gate->holding = true;
    gate->cv.wait_for(lk, std::chrono::seconds(10), [&] { return !gate->closed; });
    gate->holding = false;
  };
  auto setClosed = [gate](bool closed) {
    std::lock_guard lk(gate->m);
    gate->closed = closed;
    gate->recording = true;
    gate->cv.notify_all();
  };
  auto holding = [gate] {
    std::lock_guard lk(gate->m);
    return gate->holding;
  };
  LoadPaths({clip});
  SelectRow(0);
  StartPlaying();
  QTest::mouseClick(form->Pause_Button, Qt::LeftButton, {}, QPoint(18, 18));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Play_Button->isVisible(); }, 2000));

  TSkinTrackBar* bar = form->bsSkinTrackBar1;
  auto thumb = [bar](int value) { return bar->ThumbLeft(value) + bar->ThumbWidth / 2; };
  setClosed(true);
  SendMouse(bar, QEvent::MouseButtonPress, thumb(bar->Value()), Qt::LeftButton);
  // Three steps: about 6.7 s, 2.3 s and 6.5 s.
  for (int value : {209, 70, 200}) {
    const auto start = std::chrono::steady_clock::now();
    SendMouse(bar, QEvent::MouseMove, thumb(value), Qt::LeftButton);
    // Waiting would take the player's whole wait (two seconds) here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
        << "the drag step to " << value << " waited on the decode";
    if (value == 209) ASSERT_TRUE(QTest::qWaitFor(holding, 5000)) << "the first step's picture is decoding";
  }
  ASSERT_EQ(bar->Value(), 200);
  setClosed(false);
  // The last step shows its key picture; the one in between (0 s) never
  // showed.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        std::lock_guard lk(gate->m);
        return gate->shown.size() >= 2;
      },
      3000));
  QTest::qWait(150);
  {
    std::lock_guard lk(gate->m);
    EXPECT_EQ(gate->shown, (std::vector<int64_t>{4000000, 4000000}));
    gate->recording = false;
  }
  EXPECT_EQ(Player().PlayPosition(), 4000000);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Label8->text() == "00:00:04"; }, 3000));

  // The release shows the picture at the place itself.
  const int64_t target = form->State.CurrentDuration * 200 / 279;
  media::TFFDecoder exact;
  exact.BitmapBits = 32;
  ASSERT_TRUE(exact.OpenFile(clip));
  ASSERT_TRUE(exact.SeekTo(4, target));
  ASSERT_TRUE(exact.DecodeNextFrame(-1));
  Bitmap want;
  ASSERT_TRUE(exact.FrameToBitmap(want));
  ASSERT_GT(exact.FrameTime(), 4000000);
  SendMouse(bar, QEvent::MouseButtonRelease, thumb(200), {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Player().PlayPosition() == exact.FrameTime(); }, 3000))
      << Player().PlayPosition() << " for " << exact.FrameTime();
  EXPECT_LT(MeanDifference(Player().CurrentFrameBitmap(), want), 1.0);
  EXPECT_EQ(Player().State(), PlayState::Pause);
  form->Stop_ButtonClick();
  Player().StopPlay(true);
}

// Pictures are seen at their display aspect, the panel's black around them:
// a file by its pixels' shape, a DVD title by its IFO's 4:3 or 16:9 (the
// stand-in title's pictures have square pixels, as a file would).
TEST_F(Preview, ThePictureKeepsItsDisplayAspectCentredOnBlack) {
  struct Case {
    const char* what;
    const char* size;
    const char* sar;
    int dvdAspect;  // -1: a file
    QRect box;      // in the 290 x 166 panel
  } cases[] = {
      {"square pixels, 4:3", "640x480", "1", -1, QRect(34, 0, 221, 166)},
      {"pixels twice as wide, 8:3", "480x360", "2", -1, QRect(0, 28, 290, 109)},
      {"PAL 4:3 of 16:15 pixels", "720x576", "16/15", -1, QRect(34, 0, 221, 166)},
      {"DVD title 4:3", "720x480", "1", 0, QRect(34, 0, 221, 166)},
      {"DVD title 16:9", "720x480", "1", 1, QRect(0, 1, 290, 163)},
  };
  std::string dvdClip;
  media::SetDvdInputOpener([&](const std::string&, const media::OpenOptions& o, std::string* error) {
    return media::OpenInput(dvdClip, o, error);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string clip = MakeClip(std::string(c.size) + "_" + c.sar[0] + ".mp4",
                                      std::string("-f lavfi -i color=c=0xc0c0c0:size=") + c.size +
                                          ":rate=25:duration=2 -vf setsar=" + c.sar +
                                          " -c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    form->Clear1Click();
    form->State.DvdMode = false;
    LoadPaths({clip});
    if (c.dvdAspect >= 0) {
      dvdClip = clip;
      form->State.DvdMode = true;
      TDVDItem& item = *form->State.ItemList[0];
      item.TitleInfo.AspectCode = c.dvdAspect;
      item.TitleInfo.ChapterCount = 1;
      item.TitleInfo.Duration = 2;
      item.OpenParams.Title = 1;
    }
    SelectRow(0);
    StartPlaying();
    const PictureInPanel shown = MeasurePicture(form->Display);
    EXPECT_TRUE(shown.clean) << "a uniform picture on black bars";
    for (auto [got, want] : {std::pair{shown.box.left(), c.box.left()}, std::pair{shown.box.top(), c.box.top()},
                             std::pair{shown.box.right(), c.box.right()},
                             std::pair{shown.box.bottom(), c.box.bottom()}})
      EXPECT_NEAR(got, want, 1) << "picture at (" << shown.box.x() << ", " << shown.box.y() << ") "
                                << shown.box.width() << " x " << shown.box.height();
    form->Stop_ButtonClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->State.PlayerStopped; }, 2000));
  }
  form->State.DvdMode = false;
}

TEST_F(Preview, TheEndRestsPausedAtTheStartWithPlayShown) {
  LoadFiles({test::fixture::kH264Mp4});
  SelectRow(0);
  StartPlaying();
  // Leaves only about 0.2 s of the item to play.
  Player().SeekPlay(0, true, 1800000);
  // Both conditions are needed: a pause at the last picture would satisfy the first, and a
  // position near zero alone would not show that play had ended.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Player().State() == PlayState::Pause && Player().PlayPosition() < 45000; }, 4000));
  QApplication::processEvents();
  EXPECT_TRUE(form->Play_Button->isVisible());
  EXPECT_FALSE(form->Pause_Button->isVisible());
  // This sets the end of an item apart from the Stop button, which sets PlayerStopped and blacks
  // the panel.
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
  // A disabled bar still takes a value from code, and its gauge follows.
  form->bsSkinTrackBar2->SetValue(128);
  EXPECT_EQ(form->Gauge2->width(), 71);
  // Play hands the buttons' choice and the bar's volume to the player.
  Player().Mute = false;
  // Both values are made to differ from what the buttons and the bar show, so the checks after
  // StartPlaying pass only if Play writes them again.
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
  // The click lies close to the right end, where a jump would go far beyond this bound. The 30
  // steps leave room for ordinary play between the two readings.
  EXPECT_LE(form->bsSkinTrackBar1->Value(), before + 30);
  form->bsSkinTrackBar1->SetValue(279);
  // 279 x 0.9535 = 266.03, so the full bar gives 266.
  EXPECT_EQ(form->Gauge1->width(), 266);
}

TEST_F(Preview, AnItemUnderHalfASecondOnlyFlashesThePauseButton) {
  LoadFiles({test::fixture::kH264Mp4});
  SelectRow(0);
  // One microsecond below half a second, the longest duration that is still refused. The file
  // itself is longer; only the stored duration is changed.
  form->State.CurrentDuration = 499999;
  // StartPlaying is not used because no picture will appear. The Pause button is checked straight
  // after the click, and Play comes back later from the event loop.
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
  Player().SeekPlay(4, true, 1000000);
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

  // Whether a chapter opens or none does, the busy state is left.
  opening = {3, 4};
  auto before = EnabledStates(form.get());
  StartPlaying();
  EXPECT_EQ(tried.size(), 3u);
  EXPECT_EQ(form->State.PreviewUrl, DvdOpenUrl("/media/dvd", item.OpenParams, 3));
  EXPECT_TRUE(desktop.messages.empty());
  ExpectBusyStateLeft(before);

  tried.clear();
  opening = {};
  form->Stop_ButtonClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->State.PlayerStopped; }, 2000));
  before = EnabledStates(form.get());
  QTest::mouseClick(form->Play_Button, Qt::LeftButton, {}, QPoint(18, 18));
  EXPECT_EQ(tried.size(), 4u);
  ASSERT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(desktop.messages[0], "Open DVD Error! Code=003");
  ExpectBusyStateLeft(before);
  EXPECT_TRUE(form->Play_Button->isEnabled());
  EXPECT_FALSE(form->Stop_Button->isEnabled());
  EXPECT_EQ(Player().State(), PlayState::Stop);
}

}  // namespace
}  // namespace tess
