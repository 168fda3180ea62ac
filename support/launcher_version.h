// The launcher's own build number: written in each session's first log line, sent in the
// User-Agent, shown in the window's footer and compared with the published launcher record.
#pragma once
#include <cstdint>

#ifndef CORVANE_LAUNCHER_VERSION
#define CORVANE_LAUNCHER_VERSION 2
#endif

inline constexpr int32_t LauncherVersion = CORVANE_LAUNCHER_VERSION;
