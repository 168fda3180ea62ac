#include "platform/clock.h"

#include <windows.h>

namespace platform {

LocalTimeOfDay LocalTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalTimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace platform
