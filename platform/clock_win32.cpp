#include "platform/clock.h"

#include <windows.h>

namespace platform {

LocalTime LocalTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalTime{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, now.wDay, now.wMonth, now.wYear};
}

// 64 bits: GetTickCount's 32 would wrap after 49 days of uptime.
uint64_t MonotonicMilliseconds() { return GetTickCount64(); }

}  // namespace platform
