/*
 * Reads the system clocks through clock_gettime and converts them to the units of the shared
 * interface.
 */
#include "platform/clock.h"

#include <time.h>

#include "platform/file_time_posix.h"

namespace platform {

LocalTime LocalTimeNow() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  // struct tm counts months from 0 and years from 1900.
  return LocalTime{local.tm_hour, local.tm_min, local.tm_sec, (int)(now.tv_nsec / 1000000),
                   local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

uint64_t MonotonicMilliseconds() {
  struct timespec now;
  // Setting the date does not move this clock, unlike CLOCK_REALTIME.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_nsec / 1000000;
}

BootClock ReadBootClock() {
  struct timespec up;
  struct timespec wall;
  // CLOCK_BOOTTIME goes on while the system sleeps, as the wall clock does.
  clock_gettime(CLOCK_BOOTTIME, &up);
  clock_gettime(CLOCK_REALTIME, &wall);
  BootClock clock;
  clock.upMs = (uint64_t)up.tv_sec * 1000 + (uint64_t)up.tv_nsec / 1000000;
  // One millisecond is 10000 units of 100 ns.
  clock.bootTime = FileTimeOf(wall) - clock.upMs * 10000;
  return clock;
}

}  // namespace platform
