// The wall clock as the player's PC shows it, in its own time zone: the session log's time stamps
// and the date that the certificate-date message quotes.
#pragma once

namespace platform {

struct LocalTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int day = 0;
  int month = 0;  // 1 to 12
  int year = 0;
};

LocalTime LocalTimeNow();

}  // namespace platform
