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

BootClock ReadBootClock() {
  BootClock clock;
  // GetTickCount64 counts time asleep and hibernated too, as the wall clock does.
  clock.upMs = GetTickCount64();
  FILETIME wall;
  GetSystemTimeAsFileTime(&wall);
  uint64_t now = ((uint64_t)wall.dwHighDateTime << 32) | wall.dwLowDateTime;
  clock.bootTime = now - clock.upMs * 10000;
  return clock;
}

}  // namespace platform
