// The Windows version the system call returns. The test run's Wine prefixes report Windows 7, and
// CORVANE_EXPECT_WINDOWS_VERSION (set by the test run) says which version the program must see, so
// a prefix that drifted to another version is caught rather than trusted.
#include "platform/system_version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

#ifdef _WIN32
// The launcher supports Windows 7 and later. Under Wine, ./test.sh names the version its prefix
// must report, so a prefix that lost its setting and reports another Windows fails here instead
// of testing the code against a system players do not have.
TEST(SystemVersion, WindowsReportsTheVersionTheRunExpects) {
  platform::SystemVersion version;
  ASSERT_TRUE(platform::ReadSystemVersion(version));
  std::string seen = std::to_string(version.major) + "." + std::to_string(version.minor);
  EXPECT_TRUE(version.major > 6 || (version.major == 6 && version.minor >= 1)) << seen;
  const char* expected = std::getenv("CORVANE_EXPECT_WINDOWS_VERSION");
  if (!expected) GTEST_SKIP() << "CORVANE_EXPECT_WINDOWS_VERSION is not set; saw " << seen;
  EXPECT_EQ(seen, expected) << "build " << version.build;
}
#endif

}  // namespace
