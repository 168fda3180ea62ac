// corvane update: brings an installation folder up to date with the update server, as the
// launcher's window does, and shows the session's progress on the console. It never updates
// itself: the launcher record on the server describes the window launcher, not this program.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "engine/session_records.h"

inline constexpr char kUpdateUsage[] = "uso: corvane update [--dir CARPETA]\n";

inline constexpr int kUpdateUpToDate = 0;
inline constexpr int kUpdateFailed = 1;
inline constexpr int kUpdateUsageError = 2;
inline constexpr int kUpdateInterrupted = 130;

// The folder is the current one unless --dir names another; the base URL comes from
// CORVANE_UPDATE_URL or the build's default. Ctrl+C asks the session to stop.
int RunUpdateCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err);

// One session with the given record, shown on out every 150 ms; stopRequested is polled as often
// and, once true, cancels the session, which gets at most 4 s to end. Exit codes as above.
int RunUpdateSessionOnConsole(const UpdateSessionParams& params, bool (*stopRequested)(), FILE* out, FILE* err);
