// The one record through which an update session reports to the window: phase, counters, the
// status line and the session's first error. Workers write it, the window polls it, and the
// window's only way back is cancelRequested. Numbers are atomics read without the lock; the lock
// guards the two texts and nothing else, and no other lock is ever taken while it is held.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

enum class UpdatePhase : int32_t {
  Idle = 0,
  Connecting = 1,
  UpdatingLauncher = 2,
  Verifying = 3,
  Downloading = 4,
  UpToDate = 5,
  Failed = 6,
  Restarting = 7,
};

// The cancel request is read inside every worker's busiest loops and written by the window; a flag
// that needed a lock would tie them together.
static_assert(std::atomic<bool>::is_always_lock_free);

struct StatusBoard {
  std::mutex lock;  // statusText and errorText only
  std::atomic<UpdatePhase> phase{UpdatePhase::Idle};
  std::atomic<bool> cancelRequested{false};  // set once by the window as it is destroyed
  // Verifying: entries checked / to check. Downloading: files installed / to download.
  std::atomic<int32_t> filesDone{0};
  std::atomic<int32_t> filesTotal{0};
  // Compressed bytes; briefly below the finished work while a failed attempt is taken back.
  std::atomic<int64_t> bytesDone{0};
  std::atomic<int64_t> bytesTotal{0};
  std::atomic<int32_t> patchVersion{0};  // kept across sessions until the next success
  std::atomic<int32_t> filesUpdated{0};  // written under the download batch's cacheLock
  std::atomic<int32_t> filesDeleted{0};
  std::u16string statusText;
  std::u16string errorText;
};

// 32-bit Windows must still move the 64-bit byte counts in one piece.
static_assert(std::atomic<int64_t>::is_always_lock_free);
static_assert(std::atomic<UpdatePhase>::is_always_lock_free);

// The process's board. It is never destroyed, so a worker that outlives the window still finds it.
StatusBoard& Board();

// Prepares the board for a new session; patchVersion keeps the last success's version.
void ResetBoard(StatusBoard& board);

void SetStatus(StatusBoard& board, std::u16string_view text);
std::u16string GetStatus(StatusBoard& board);
std::u16string GetError(StatusBoard& board);

// The one way a session fails: logs "ERROR: " + message, keeps the session's first message and
// sets Failed, in that order, so a reader that sees Failed also finds the text. Stops nothing.
void ReportError(StatusBoard& board, std::u16string_view message);

// What a thread of the session reports when its work threw (in practice: memory ran out). Never
// throws itself: when even the report cannot be made, the phase alone says Failed.
void ReportThrown(StatusBoard& board) noexcept;

void SetPhase(StatusBoard& board, UpdatePhase phase);
inline UpdatePhase GetPhase(const StatusBoard& board) { return board.phase.load(); }
inline bool CancelRequested(const StatusBoard& board) { return board.cancelRequested.load(); }

// Negative deltas take back the bytes of a failed transfer attempt.
inline void AddBytesDone(StatusBoard& board, int64_t delta) { board.bytesDone.fetch_add(delta); }
