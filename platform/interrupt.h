// The console's request to stop a program: Ctrl+C or SIGTERM on POSIX, Ctrl+C or Ctrl+Break on
// Windows. Once watched, such a request no longer ends the process; it is only noted, and the
// program polls for it and stops in its own time.
#pragma once

namespace platform {

void WatchInterrupts();
bool InterruptRequested();

}  // namespace platform
