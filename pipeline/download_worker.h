// One download worker of the session's pool. Workers take entries from the shared batch one at a
// time, so a fast worker takes more files and none is fetched twice; each keeps one connection
// for its whole life, retries a failing file twice with growing pauses (800 and 1,600 ms, a
// "reintento" log line after each failure) and gives up the whole batch on the first file that
// fails three times. Every installed file is recorded in the verification cache, which is saved
// every 300 installs.
// In a session whose release names a chunk store, a file is first built from what the folder holds
// (pipeline/chunk_patch.h): a file of any size with the same digest is copied, and a large one
// (from the store's threshold on) is built from the leftover of a cut download and its old
// version, and the chunks they lack. When that fails for any reason but a cut transfer the worker
// logs why and fetches the whole gzip as above. Such a large file's download that is cancelled or
// cut by the transport leaves its "<target>.crvdl", the new file's first bytes, which the next
// attempt (or the next session) resumes from. A patched file counts in the board's bytesDone what was
// really received for it, and the board's bytesTotal, which counted its whole gzip, is lowered (or
// raised) by the difference, so the bar still ends at its total.
#pragma once
#include <cstdint>

#include "records/manifest.h"
#include "records/session_params.h"

// Attempts per file, and the pause before the second (the third waits twice as long).
inline constexpr int32_t kAttemptsPerFile = 3;
inline constexpr int32_t kRetryPauseStepMs = 800;

// Whether a session with a chunk store (or without one) builds the entry the store's way, and
// keeps a cut download of it to resume: a file from the store's threshold on with a digest text.
bool IsStoreFile(bool sessionHasStore, const ManifestEntry& entry);

// The thread body; reports only through the board, the log and the batch. It ends when the entries
// run out, when the batch's stopFlag or the board's cancel request is set, when it gives up on a
// file (stopFlag set, kCannotDownload with the path and the reason to ReportError), or when its work
// throws, which it reports through ReportThrown with stopFlag set. Nothing is thrown out of it.
void RunDownloadWorker(DownloadBatch& batch);
