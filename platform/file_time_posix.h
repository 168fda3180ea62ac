// File times on POSIX in the Windows unit the rest of the program uses: 100 ns steps since
// 1601-01-01 UTC, so that times read and compare the same on both systems.
#pragma once
#include <cstdint>
#include <ctime>

namespace platform {

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr uint64_t kEpochDifference = 11644473600ULL;
inline constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ULL;

inline uint64_t FileTimeOf(const timespec& t) {
  return ((uint64_t)t.tv_sec + kEpochDifference) * kFileTimeUnitsPerSecond + (uint64_t)t.tv_nsec / 100;
}

inline timespec TimespecOf(uint64_t fileTime) {
  timespec t;
  t.tv_sec = (time_t)(fileTime / kFileTimeUnitsPerSecond - kEpochDifference);
  t.tv_nsec = (long)(fileTime % kFileTimeUnitsPerSecond * 100);
  return t;
}

}  // namespace platform
