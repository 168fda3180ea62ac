// The version of the running operating system as the system itself reports it: Windows's own
// numbers (6.1 is Windows 7) whatever the program's manifest declares, or the Linux kernel's.
#pragma once
#include <cstdint>

namespace platform {

struct SystemVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
};

// False when the system does not answer.
bool ReadSystemVersion(SystemVersion& version);

}  // namespace platform
