/*
 * Works out from a stored date and day count whether an update check is due, and returns the
 * settings to write instead of writing them itself.
 */
#include "app/main_window_update_schedule.h"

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
  int count = in.StoredCount;
  if (in.StoredDate != in.Today) {
    ++count;
    out.WriteCount = true;
    out.Count = count;
    out.WriteDate = true;
    out.Date = in.Today;
  }
  // Weekly with 6 stored, a new day makes 7, so 0 replaces the 7 set above.
  if (count >= UpdateIntervalDays(in.IntervalEntry)) {
    out.WriteCount = true;
    out.Count = 0;
    out.RunCheck = in.AutoCheck;
  }
  return out;
}

}  // namespace tess
