// One update session: from the writability check to "El juego está actualizado." or the first
// error, on a thread of its own. The session reports only through the board and the log; the
// window (or the command-line program) polls the board and may ask it to stop through
// cancelRequested, then waits for it with a bound.
#pragma once
#include <cstdint>
#include <string>

#include "records/session_params.h"

// The session's base URL: CORVANE_UPDATE_URL when it holds 1 to 511 bytes, otherwise the build's
// default.
std::string SessionBaseUrl();

// What a session of the launcher at launcherPath gets: the process's board, the two folders and
// the base URL. An empty launcherPath makes a session that never updates the launcher, for a
// program that is not the launcher the server publishes.
UpdateSessionParams DefaultSessionParams(const std::u16string& installDir, const std::u16string& launcherPath);

// Starts a session with DefaultSessionParams. A session of the process that is still finishing
// (after a failure its workers end their current file) is waited for first, so the process's one
// session record is never rewritten under a running worker.
void StartUpdateSession(const std::u16string& installDir, const std::u16string& launcherPath);
// The same with every field given; tests pass their own anchors, time-outs and free-space query.
// The board is reset here.
void StartUpdateSessionWith(const UpdateSessionParams& params);

// Waits at most timeoutMs for the current session's thread to end. True when it has ended or
// none was started; false leaves it running, and the caller may quit under it.
bool WaitForUpdateSession(uint32_t timeoutMs);
inline bool UpdateSessionRunning() { return !WaitForUpdateSession(0); }

// The session itself, on the calling thread. Its outcome is on the board (the phase, the status
// or the first error) and in the log.
void RunUpdateSession(UpdateSessionParams& params);
