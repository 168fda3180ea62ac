// The wall clock as the player's PC shows it, for the time stamps of the session log.
#pragma once

namespace platform {

struct LocalTimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

LocalTimeOfDay LocalTimeNow();

}  // namespace platform
