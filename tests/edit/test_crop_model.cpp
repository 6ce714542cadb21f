// The crop arithmetic between the band (left-view pixels) and the crop (frame
// pixels): the fit, the crop from the band, drags held inside the picture,
// typed edges and what the item stores.
#include <gtest/gtest.h>

#include "core/item_model.h"
#include "edit/crop_model.h"

namespace tess {
namespace {

constexpr int kViewW = 362, kViewH = 227;

TEST(CropModel, FitsTheFrameCentred) {
  struct Case {
    int w, h;
    int offX, offY, right, bottom;
  } cases[] = {
      {724, 454, 0, 0, 362, 227},   // half size exactly
      {160, 227, 101, 0, 261, 227}, // narrow: bars left and right
      {640, 360, 0, 11, 362, 215},  // wide: 203.6 rounds to 204 rows
      {720, 480, 11, 0, 351, 227},  // 340.5 rounds to the even 340
      {4, 4, 67, 0, 294, 227},      // tiny frames are scaled up
  };
  for (const Case& c : cases) {
    CropModel m;
    m.SetGeometry(c.w, c.h, kViewW, kViewH);
    EXPECT_EQ(m.BitmapOffsetX(), c.offX) << c.w << "x" << c.h;
    EXPECT_EQ(m.BitmapOffsetY(), c.offY) << c.w << "x" << c.h;
    EXPECT_EQ(m.BitmapRight(), c.right) << c.w << "x" << c.h;
    EXPECT_EQ(m.BitmapBottom(), c.bottom) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(m.ScaleX(), double(c.w) / (c.right - c.offX));
  }
  CropModel none;
  none.SetGeometry(0, 480, kViewW, kViewH);
  EXPECT_FALSE(none.HasPicture());
  EXPECT_EQ(none.ScaleX(), 1);
  EXPECT_EQ(none.ScaleY(), 1);
  EXPECT_EQ(none.FromBand(), (CropEdges{}));
}

TEST(CropModel, CropFromTheBand) {
  struct Case {
    const char* name;
    int w, h;
    BandRect band;
    CropEdges want;
    bool cropped;
  } cases[] = {
      {"whole view, exact fit", 724, 454, {0, 0, 362, 227}, {0, 0, 724, 454}, false},
      {"inside", 724, 454, {10, 20, 110, 120}, {20, 40, 220, 240}, true},
      {"halves to even", 724, 454, {10.5, 11.5, 110, 120}, {20, 24, 220, 240}, true},
      {"whole view, bars beside", 160, 227, {0, 0, 362, 227}, {0, 0, 160, 227}, false},
      {"reaching past the picture is clipped", 160, 227, {50, -5, 300, 250}, {0, 0, 160, 227}, false},
      {"inside, bars beside", 160, 227, {111, 10, 161, 60}, {10, 10, 60, 60}, true},
      // A stored view beside the picture never gives a negative or empty crop.
      {"beside the picture", 160, 227, {0, 0, 50, 50}, {0, 0, 1, 50}, true},
      {"inverted", 724, 454, {200, 200, 100, 100}, {400, 400, 401, 401}, true},
  };
  for (const Case& c : cases) {
    CropModel m;
    m.SetGeometry(c.w, c.h, kViewW, kViewH);
    m.SetBand(c.band);
    const CropEdges e = m.FromBand();
    EXPECT_EQ(e, c.want) << c.name;
    EXPECT_EQ(m.Cropped(e), c.cropped) << c.name;
    EXPECT_GE(e.Left, 0) << c.name;
    EXPECT_GT(e.Width(), 0) << c.name;
    EXPECT_GT(e.Height(), 0) << c.name;
    EXPECT_LE(e.Right, c.w) << c.name;
    EXPECT_LE(e.Bottom, c.h) << c.name;
  }
}

TEST(CropModel, DragsStayInsideThePicture) {
  struct Case {
    const char* name;
    BandGrip grip;
    double dx, dy;
    BandRect want;
  } cases[] = {
      {"moved right, size kept", BandGrip::Move, 500, 0, {211, 10, 261, 60}},
      {"moved up", BandGrip::Move, 0, -500, {111, 0, 161, 50}},
      {"left edge far left", BandGrip::Left, -500, 0, {101, 10, 161, 60}},
      {"right edge over the left", BandGrip::Right, -500, 0, {111, 10, 119, 60}},
      {"bottom-right corner out", BandGrip::BottomRight, 500, 500, {111, 10, 261, 227}},
      {"top-left corner over the other", BandGrip::TopLeft, 500, 500, {153, 52, 161, 60}},
      {"nothing held", BandGrip::None, 40, 40, {111, 10, 161, 60}},
  };
  for (const Case& c : cases) {
    CropModel m;
    m.SetGeometry(160, 227, kViewW, kViewH);  // picture at x 101 .. 261
    const BandRect b = m.Dragged({111, 10, 161, 60}, c.grip, c.dx, c.dy);
    EXPECT_EQ(b, c.want) << c.name;
  }
  // A band pressed while it covered the whole view is first held to the picture.
  CropModel m;
  m.SetGeometry(160, 227, kViewW, kViewH);
  EXPECT_EQ(m.Dragged(m.WholeView(), BandGrip::Move, 10, 0), (BandRect{101, 0, 261, 227}));
}

TEST(CropModel, GripsOfTheBand) {
  CropModel m;
  m.SetGeometry(724, 454, kViewW, kViewH);
  m.SetBand({100, 50, 200, 150});
  struct Case {
    double x, y;
    BandGrip want;
  } cases[] = {{100, 50, BandGrip::TopLeft}, {200, 150, BandGrip::BottomRight}, {150, 50, BandGrip::Top},
               {100, 100, BandGrip::Left},   {150, 100, BandGrip::Move},         {20, 20, BandGrip::None},
               {202, 48, BandGrip::TopRight}, {150, 152, BandGrip::Bottom}};
  for (const Case& c : cases) EXPECT_EQ(m.GripAt(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(CropModel, TypedEdgesAreCorrected) {
  struct Case {
    const char* name;
    CropEdges fields;
    CropField which;
    CropEdges want;
  } cases[] = {
      {"left near right", {500, 0, 505, 454}, CropField::Left, {485, 0, 505, 454}},
      {"right below left", {100, 0, 0, 454}, CropField::Right, {100, 0, 120, 454}},
      {"top near bottom", {0, 300, 724, 305}, CropField::Top, {0, 285, 724, 305}},
      {"bottom above top", {0, 300, 724, 200}, CropField::Bottom, {0, 300, 724, 320}},
      {"far enough apart", {100, 100, 300, 300}, CropField::Left, {100, 100, 300, 300}},
      {"corrected below 0 is held at 0", {0, 0, 5, 454}, CropField::Left, {0, 0, 5, 454}},
      {"corrected past the width is held", {715, 0, 720, 454}, CropField::Right, {715, 0, 724, 454}},
  };
  for (const Case& c : cases) {
    CropModel m;
    m.SetGeometry(724, 454, kViewW, kViewH);  // two frame pixels a view pixel
    const CropEdges e = m.Typed(c.fields, c.which);
    EXPECT_EQ(e, c.want) << c.name;
    EXPECT_EQ(m.Band(), m.BandFor(e)) << c.name;
    // The band gives the typed crop back, to a frame pixel per view pixel
    // (its edges are rounded to whole view pixels first).
    const CropEdges back = m.FromBand();
    EXPECT_NEAR(back.Left, e.Left, 2) << c.name;
    EXPECT_NEAR(back.Right, e.Right, 2) << c.name;
    EXPECT_NEAR(back.Top, e.Top, 2) << c.name;
    EXPECT_NEAR(back.Bottom, e.Bottom, 2) << c.name;
  }
}

TEST(CropModel, StoresIntoTheItemAndRestoresTheBand) {
  CropModel m;
  m.SetGeometry(724, 454, kViewW, kViewH);
  TDVDItem item;
  m.SetBandFromItem(item);  // no crop stored: the whole view
  EXPECT_EQ(m.Band(), m.WholeView());
  m.Store(item, m.FromBand());
  EXPECT_FALSE(item.Cropped);
  EXPECT_EQ(item.CropEditRight, 724);
  EXPECT_EQ(item.CropEditBottom, 454);

  m.SetBand({10.4, 20, 110.6, 120});
  m.Store(item, m.FromBand());
  EXPECT_TRUE(item.Cropped);
  EXPECT_EQ((CropEdges{item.CropEditLeft, item.CropEditTop, item.CropEditRight, item.CropEditBottom}),
            (CropEdges{20, 40, 222, 240}));
  EXPECT_EQ((CropEdges{item.CropLeft, item.CropTop, item.CropRight, item.CropBottom}),
            (CropEdges{20, 40, 222, 240}));
  EXPECT_EQ((CropEdges{item.ViewLeft, item.ViewTop, item.ViewRight, item.ViewBottom}), (CropEdges{10, 20, 111, 120}));

  CropModel again;
  again.SetGeometry(724, 454, kViewW, kViewH);
  again.SetBandFromItem(item);
  EXPECT_EQ(again.Band(), (BandRect{10, 20, 111, 120}));

  // Without a picture nothing counts as cropped.
  CropModel none;
  none.Store(item, none.FromBand());
  EXPECT_FALSE(item.Cropped);
}

}  // namespace
}  // namespace tess
