#include "platform/memory_use.h"

#include <windows.h>
// After windows.h. From Windows 7 on the call lives in kernel32 (as K32GetProcessMemoryInfo), so
// no psapi.dll is needed.
#include <psapi.h>

namespace platform {

uint64_t ResidentMemoryBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return (uint64_t)counters.WorkingSetSize;
}

}  // namespace platform
