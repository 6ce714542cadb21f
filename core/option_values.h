// How the options window takes the [Setup] values it is created from, and
// the batch count's arrows; kept apart from the widgets so that the odd
// stored values (out of range, no number) are pinned down without a display.
#pragma once

#include <string>

namespace tess {

inline constexpr int kPriorityEntryCount = 6;   // "Idle" .. "Highest"
inline constexpr int kDefaultPriorityEntry = 3; // "Normal"
inline constexpr int kIntervalEntryCount = 3;   // "Every Day", "Every Week", "Every Month"
inline constexpr int kDefaultIntervalEntry = 1; // "Every Week"
inline constexpr const char* kDefaultBatchCount = "5";
inline constexpr int kBatchCountMin = 1;
inline constexpr int kBatchCountMax = 10;

// A stored ThreadMode: above the last entry selects it, below 0 selects
// none (-1).
int PriorityEntryFromStored(int stored);
// A stored Autoupdata outside the list selects none (-1).
int IntervalEntryFromStored(int stored);
// The up/down arrows beside the batch count: the text read as a number (5
// when it is none), one step, kept within 1..10.
std::string StepBatchCount(const std::string& text, bool up);

}  // namespace tess
