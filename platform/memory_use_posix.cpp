/*
 * Multiplies the resident page count in /proc/self/statm by the page size.
 */
#include "platform/memory_use.h"

#include <stdio.h>
#include <unistd.h>

namespace platform {

uint64_t ResidentMemoryBytes() {
  FILE* file = fopen("/proc/self/statm", "r");
  if (!file) return 0;
  unsigned long long total = 0, resident = 0;
  int read = fscanf(file, "%llu %llu", &total, &resident);
  fclose(file);
  long page = sysconf(_SC_PAGESIZE);
  if (read != 2 || page <= 0) return 0;
  // For example, 2560 pages of 4096 bytes give 10485760.
  return (uint64_t)resident * (uint64_t)page;
}

}  // namespace platform
