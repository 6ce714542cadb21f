/*
 * Converts between times in microseconds and handle places in pixels, and keeps both sides of the
 * cut in step. A drag works from place to time, while typed times and shown frames work from time
 * to place. Load sets the duration and trim points that the edits check against, and Press must
 * come before the moves of a drag, since they measure travel from the x it stores.
 */
#include "edit/timeline_model.h"

#include <algorithm>

#include "core/item_model.h"
#include "core/number_format.h"

namespace tess {
namespace {

constexpr int64_t kSecond = 1000000;

// Rounded, halves to even, and held far inside int so that a damaged stored
// time cannot overflow a control's place.
int RoundToInt(double v) {
  const int64_t r = RoundHalfEven(v).value_or(0);
  return static_cast<int>(std::clamp<int64_t>(r, -1000000, 1000000));
}

}  // namespace

int TimelineModel::Pixel(int64_t us, int64_t duration) {
  if (duration <= 0) return 0;
  // For a duration of 70,300,000 µs one pixel is 100,000 µs, so a time of 1,000,000 µs lands on
  // pixel 10.
  return RoundToInt(static_cast<double>(us) / (static_cast<double>(duration) / kPixels));
}

TimelineLayout TimelineModel::Layout(int64_t trimStart, int64_t trimEnd, int64_t duration) {
  TimelineLayout l;
  // Without a duration the defaults 11 and 722 stay, and the lines below give a range at 21 of
  // width 722 - 11 - 8 = 703.
  if (duration > 0) {
    l.StartLeft = Pixel(trimStart, duration) + kStartOffset;
    l.EndLeft = Pixel(trimEnd, duration) + kEndOffset;
  }
  l.ClipLeft = l.StartLeft + 10;
  l.ClipWidth = l.EndLeft - l.StartLeft - 8;
  return l;
}

int64_t TimelineModel::EndTimeAt(int left, int64_t trimStart, int64_t duration) {
  if (duration <= 0) return 0;
  const int64_t t = RoundHalfEven((left - kEndOffset) * (static_cast<double>(duration) / kPixels)).value_or(0);
  // Keeps the end at least 1 µs after the start; the cap at the duration comes last and wins if
  // the two conflict.
  return std::min(duration, std::max(trimStart + 1, t));
}

int64_t TimelineModel::StartTimeAt(int left, int64_t trimEnd, int64_t duration) {
  if (duration <= 0) return 0;
  const int64_t t = RoundHalfEven((left - kStartOffset) * (static_cast<double>(duration) / kPixels)).value_or(0);
  // The mirror of EndTimeAt: at most 1 µs before the end, with the floor of 0 applied last.
  return std::max<int64_t>(0, std::min(trimEnd - 1, t));
}

void TimelineModel::Load(int64_t duration, int64_t startTime, int64_t endTime) {
  duration_ = duration;
  trimStart_ = startTime;
  trimEnd_ = endTime;
  Relayout();
}

bool TimelineModel::Editable() const { return RoundHalfEven(duration_ / 1e6).value_or(0) >= 1; }

// Uses the same + 10 and - 8 as Layout, so the range fits the handles whichever way they were
// placed.
void TimelineModel::SetRange(int startLeft, int endLeft) {
  layout_.StartLeft = startLeft;
  layout_.EndLeft = endLeft;
  layout_.ClipLeft = startLeft + 10;
  layout_.ClipWidth = endLeft - startLeft - 8;
}

bool TimelineModel::MoveStart(int cursorX) {
  if (duration_ <= 0) return false;
  int start = layout_.StartLeft;
  const int end = layout_.EndLeft;
  const int proposed = start + (cursorX - dragX_);
  if (proposed > 10 && start < end - kHandleGap) start = proposed;
  // Advances even when the move was refused, so the next event counts only its own travel.
  dragX_ = cursorX;
  // Restores the gap after a large step, or after typed times brought the handles together: with
  // end 100, a start moved from 85 to 95 is set back to 89.
  if (start >= end - kHandleGap) start = end - kHandleGap - 1;
  SetRange(start, end);
  const int64_t before = trimStart_;
  trimStart_ = StartTimeAt(start, trimEnd_, duration_);
  return trimStart_ != before;
}

bool TimelineModel::MoveEnd(int cursorX) {
  if (duration_ <= 0) return false;
  const int start = layout_.StartLeft;
  int end = layout_.EndLeft;
  const int proposed = end + (cursorX - dragX_);
  if (proposed < kEndDragLimit && end > start + kHandleGap) end = proposed;
  dragX_ = cursorX;
  // With start 50, an end moved from 65 to 55 is pushed out to 61, one pixel more than the gap.
  if (end <= start + kHandleGap) end = start + kHandleGap + 1;
  SetRange(start, end);
  const int64_t before = trimEnd_;
  trimEnd_ = EndTimeAt(end, trimStart_, duration_);
  return trimEnd_ != before;
}

bool TimelineModel::TypeStart(const std::string& text) {
  const int64_t t = TimeStrToMicroseconds(text);
  if (t < 0 || t >= trimEnd_) return false;
  trimStart_ = t;
  // The end handle's place is passed through unchanged, so only the start handle and the range
  // move.
  SetRange(Pixel(t, duration_) + kStartOffset, layout_.EndLeft);
  return true;
}

bool TimelineModel::TypeEnd(const std::string& text) {
  const int64_t t = TimeStrToMicroseconds(text);
  // An end past the duration is refused here, whereas EndAt shortens it to the duration.
  if (t < 0 || t <= trimStart_ || t > duration_) return false;
  trimEnd_ = t;
  SetRange(layout_.StartLeft, Pixel(t, duration_) + kEndOffset);
  return true;
}

bool TimelineModel::StartAt(int64_t frameTime) {
  if (frameTime >= trimEnd_ || frameTime < 0) return false;
  trimStart_ = frameTime;
  SetRange(Pixel(frameTime, duration_) + kStartOffset, layout_.EndLeft);
  return true;
}

bool TimelineModel::EndAt(int64_t frameTime) {
  // A picture stamped past the item's duration (a DVD title's clock) still
  // ends the cut at the duration.
  const int64_t t = duration_ > 0 ? std::min(frameTime, duration_) : frameTime;
  if (t <= trimStart_) return false;
  trimEnd_ = t;
  SetRange(layout_.StartLeft, Pixel(t, duration_) + kEndOffset);
  return true;
}

int TimelineModel::PlayedWidth(int64_t frameTime) const {
  // Both times are rounded to pixels before subtracting, as the handles are; a frame before the
  // trim start gives 0, not a negative width.
  return std::max(0, Pixel(frameTime, duration_) - Pixel(trimStart_, duration_));
}

}  // namespace tess
