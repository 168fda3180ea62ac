// Runs the per-file work of a release on several threads while the calling thread reports
// progress.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

// Counters the jobs move and the progress display reads.
struct JobProgress {
  size_t filesTotal = 0;
  uint64_t bytesTotal = 0;
  std::atomic<size_t> filesDone{0};
  std::atomic<uint64_t> bytesDone{0};
};

// How often the calling thread is woken to show progress.
inline constexpr int kProgressIntervalMs = 250;

// Calls job(i, worker) once for every i below count, on `threads` threads (at least one) that take
// the next index in turn; worker (below threads) tells which thread runs it, so a job can use that
// thread's own buffers. The calling thread calls tick() every kProgressIntervalMs until all jobs
// have ended, and once more at the end. False when the system refused to start a thread: the
// threads already running then stop after their current job, so some jobs never ran.
bool RunJobs(size_t count, int threads, const std::function<void(size_t, size_t)>& job, const std::function<void()>& tick);

// The number of threads --jobs defaults to: the machine's cores.
int DefaultJobCount();

// The most threads worth starting: twice the cores, and never more than kMaxJobs, since each
// thread's stack and buffers come out of a 32-bit address space on Windows.
inline constexpr int kMaxJobs = 64;
int UsefulJobCount(int requested);
