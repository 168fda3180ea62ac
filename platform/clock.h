// The wall clock as the player's PC shows it, in its own time zone: the session log's time stamps
// and the date that the certificate-date message quotes. Also a clock that only moves forward, for
// measuring how fast a transfer goes whatever the player does to the PC's date.
#pragma once
#include <cstdint>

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

// Milliseconds since some fixed moment (the system's start); never goes back.
uint64_t MonotonicMilliseconds();

// Where this run of the system stands: how long it has been up, and when it started by the wall
// clock. The start moves when the wall clock is set, and a system that starts again has a later
// one (and begins its up time anew), so the pair tells one run of the system from the next.
struct BootClock {
  uint64_t upMs = 0;      // milliseconds since the system started, time asleep included
  uint64_t bootTime = 0;  // wall clock minus up time: 100 ns units since 1601-01-01 UTC, as file times
};

BootClock ReadBootClock();

}  // namespace platform
