// The session's thread and the bounded wait for it. StartUpdateSession runs the session on a
// detached thread that signals its end through a flag and a condition variable, so
// WaitForUpdateSession can give up: the window and the console wait at most 4 s after asking a
// session to stop, and then leave it running.
#pragma once
#include <cstdint>
#include <string>

#include "records/session_params.h"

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
