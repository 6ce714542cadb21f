// The edit window's trim timeline without its widgets: where the two handles,
// the selected range and the played bar stand for a duration and two trim
// points, how a handle drag moves them, and which typed times are taken.
//
//   duration D (µs) ---- px(t) = Round(t / (D / 703)) ----> timeline pixels
//   start handle  left = px(TrimStart) + 11      (design place 11)
//   end handle    left = px(TrimEnd) + 22        (design place 722)
//   range         left = start + 10, width = end - start - 8
//
// The window reads the places and the times from here and moves its controls;
// every change of a trim point is also the item's (StartTime, EndTime).
//
// Guarantees the window relies on: after any drag TrimStart < TrimEnd <= D,
// so no conversion gets a zero-length cut; a duration of 0 (or one that is
// not known) puts the handles at their design places and divides by nothing.
#pragma once

#include <cstdint>
#include <string>

namespace tess {

struct TimelineLayout {
  int StartLeft = 11, EndLeft = 722;  // handle lefts, window pixels
  int ClipLeft = 21, ClipWidth = 703;  // the selected range
  bool operator==(const TimelineLayout&) const = default;
};

class TimelineModel {
 public:
  static constexpr int kPixels = 703;        // the bar's length
  static constexpr int kStartOffset = 11;    // start handle left at px 0
  static constexpr int kEndOffset = 22;      // end handle left at px 0
  static constexpr int kEndDragLimit = 723;  // a dragged end handle stays left of this
  static constexpr int kHandleGap = 10;      // handles never come closer than this
  // The opening and the start handle's release seek here instead of 0: the
  // first pictures of many inputs are not decodable on their own.
  static constexpr int64_t kFirstSeekUs = 200000;

  // Timeline pixel of a time; 0 when the duration is not positive.
  static int Pixel(int64_t us, int64_t duration);
  // The layout of two trim points; the design places when the duration is not
  // positive.
  static TimelineLayout Layout(int64_t trimStart, int64_t trimEnd, int64_t duration);
  // The trim end that an end handle at `left` stands for.
  static int64_t EndTimeAt(int left, int64_t trimStart, int64_t duration);
  // The trim start that a start handle at `left` stands for.
  static int64_t StartTimeAt(int left, int64_t trimEnd, int64_t duration);

  // Takes an item's duration and trim points and lays the timeline out.
  void Load(int64_t duration, int64_t startTime, int64_t endTime);

  int64_t Duration() const { return duration_; }
  int64_t TrimStart() const { return trimStart_; }
  int64_t TrimEnd() const { return trimEnd_; }
  int64_t CutLength() const { return trimEnd_ - trimStart_; }
  const TimelineLayout& Places() const { return layout_; }
  // Editing needs at least a second, rounded (500,000 µs is not one).
  bool Editable() const;

  // A drag: the press remembers the cursor's x, each move goes by the
  // cursor's travel since the last event. A move returns true when the trim
  // point changed.
  void Press(int cursorX) { dragX_ = cursorX; }
  bool MoveStart(int cursorX);
  bool MoveEnd(int cursorX);

  // Typed times; false (the edit turns red) when the text is refused.
  bool TypeStart(const std::string& text);
  bool TypeEnd(const std::string& text);
  // The start and end buttons: the trim point becomes the shown frame's time
  // when that keeps start < end.
  bool StartAt(int64_t frameTime);
  bool EndAt(int64_t frameTime);
  // The seek a handle's release makes: the start (0 seeks to 0.2 s; the
  // start itself stays 0, so the cut length shown is the item's) or the end.
  int64_t StartSeekTarget() const { return trimStart_ == 0 ? kFirstSeekUs : trimStart_; }
  int64_t EndSeekTarget() const { return trimEnd_; }

  // The played bar from the start handle to the shown frame, in pixels.
  int PlayedWidth(int64_t frameTime) const;
  int PlayedLeft() const { return layout_.StartLeft + 11; }

 private:
  void Relayout() { layout_ = Layout(trimStart_, trimEnd_, duration_); }
  void SetRange(int startLeft, int endLeft);

  int64_t duration_ = 0, trimStart_ = 0, trimEnd_ = 0;
  TimelineLayout layout_;
  int dragX_ = 0;
};

}  // namespace tess
