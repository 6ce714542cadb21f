#include "app/main_window_update_schedule.h"

#include <climits>

namespace tess {

int UpdateIntervalDays(int intervalEntry) {
  switch (intervalEntry) {
    case 0: return 1;
    case 1: return 7;
    default: return 30;
  }
}

UpdateScheduleResult RunUpdateSchedule(const UpdateScheduleInput& in) {
  UpdateScheduleResult out;
  // The count saturates instead of wrapping round to a negative one, and a
  // count below 0 (a damaged file, or one an older build let wrap) starts
  // again from 0: taken as it is, it would hold the check off for years.
  int count = in.StoredCount < 0 ? 0 : in.StoredCount;
  if (in.StoredDate != in.Today) {
    if (count < INT_MAX) ++count;
    out.WriteCount = true;
    out.Count = count;
    out.WriteDate = true;
    out.Date = in.Today;
  }
  if (count >= UpdateIntervalDays(in.IntervalEntry)) {
    out.WriteCount = true;
    out.Count = 0;
    out.RunCheck = in.AutoCheck;
  }
  return out;
}

}  // namespace tess
