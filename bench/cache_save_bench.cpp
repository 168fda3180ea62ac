// What the cache saves of one download phase cost together: a fresh install of a full-size release
// (28,000 files) records every file, and the cache file is saved every kInstallsPerCacheSave
// installs, as the download workers do, once with every save written whole and once as the workers
// save, adding to a journal. Only the saves are timed, not the recording: the reported
// time is the saves' elapsed time, and save_cpu_ms the processor time they took.
//
//   build/linux/bench/cache_save_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/session_params.h"
#include "records/verification_cache.h"

namespace {

constexpr int kFiles = 28000;

struct Install {
  std::string path;
  CacheRecord record;
};

// The records in the order the workers would install them: manifest order, paths and digests of
// the lengths a release has.
const std::vector<Install>& Installs() {
  static const std::vector<Install> installs = [] {
    std::vector<Install> list;
    list.reserve(kFiles);
    char path[128];
    char digest[65];
    for (int i = 0; i < kFiles; ++i) {
      snprintf(path, sizeof path, "Data/World%02d/Zone%03d/asset_%05d.bin", i % 40, i % 700, i);
      snprintf(digest, sizeof digest, "%016x%016x%016x%016x", i * 2654435761u, i ^ 0x5bd1e995, i * 40503u, i + 7);
      list.push_back({path, {70000 + (uint64_t)i * 13, 133485408000000000ULL + (uint64_t)i * 10000, digest}});
    }
    return list;
  }();
  return installs;
}

// One download phase: the session's whole save before it, then a save every kInstallsPerCacheSave
// installs, each by save(folder, cache, paths recorded since the last one, what the whole save left).
template <typename Save>
void SessionSaves(benchmark::State& state, Save save) {
  const std::vector<Install>& installs = Installs();
  std::u16string folder = platform::MakeTempFolder();
  for (auto _ : state) {
    VerificationCache cache;
    SavedCache saved = SaveCache(folder, cache, 0);
    std::vector<std::string> unsaved;
    std::chrono::steady_clock::duration spent{};
    std::clock_t processor = 0;
    for (const Install& install : installs) {
      cache.insert_or_assign(install.path, install.record);
      unsaved.push_back(install.path);
      if (unsaved.size() < (size_t)kInstallsPerCacheSave) continue;
      auto start = std::chrono::steady_clock::now();
      std::clock_t startProcessor = std::clock();
      save(folder, cache, unsaved, &saved);
      processor += std::clock() - startProcessor;
      spent += std::chrono::steady_clock::now() - start;
      unsaved.clear();
    }
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
    state.counters["save_cpu_ms"] = benchmark::Counter(1000.0 * (double)processor / CLOCKS_PER_SEC,
                                                       benchmark::Counter::kAvgIterations);
    // What was recorded after the last save is not in the file.
    for (const std::string& path : unsaved) cache.erase(path);
    VerificationCache loaded;
    LoadCache(folder, &loaded);
    if (loaded != cache) state.SkipWithError("the saved cache does not read back as it was");
  }
  platform::RemoveTree(folder);
}

// Every save writes the whole cache, as they all did before the journal.
void BM_SessionSavesWholeCache(benchmark::State& state) {
  SessionSaves(state, [](const std::u16string& folder, const VerificationCache& cache, const std::vector<std::string>&,
                         SavedCache*) { SaveCache(folder, cache, 0); });
}
BENCHMARK(BM_SessionSavesWholeCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Every save adds what was recorded since the last one to the journal, as the workers do.
void BM_SessionSavesChanges(benchmark::State& state) { SessionSaves(state, SaveCacheChanges); }
BENCHMARK(BM_SessionSavesChanges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
