// The sprite engine: the unfold wave, the hover zoom, hit tests and the
// drawing onto its off-screen surface.
#include <gtest/gtest.h>

#include <QPainter>

#include "widgets/sprite_engine.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

QImage Solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

TPlayer* AddPlayer(TSpriteEngine& e, int x, int y, int id, QColor c = Qt::red, int w = 82, int h = 107) {
  return static_cast<TPlayer*>(
      e.Add(std::make_unique<TPlayer>(Solid(w, h, c), x, y, id, QString("P%1").arg(id))));
}

TEST(SpriteEngine, UnfoldWaveWaitsTwoStepsPerSpriteAndSnapsOnTheTwentyFirstGrowth) {
  QImage surface = Solid(840, 296, Qt::white);
  TSpriteEngine e(&surface);
  TPlayer* a = AddPlayer(e, 16, 40, 0);
  TPlayer* b = AddPlayer(e, 111, 40, 1);
  e.SetSurface(&surface);
  e.LayoutStart();
  EXPECT_EQ(a->DestRect, (TSpriteRect{57, 40, 57, 147}));
  EXPECT_EQ(b->Delay, -2);

  e.StepAll();  // growth 1 of a; b waits
  EXPECT_EQ(a->DestRect, (TSpriteRect{55, 40, 59, 147}));
  EXPECT_EQ(b->DestRect, (TSpriteRect{152, 40, 152, 147}));
  e.StepAll();
  EXPECT_EQ(b->Delay, 0);
  EXPECT_EQ(b->DestRect.Width(), 0);
  e.StepAll();  // b's first growth at step 2i + 1 = 3
  EXPECT_EQ(b->DestRect, (TSpriteRect{150, 40, 154, 147}));

  int steps = 3;
  while (a->Growing) {
    e.StepAll();
    ++steps;
  }
  EXPECT_EQ(steps, 21);
  EXPECT_EQ(a->DestRect, (TSpriteRect{16, 40, 98, 147}));
  // Resting and hovered: grown by five on every side within one step.
  a->Hover = true;
  e.StepAll();
  EXPECT_EQ(a->DestRect, (TSpriteRect{11, 35, 103, 152}));
}

TEST(SpriteEngine, HitTestIsStrictOnTheRestingRectangle) {
  QImage surface = Solid(200, 200, Qt::white);
  TSpriteEngine e(&surface);
  TPlayer* a = AddPlayer(e, 10, 10, 7, Qt::red, 50, 50);
  TPlayer* b = AddPlayer(e, 30, 30, 9, Qt::blue, 50, 50);  // overlaps a
  struct Case { int x, y; int id; };
  const Case cases[] = {{10, 20, -1}, {60, 20, -1}, {11, 11, 7}, {59, 59, 7}, {70, 70, 9}, {100, 100, -1}};
  for (const auto& c : cases) EXPECT_EQ(e.HitTest(c.x, c.y, true), c.id) << c.x << "," << c.y;

  // With an ID wanted the walk stops at the first hit: b keeps its flag.
  b->Hover = false;
  EXPECT_EQ(e.HitTest(40, 40, true), 7);
  EXPECT_FALSE(b->Hover);
  // Without, every flag is brought up to date and the answer is -1.
  EXPECT_EQ(e.HitTest(40, 40, false), -1);
  EXPECT_TRUE(a->Hover);
  EXPECT_TRUE(b->Hover);
  // A sprite still unfolding is hit over its resting area all the same.
  e.LayoutStart();
  EXPECT_EQ(e.HitTest(12, 12, true), 7);
}

TEST(SpriteEngine, DrawsSqueezedWhileUnfoldingAndZoomedWithCaptionWhenHovered) {
  QImage surface = Solid(300, 300, Qt::white);
  TSpriteEngine e(&surface);
  TPlayer* a = AddPlayer(e, 100, 20, 1, Qt::red, 40, 40);
  e.LayoutStart();
  {
    QPainter p(&surface);
    e.DrawAll(p);  // zero width: nothing
  }
  EXPECT_EQ(surface.pixelColor(120, 40), QColor(Qt::white));
  for (int i = 0; i < 4; ++i) e.StepAll();
  e.DrawAll();
  EXPECT_EQ(a->DestRect, (TSpriteRect{112, 20, 128, 60}));
  EXPECT_EQ(surface.pixelColor(113, 40), QColor(Qt::red));
  EXPECT_EQ(surface.pixelColor(110, 40), QColor(Qt::white));

  while (a->Growing) e.StepAll();
  e.HitTest(120, 40, false);
  e.StepAll();
  surface.fill(Qt::white);
  {
    QPainter p(&surface);
    p.setPen(Qt::black);
    e.DrawAll(p);
  }
  EXPECT_EQ(surface.pixelColor(96, 16), QColor(Qt::red));  // zoom reaches 5 px out
  // The caption is written below the icons at (5, 280).
  bool ink = false;
  for (int y = 280; y < 296 && !ink; ++y)
    for (int x = 5; x < 40 && !ink; ++x) ink = surface.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_TRUE(ink);
}

TEST(SpriteEngine, DeadSpritesGoOnTheNextStepAndSurfacesFollow) {
  QImage s1 = Solid(10, 10, Qt::white), s2 = Solid(10, 10, Qt::white);
  TSpriteEngine e(&s1);
  EXPECT_NO_THROW(e.LayoutStart());
  EXPECT_NO_THROW(e.DrawAll());
  TPlayer* a = AddPlayer(e, 0, 0, 1);
  TPlayer* b = AddPlayer(e, 0, 0, 2);
  e.SetSurface(&s2);
  EXPECT_EQ(a->Surface, &s2);
  TPlayer* c = AddPlayer(e, 0, 0, 3);
  EXPECT_EQ(c->Surface, &s2);

  a->Kill();
  const TSpriteRect before = b->DestRect;
  e.StepAll();
  ASSERT_EQ(e.Count(), 2);
  EXPECT_EQ(e.Sprite(0)->ID, 2);
  EXPECT_NE(b->DestRect, before);  // the sprite after the dead one was stepped
  e.Clear();
  EXPECT_EQ(e.Count(), 0);
}

}  // namespace
}  // namespace tess
