// How corvane and corvane-publish end, for the scripts that run them.
#pragma once

// The work is done (the folder is up to date, the release is published, the check found it all
// correct).
inline constexpr int kExitDone = 0;
// Refused or failed, or the check found files missing or wrong.
inline constexpr int kExitFailed = 1;
// A command line that does not make sense, or (corvane check) a manifest that cannot be used.
inline constexpr int kExitUsage = 2;
// Stopped by Ctrl+C.
inline constexpr int kExitInterrupted = 130;
