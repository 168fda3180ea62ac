#include "net/speed_floor.h"

#include "platform/clock.h"

void PaceWatch::Restart() {
  windowStartMs_ = platform::MonotonicMilliseconds();
  windowStartBytes_ = Link().bytes.load();
}

bool PaceWatch::Received(uint64_t count) {
  uint64_t total = Link().bytes.fetch_add(count) + count;
  if (floor_.windowMs == 0) return true;
  uint64_t now = platform::MonotonicMilliseconds();
  uint64_t elapsed = now - windowStartMs_;
  if (elapsed < floor_.windowMs) return true;
  // A window is judged when bytes arrive after its end, so it may be longer than windowMs; the
  // floor scales with the time it really lasted.
  if (total - windowStartBytes_ < static_cast<uint64_t>(floor_.bytesPerSecond) * elapsed / 1000) return false;
  windowStartMs_ = now;
  windowStartBytes_ = total;
  return true;
}
