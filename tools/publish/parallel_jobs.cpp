/*
 * Shares out job indexes among worker threads through an atomic counter, while the calling thread
 * sleeps on a condition variable and wakes at intervals to tick. The count of workers still
 * running is guarded by the mutex, and the workers are joined before the result is returned.
 */
#include "tools/publish/parallel_jobs.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

bool RunJobs(size_t count, int threads, const std::function<void(size_t, size_t)>& job, const std::function<void()>& tick) {
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::condition_variable finished;
  int running = threads < 1 ? 1 : threads;
  if ((size_t)running > count) running = count == 0 ? 1 : (int)count;
  int left = running;
  bool started = true;
  std::vector<std::thread> workers;
  for (int i = 0; i < running; ++i) {
    try {
      workers.emplace_back([&, i] {
        for (size_t index = next++; index < count; index = next++) job(index, (size_t)i);
        std::lock_guard<std::mutex> guard(lock);
        if (--left == 0) finished.notify_one();
      });
    } catch (const std::system_error&) {
      // Out of threads or address space: stop handing out work and let the running ones end.
      next = count;
      std::lock_guard<std::mutex> guard(lock);
      // Takes off the workers that never started: with four wanted and a failure at i = 2, two are
      // removed and the two running ones count themselves out.
      left -= running - i;
      started = false;
      break;
    }
  }
  {
    std::unique_lock<std::mutex> guard(lock);
    while (!finished.wait_for(guard, std::chrono::milliseconds(kProgressIntervalMs), [&] { return left == 0; })) {
      // The tick runs unlocked, so a slow display does not hold up workers that are ending.
      guard.unlock();
      if (tick) tick();
      guard.lock();
    }
  }
  for (std::thread& worker : workers) worker.join();
  if (tick) tick();
  return started;
}

int DefaultJobCount() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : (int)cores;
}

int UsefulJobCount(int requested) {
  // On four cores the limit is 8: a request for 100 gives 8, and 0 gives the default of 4.
  int limit = DefaultJobCount() * 2;
  if (limit > kMaxJobs) limit = kMaxJobs;
  if (requested <= 0) return DefaultJobCount();
  return requested < limit ? requested : limit;
}
