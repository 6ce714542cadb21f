// The automatic update check's schedule, run on the main window's first
// showing: it counts the days on which the program was started and asks
// for a check once the count reaches the chosen interval.
#pragma once

#include <string>

namespace tess {

struct UpdateScheduleInput {
  int IntervalEntry = 1;         // options window: 0 "Every Day", 1 "Every Week", else "Every Month"
  bool AutoCheck = true;         // "Check for updates automatically:"
  std::string StoredDate;        // [Setup] Date, default "2010-02-02"
  int StoredCount = 0;           // [Setup] Date_count, default 0
  std::string Today;             // "YYYY-MM-DD"
};

struct UpdateScheduleResult {
  bool WriteDate = false;
  std::string Date;              // when WriteDate
  bool WriteCount = false;
  int Count = 0;                 // the value of Date_count to write, when WriteCount
  bool RunCheck = false;
};

int UpdateIntervalDays(int intervalEntry);
UpdateScheduleResult RunUpdateSchedule(const UpdateScheduleInput& in);

}  // namespace tess
