// Today's date on the PC's own clock and time zone, as the user sees it.
#pragma once

namespace platform {

struct LocalDate {
  int day = 0;
  int month = 0;  // 1 to 12
  int year = 0;
};

LocalDate TodayLocalDate();

}  // namespace platform
