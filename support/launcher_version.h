// The launcher's own build number: written in each session's first log line, sent in the
// User-Agent, shown in the window's footer and compared with the published launcher record.
#pragma once
#include <cstdint>

// Defined alone in support/launcher_version.cpp, so that a program linking its own definition
// (the test launchers built with another number) takes that one instead of the library's.
extern const int32_t LauncherVersion;
