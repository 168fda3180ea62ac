/*
 * Breaks the current time into local calendar fields.
 */
#include "platform/local_date.h"

#include <time.h>

namespace platform {

LocalDate TodayLocalDate() {
  time_t now = time(nullptr);
  struct tm parts {};
  localtime_r(&now, &parts);
  // tm_mon 0 is January; tm_year 124 is 2024.
  return LocalDate{parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900};
}

}  // namespace platform
