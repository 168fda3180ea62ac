// One update session: from the writability check to "El juego está actualizado." or the first
// error, on a thread of its own. The session reports only through the board and the log; the
// window (or the command-line program) polls the board and may ask it to stop through
// cancelRequested, then waits for it with a bound.
//
// RunUpdateSession does, in order: the base URL, the folder's lock, the write check
// (".launcher\escritura.tmp"), a fresh log, the release record with its signature and the rollback
// floor (engine/release_step.h), the launcher's own update, the manifest (held in memory
// up to 64 MiB, so a bigger one fails the session rather than leaving it connecting for ever; one
// past the JSON reader's caps, support/json.h, counts as damaged), the deletion and verification passes, the
// free-space check (the files' installed size plus 200 MiB), then up to 16 download workers, and
// the cache saved with the manifest's version at the end ("v0" after the verification pass and
// after a download phase that stopped). Entries the manifest lists twice, or whose path could
// leave the folder or names something Windows cannot hold, are dropped and logged on Linux as on
// Windows (records/manifest.h), so that a Linux run installs what a Windows run installs and the
// rest of the release still ends up to date. Every thread a session starts runs its work through
// RunCatching (support/run_catching.h): what the session's thread or a worker catches fails the
// session with the message for memory that ran out; what a hashing helper catches is handed to
// the session's thread.
//
// One session per installation folder, whichever program runs it: the session holds
// ".launcher\win7_lock" (platform/file_lock.h: flock on Linux, a byte-range LockFileEx on Windows)
// from before the log is emptied until it ends, and the system drops it when the process ends
// however it ends. A second session on the folder ends at once with its message, leaving the
// folder and the log to the first. (The window's own mutex still brings the first window forward
// before any of this.)
//
// The session runs on a thread of its own through engine/session_thread.h. The retry button stays
// disabled until the previous session has ended. The launcher replaces itself only from an
// "https://" server (pipeline/self_update.h).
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


// The session itself, on the calling thread. Its outcome is on the board (the phase, the status
// or the first error) and in the log.
void RunUpdateSession(UpdateSessionParams& params);
