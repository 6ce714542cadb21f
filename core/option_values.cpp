/*
 * Fits stored option numbers to the entries of their lists and steps the batch count within its
 * limits.
 */
#include "core/option_values.h"

#include <algorithm>

#include "core/number_format.h"

namespace tess {

int PriorityEntryFromStored(int stored) {
  if (stored < 0) return -1;
  return std::min(stored, kPriorityEntryCount - 1);
}

int IntervalEntryFromStored(int stored) {
  return stored >= 0 && stored < kIntervalEntryCount ? stored : -1;
}

std::string StepBatchCount(const std::string& text, bool up) {
  const int64_t now = ParseInt32(text).value_or(5);
  // The 64-bit sum cannot overflow at the int32 limits; "50" stepped down gives 49, clamped to 10.
  const int64_t next = std::clamp<int64_t>(now + (up ? 1 : -1), kBatchCountMin, kBatchCountMax);
  return std::to_string(next);
}

}  // namespace tess
