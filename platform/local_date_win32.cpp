/*
 * Reads the local clock, whose month and year need no offset.
 */
#include "platform/local_date.h"

#include <windows.h>

namespace platform {

LocalDate TodayLocalDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalDate{now.wDay, now.wMonth, now.wYear};
}

}  // namespace platform
