// The trim timeline's arithmetic: layout, drags, the end time a handle stands
// for, typed times and the start and end buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/timeline_model.h"

namespace tess {
namespace {

// Checks the trim model through tables and sweeps: Load sets duration, start and end, then drags,
// typed texts or buttons change the trim, and Places, TrimStart and TrimEnd show the outcome.
// Times are whole microseconds. Several tests use an item of 703 s, for which one timeline pixel
// is one second and handle places can be worked out by hand. The rules held throughout are that
// the start stays below the end and that a refused change leaves the trim as it was.
constexpr int64_t kSec = 1000000;

TEST(TimelineModel, LayoutTable) {
  struct Case {
    const char* name;
    int64_t start, end, duration;
    // The four numbers are StartLeft, EndLeft, ClipLeft and ClipWidth. A start handle sits 11 past
    // its pixel and an end handle 22 past, so 100 s to 200 s at one second a pixel gives 111 and
    // 222; the clip then begins at 111 + 10 = 121 and is 222 - 111 - 8 = 103 wide.
    TimelineLayout want;
  } cases[] = {
      {"no duration: design places", 0, 0, 0, {11, 722, 21, 703}},
      {"unknown duration", 5 * kSec, 9 * kSec, -1, {11, 722, 21, 703}},
      {"whole item", 0, 703 * kSec, 703 * kSec, {11, 725, 21, 706}},
      {"one second a pixel", 100 * kSec, 200 * kSec, 703 * kSec, {111, 222, 121, 103}},
      // Two microseconds a pixel: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
      {"half to even 0.5", 1, 1406, 1406, {11, 725, 21, 706}},
      {"half to even 1.5", 3, 1406, 1406, {13, 725, 23, 704}},
      {"half to even 2.5", 5, 1406, 1406, {13, 725, 23, 704}},
      {"half to even 3.5 end", 0, 7, 1406, {11, 26, 21, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(TimelineModel::Layout(c.start, c.end, c.duration), c.want) << c.name;
}

TEST(TimelineModel, DragsTable) {
  struct Case {
    const char* name;
    bool startHandle;
    std::vector<int> travel;  // cursor moves after the press, relative
    int wantLeft;
    int64_t wantTime;
  };
  // 703 s: one second a timeline pixel; trim 100 s .. 600 s (lefts 111, 622).
  const Case cases[] = {
      {"start to the far left", true, {-100, -1}, 11, 0},
      {"start jumping past the left does not move", true, {-1000}, 111, 100 * kSec},
      {"start one step left", true, {-10}, 101, 90 * kSec},
      {"start past the end handle", true, {+800}, 611, 600 * kSec - 1},
      {"start back from the end handle", true, {+800, -50}, 561, 550 * kSec},
      {"end onto the start handle", false, {-800}, 122, 100 * kSec + 1},
      {"end far right does not move", false, {+1000}, 622, 600 * kSec},
      {"end stops below 723", false, {+50, +50, +50}, 722, 700 * kSec},
      {"end step by step to 722", false, {+100, +1}, 722, 700 * kSec},
  };
  // Each move counts from the cursor's previous position and the handle's limited place, not from
  // the press. With {+800, -50} the start handle is held at 622 - 11 = 611 and then goes to 561,
  // although the cursor is still 750 right of where it was pressed.
  for (const Case& c : cases) {
    TimelineModel m;
    m.Load(703 * kSec, 100 * kSec, 600 * kSec);
    int x = 500;
    m.Press(x);
    for (int d : c.travel) {
      x += d;
      if (c.startHandle) m.MoveStart(x);
      else m.MoveEnd(x);
    }
    const TimelineLayout& p = m.Places();
    EXPECT_EQ(c.startHandle ? p.StartLeft : p.EndLeft, c.wantLeft) << c.name;
    // Handles at their closest stand for the same pixel, so the time has to be pushed off the
    // other one: a start at 611 means 600 s, which is the end itself, and becomes one microsecond
    // less.
    EXPECT_EQ(c.startHandle ? m.TrimStart() : m.TrimEnd(), c.wantTime) << c.name;
    EXPECT_LT(m.TrimStart(), m.TrimEnd()) << c.name;
    EXPECT_EQ(p.ClipLeft, p.StartLeft + 10) << c.name;
    EXPECT_EQ(p.ClipWidth, p.EndLeft - p.StartLeft - 8) << c.name;
  }
}

// Every end handle place a drag can reach, over durations of odd sizes: the
// cut stays inside the item and above the start, and the handle drawn for the
// time is where it was dragged.
TEST(TimelineModel, EndTimeOverAllReachableLefts) {
  const int64_t durations[] = {1 * kSec, 1500001, 7 * kSec + 3, 60 * kSec, 703 * kSec + 1, 7200 * kSec, 12345678901};
  for (int64_t d : durations) {
    // The last start lies about 20 pixels before the item's end, which leaves only a short run of
    // end places to its right.
    for (int64_t start : {int64_t{0}, d / 3, d - d / 703 * 20}) {
      const int startLeft = TimelineModel::Pixel(start, d) + TimelineModel::kStartOffset;
      // Eleven pixels apart is the closest the handles get, because the two offsets differ by 11;
      // both then stand for the same pixel.
      for (int left = startLeft + 11; left < TimelineModel::kEndDragLimit; ++left) {
        const int64_t end = TimelineModel::EndTimeAt(left, start, d);
        ASSERT_GT(end, start) << d << " " << left;
        ASSERT_LE(end, d) << d << " " << left;
        // A time of start + 1 may have been forced above the start instead of worked out from the
        // place, so it need not lead back to the same pixel.
        if (end != start + 1) ASSERT_EQ(TimelineModel::Pixel(end, d) + TimelineModel::kEndOffset, left) << d << " " << left;
      }
      // The start handle's own conversion back agrees too, and never meets the end.
      for (int left = TimelineModel::kStartOffset; left <= 711; ++left) {
        const int64_t t = TimelineModel::StartTimeAt(left, d, d);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, d);
        ASSERT_EQ(TimelineModel::Pixel(t, d) + TimelineModel::kStartOffset, left) << d << " " << left;
      }
    }
  }
}

TEST(TimelineModel, DragsKeepACutWhateverTheDuration) {
  // With 702 or fewer microseconds there are more pixels than times, and with a duration of 1 the
  // only possible cut is 0 to 1.
  for (int64_t d : {int64_t{1}, int64_t{702}, int64_t{703}, 1 * kSec, 90 * kSec}) {
    TimelineModel m;
    m.Load(d, 0, d);
    m.Press(0);
    m.MoveEnd(-1000);
    EXPECT_GT(m.TrimEnd(), m.TrimStart()) << d;
    m.Press(0);
    // The end was just dragged down onto the start, so the start is now pushed against an end that
    // leaves it hardly any room.
    m.MoveStart(+1000);
    EXPECT_LT(m.TrimStart(), m.TrimEnd()) << d;
    EXPECT_LE(m.TrimEnd(), d) << d;
  }
  // Without a duration there is no scale to turn pixels into times, so both moves report false and
  // the design places stay.
  TimelineModel none;
  none.Load(0, 0, 0);
  none.Press(0);
  EXPECT_FALSE(none.MoveStart(50));
  EXPECT_FALSE(none.MoveEnd(-50));
  EXPECT_EQ(none.Places(), (TimelineLayout{11, 722, 21, 703}));
  EXPECT_FALSE(none.Editable());
}

TEST(TimelineModel, TypedTimesTable) {
  struct Case {
    bool start;
    const char* text;
    bool accepted;
    int64_t want;  // the trim point afterwards
  } cases[] = {
      {true, "00:00:00", true, 0},
      {true, "00:00:49", true, 49 * kSec},
      {true, "00:00:50", false, 10 * kSec},  // at the end
      {true, "00:00:-5", false, 10 * kSec},
      {true, "0:0:1", false, 10 * kSec},      // not hh:mm:ss
      {true, "abcdefgh", false, 10 * kSec},
      {false, "00:01:00", true, 60 * kSec},  // the whole duration
      {false, "00:01:01", false, 50 * kSec},
      {false, "00:00:10", false, 50 * kSec},  // at the start
      {false, "00:00:11", true, 11 * kSec},
      {false, "", false, 50 * kSec},
  };
  for (const Case& c : cases) {
    TimelineModel m;
    m.Load(60 * kSec, 10 * kSec, 50 * kSec);
    const TimelineLayout before = m.Places();
    const bool ok = c.start ? m.TypeStart(c.text) : m.TypeEnd(c.text);
    EXPECT_EQ(ok, c.accepted) << c.text;
    EXPECT_EQ(c.start ? m.TrimStart() : m.TrimEnd(), c.want) << c.text;
    // A refused text must not shift a handle, and an accepted one must give the same places as
    // laying out the new times from scratch.
    if (!ok) EXPECT_EQ(m.Places(), before) << c.text;
    else EXPECT_EQ(m.Places(), TimelineModel::Layout(m.TrimStart(), m.TrimEnd(), 60 * kSec)) << c.text;
  }
}

TEST(TimelineModel, ButtonsSeekTargetsAndPlayedBar) {
  TimelineModel m;
  m.Load(703 * kSec, 0, 300 * kSec);
  EXPECT_FALSE(m.StartAt(300 * kSec));  // at the end
  EXPECT_FALSE(m.EndAt(0));             // at the start
  // A start of 0 is not sought as 0 but as kFirstSeekUs; any other start tested here, such as 100
  // s below, is its own target.
  EXPECT_EQ(m.StartSeekTarget(), TimelineModel::kFirstSeekUs);
  EXPECT_EQ(m.TrimStart(), 0);
  EXPECT_EQ(m.CutLength(), 300 * kSec);
  EXPECT_TRUE(m.StartAt(100 * kSec));
  EXPECT_EQ(m.Places().StartLeft, 111);
  EXPECT_EQ(m.StartSeekTarget(), 100 * kSec);
  EXPECT_EQ(m.PlayedLeft(), 122);
  // The played bar is measured from the trim start: 150 s - 100 s is 50 pixels at one second a
  // pixel.
  EXPECT_EQ(m.PlayedWidth(150 * kSec), 50);
  EXPECT_TRUE(m.EndAt(800 * kSec));  // a picture stamped past the duration
  EXPECT_EQ(m.TrimEnd(), 703 * kSec);
  EXPECT_EQ(m.CutLength(), 603 * kSec);
}

TEST(TimelineModel, EditableFromOneRoundedSecond) {
  struct Case {
    // The duration is rounded to whole seconds first, and exactly half a second still rounds to 0,
    // so 500000 is not editable while 500001 is.
    int64_t d;
    bool editable;
  } cases[] = {{0, false}, {500000, false}, {500001, true}, {1 * kSec, true}, {-5, false}};
  for (const Case& c : cases) {
    TimelineModel m;
    m.Load(c.d, 0, c.d);
    EXPECT_EQ(m.Editable(), c.editable) << c.d;
  }
}

}  // namespace
}  // namespace tess
