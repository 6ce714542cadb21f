// The picture button: frames of its strip, the fade between normal and
// hover, and the blend arithmetic.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "widgets/vorn_button.h"
#include "widgets/vorn_fade.h"
#include "widgets/vorn_image.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

// Steps a VornFade by hand, without a running timer, and checks the levels it blends and the frame
// it settles on, then looks for the same states in the pixels of a TVornButton and counts the
// enter and leave signals of a TVornImage. BlendLevels() notes the level after each Tick() while
// the fade runs, up to a cap in case it does not end. Strip() gives the four button states one
// colour each, so a single pixel tells which frame is drawn.
std::vector<int> BlendLevels(VornFade& f, int maxTicks = 100) {
  std::vector<int> levels;
  for (int i = 0; i < maxTicks && f.TimerRunning(); ++i) {
    f.Tick();
    if (f.BlendedLevel() >= 0) levels.push_back(f.BlendedLevel());
  }
  return levels;
}

// Both ends are included if the steps hit them. The sign of step picks the comparison, and step
// must not be 0, since x would then stand still.
std::vector<int> Range(int from, int to, int step) {
  std::vector<int> v;
  for (int x = from; step > 0 ? x <= to : x >= to; x += step) v.push_back(x);
  return v;
}

TEST(VornFade, FullFadeInBlendsUpToTwoFiftyAndEndsOnTheHoverFrame) {
  VornFade f;
  f.Ani = true;
  f.MouseEnter(true);
  int ticks = 0;
  std::vector<int> levels;
  while (f.TimerRunning()) {
    f.Tick();
    ++ticks;
    if (f.BlendedLevel() >= 0) levels.push_back(f.BlendedLevel());
  }
  EXPECT_EQ(levels, Range(0, 250, 10));
  // The 26 levels 0, 10 .. 250 take one tick each, and the last tick also ends the fade, so 255 is
  // reached without being blended.
  EXPECT_EQ(ticks, 26);
  EXPECT_EQ(f.View(), (VornView{false, kFrameHover, 0}));
  EXPECT_EQ(f.Level(), 255);
}

TEST(VornFade, LeavingMidwayFadesBackFromTheLevelReached) {
  VornFade f;
  f.Ani = true;
  f.MouseEnter(true);
  for (int i = 0; i < 3; ++i) f.Tick();
  // The ticks blended 0, 10 and 20; Level() is the next one to blend, so leaving now starts at 30.
  EXPECT_EQ(f.Level(), 30);
  f.MouseLeave(true);
  EXPECT_EQ(BlendLevels(f), (std::vector<int>{30, 20, 10, 0}));
  EXPECT_EQ(f.View(), (VornView{false, kFrameNormal, 0}));
  EXPECT_FALSE(f.TimerRunning());
}

TEST(VornFade, PressAndReleaseEndFadesAndFadeOutStartsAtTheTop) {
  VornFade f;
  f.Ani = true;
  f.MouseEnter(true);
  f.Tick();
  f.Press();
  EXPECT_FALSE(f.TimerRunning());
  EXPECT_EQ(f.View().Frame, kFramePressed);
  f.Release();
  EXPECT_EQ(f.View().Frame, kFrameHover);
  EXPECT_EQ(f.Level(), 255);
  f.MouseLeave(true);
  // Release() put the level at 255, so the fade starts there and not at the 10 reached before the
  // press. The steps end at 5, as the next would be below 0.
  EXPECT_EQ(BlendLevels(f), Range(255, 5, -10));
  EXPECT_EQ(f.View().Frame, kFrameNormal);
}

TEST(VornFade, DisabledOrWithoutAniNeverFades) {
  VornFade disabled;
  disabled.Ani = true;
  disabled.EnabledChanged(false);
  disabled.MouseEnter(false);
  EXPECT_FALSE(disabled.TimerRunning());
  EXPECT_EQ(disabled.View().Frame, kFrameDisabled);
  disabled.MouseLeave(false);
  EXPECT_EQ(disabled.View().Frame, kFrameDisabled);

  VornFade plain;
  plain.MouseEnter(true);
  EXPECT_FALSE(plain.TimerRunning());
  EXPECT_EQ(plain.View().Frame, kFrameHover);
  plain.MouseLeave(true);
  EXPECT_EQ(plain.View().Frame, kFrameNormal);
}

TEST(VornFade, BlendMovesEachColourByteTowardTheSource) {
  struct Case {
    uint8_t dst, src;
    int level;
    uint8_t out;
  };
  // The results follow dst + (src - dst) * level / 256, rounded down: 0 to 255 at 128 gives 127.5
  // and so 127, and 255 to 0 at 255 gives 0.996 and so 0.
  const Case cases[] = {{0, 255, 128, 127}, {200, 100, 128, 150}, {10, 250, 0, 10},
                        {0, 255, 255, 254}, {255, 0, 255, 0},     {77, 77, 200, 77}};
  for (const auto& c : cases) {
    uint8_t dst[4] = {c.dst, c.dst, c.dst, 0x42};
    const uint8_t src[4] = {c.src, c.src, c.src, 0};
    BlendFrameBytes(src, dst, 1, 1, 4, 4, 4, c.level);
    // The casts make the bytes print as numbers; a uint8_t would be streamed as a character.
    EXPECT_EQ(dst[0], c.out) << int(c.dst) << "->" << int(c.src) << " @" << c.level;
    EXPECT_EQ(dst[2], c.out);
    EXPECT_EQ(dst[3], 0x42);  // alpha untouched
  }
}

// A strip of four solid frames: red, green, blue, grey.
QImage Strip(int w, int h) {
  QImage img(w * 4, h, QImage::Format_RGB32);
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::gray};
  QPainter p(&img);
  for (int k = 0; k < 4; ++k) p.fillRect(k * w, 0, w, h, colours[k]);
  return img;
}

TEST(VornButton, PictureSetsSizeAndFramesAndTheWidgetShowsThem) {
  TVornButton fresh;
  EXPECT_EQ(fresh.size(), QSize(105, 105));
  EXPECT_FALSE(fresh.Ani());

  TVornButton b;
  b.SetPicture(Strip(104, 104));
  EXPECT_EQ(b.size(), QSize(104, 104));
  EXPECT_TRUE(b.Ani());
  EXPECT_EQ(b.FrameRect(1), QRect(104, 0, 104, 104));
  EXPECT_EQ(b.FrameRect(3).x(), 312);
  b.show();
  EXPECT_EQ(b.Rendered().pixelColor(50, 50), QColor(Qt::red));
  b.setEnabled(false);
  EXPECT_EQ(b.Rendered().pixelColor(50, 50), QColor(Qt::gray));
  b.setEnabled(true);

  int clicks = 0;
  QObject::connect(&b, &TVornButton::clicked, [&] { ++clicks; });
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(b.Rendered().pixelColor(50, 50), QColor(Qt::blue));
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(b.Rendered().pixelColor(50, 50), QColor(Qt::green));
  QTest::mouseClick(&b, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks, 1);
}

TEST(VornButton, HoverFadeRunsOnItsTenMillisecondTimer) {
  TVornButton b;
  b.SetPicture(Strip(20, 10));
  b.show();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&b, &enter);
  EXPECT_TRUE(b.Fade().FadingIn());
  // Halfway the picture is a blend of red toward green.
  QTRY_VERIFY_WITH_TIMEOUT(b.Fade().Level() >= 120, 3000);
  // Level 120 gives about 119 green and 135 red; the bounds of 60 leave room for ticks that pass
  // between the wait and the drawing.
  const QColor mid = b.Rendered().pixelColor(5, 5);
  EXPECT_GT(mid.green(), 60);
  EXPECT_GT(mid.red(), 60);
  QTRY_VERIFY_WITH_TIMEOUT(!b.Fade().TimerRunning(), 3000);
  EXPECT_EQ(b.Rendered().pixelColor(5, 5), QColor(Qt::green));
}

TEST(VornImage, ReportsEnterAndLeave) {
  TVornImage img;
  // The pixels are left unset, as just the size is looked at.
  img.SetPicture(QImage(30, 20, QImage::Format_RGB32));
  EXPECT_EQ(img.size(), QSize(30, 20));
  int enters = 0, leaves = 0;
  QObject::connect(&img, &TVornImage::MouseEnter, [&] { ++enters; });
  QObject::connect(&img, &TVornImage::MouseLeave, [&] { ++leaves; });
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(&img, &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&img, &leave);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
}

}  // namespace
}  // namespace tess
