#include "platform/clock.h"

#include <time.h>

namespace platform {

LocalTime LocalTimeNow() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_hour, local.tm_min, local.tm_sec, (int)(now.tv_nsec / 1000000),
                   local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

uint64_t MonotonicMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_nsec / 1000000;
}

}  // namespace platform
