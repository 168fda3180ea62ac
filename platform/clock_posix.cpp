#include "platform/clock.h"

#include <time.h>

namespace platform {

LocalTimeOfDay LocalTimeNow() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  return LocalTimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, (int)(now.tv_nsec / 1000000)};
}

}  // namespace platform
