// The splash: fade in by 15 every tick, hold, fade out by 10; clicks cut the
// fade-in and the hold short, never the fade-out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "app/splash.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

std::vector<int> RunFade(SplashFade& f) {
  std::vector<int> shown;
  while (f.Timer1 && !f.Closed) {
    f.Timer1Tick();
    shown.push_back(f.Blend);
  }
  return shown;
}

TEST(Splash, FadesInHoldsAndFadesOutThenCloses) {
  SplashFade f;
  f.Start();
  std::vector<int> in = RunFade(f);
  // 0, 15 .. 255 in 18 ticks, then one tick that starts the hold.
  ASSERT_EQ(in.size(), 19u);
  EXPECT_EQ(in.front(), 0);
  EXPECT_EQ(in[17], 255);
  EXPECT_FALSE(f.Timer1);
  EXPECT_TRUE(f.Timer2);
  f.Timer2Tick();
  std::vector<int> out = RunFade(f);
  ASSERT_EQ(out.size(), 26u);
  EXPECT_EQ(out.front(), 255);
  EXPECT_EQ(out.back(), 5);
  EXPECT_TRUE(f.Closed);
}

TEST(Splash, ClicksShortenFadeInAndHoldOnly) {
  SplashFade f;
  f.Start();
  f.Timer1Tick();
  f.Click();  // press during the fade-in: full picture, hold
  EXPECT_EQ(f.Blend, 255);
  EXPECT_TRUE(f.Timer2);
  f.Click();  // release: the fade-out starts
  EXPECT_TRUE(f.FadingOut());
  EXPECT_TRUE(f.Timer1);
  f.Timer1Tick();
  const int alpha = f.Alpha();
  f.Click();  // fading out: nothing changes
  EXPECT_EQ(f.Alpha(), alpha);
  EXPECT_TRUE(f.Timer1);
  EXPECT_FALSE(f.Timer2);
  RunFade(f);
  EXPECT_TRUE(f.Closed);
}

TEST(Splash, WindowRunsItsFadeOnRealTimersAndCloses) {
  TLOGO_FLASH splash;
  EXPECT_EQ(splash.size(), QSize(420, 160));
  EXPECT_EQ(splash.Timer1.interval(), 30);
  EXPECT_EQ(splash.Timer2.interval(), 2000);
  splash.show();
  EXPECT_TRUE(splash.Timer1.isActive());
  // Two clicks skip the fade-in and the hold; the fade-out takes ~0.8 s.
  splash.Fade.Click();
  splash.Fade.Click();
  splash.Timer2.stop();
  splash.Timer1.start();
  QElapsedTimer t;
  t.start();
  while (splash.isVisible() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(splash.isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tess
