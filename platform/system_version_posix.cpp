/*
 * Parses the kernel release string that uname reports.
 */
#include "platform/system_version.h"

#include <sys/utsname.h>

#include <cstdio>

namespace platform {

bool ReadSystemVersion(SystemVersion& version) {
  utsname names;
  if (uname(&names) != 0) return false;
  unsigned major = 0, minor = 0, build = 0;
  // Two numbers are enough: "6.1-rc3" stops at the hyphen and leaves build 0.
  if (std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build) < 2) return false;
  version = SystemVersion{major, minor, build};
  return true;
}

}  // namespace platform
