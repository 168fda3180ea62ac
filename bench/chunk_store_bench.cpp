// The chunk store's two costs.
//
// Processor time of cutting and hashing a local copy, which a launcher pays for every large file it
// compares with an index: the benchmarks below cut 64 MiB held in memory (so the disk is not
// measured) with the store's parameters, hashing every chunk, and report "s_per_GB", processor
// seconds per 10^9 bytes. BM_CutOnly shows the cutting's share. The SHA-256 is the program's own
// (CORVANE_FORCE_PORTABLE_SHA256=1 measures the code of PCs without the SHA instructions).
//
//   build/linux/bench/chunk_store_bench
//
// Bytes a player fetches after a patch, for several chunk sizes: with two arguments, the old and
// the new copy of one file (bench/chunk_edit.py derives one), it cuts both with each candidate
// average (minimum a quarter of it, maximum four times it) and prints, for the new copy, its chunk
// count and mean size, the chunks the old copy lacks (their bytes and their gzip bytes) and the
// index that names them all:
//
//   build/linux/bench/chunk_store_bench --compare OLD NEW
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pipeline/chunk_index.h"
#include "pipeline/chunker.h"
#include "pipeline/gzip_writer.h"
#include "pipeline/sha256.h"
#include "platform/files.h"
#include "support/text.h"

namespace {

constexpr size_t kBenchBytes = 64u << 20;

const std::string& BenchBytes() {
  static const std::string bytes = [] {
    std::string data(kBenchBytes, '\0');
    uint64_t state = 0x5EED;
    for (char& c : data) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      c = (char)(state >> 24);
    }
    return data;
  }();
  return bytes;
}

void Report(benchmark::State& state) {
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBenchBytes);
  // Gigabytes per iteration, as a rate over the processor time, inverted.
  state.counters["s_per_GB"] = benchmark::Counter((double)kBenchBytes / 1e9, benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}

void BM_CutAndHash(benchmark::State& state) {
  const std::string& bytes = BenchBytes();
  std::vector<ChunkRef> chunks;
  for (auto _ : state) {
    chunks.clear();
    ChunkHasher hasher(kStoreChunkerParams);
    for (size_t at = 0; at < bytes.size(); at += 1 << 20) hasher.Feed(bytes.data() + at, 1 << 20, &chunks);
    hasher.Finish(&chunks);
    benchmark::DoNotOptimize(chunks.data());
  }
  state.counters["chunks"] = (double)chunks.size();
  Report(state);
}
BENCHMARK(BM_CutAndHash)->Unit(benchmark::kMillisecond);

void BM_CutOnly(benchmark::State& state) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(BenchBytes().data());
  size_t count = 0;
  for (auto _ : state) {
    Chunker chunker(kStoreChunkerParams);
    count = 0;
    size_t at = 0;
    while (at < kBenchBytes) {
      bool ended = false;
      at += chunker.Scan(bytes + at, kBenchBytes - at, &ended);
      count += ended ? 1 : 0;
    }
    benchmark::DoNotOptimize(count);
  }
  Report(state);
}
BENCHMARK(BM_CutOnly)->Unit(benchmark::kMillisecond);

struct Cut {
  std::vector<ChunkRef> chunks;
  std::vector<uint64_t> offsets;
};

bool CutFile(const char* path, const ChunkerParams& params, Cut* out) {
  platform::InputFile input;
  if (!input.Open(Utf8ToWide(path))) return false;
  ChunkHasher hasher(params);
  std::vector<unsigned char> block(1 << 20);
  for (;;) {
    size_t got = 0;
    if (!input.Read(block.data(), block.size(), &got)) return false;
    if (got == 0) break;
    hasher.Feed(block.data(), got, &out->chunks);
  }
  hasher.Finish(&out->chunks);
  uint64_t at = 0;
  for (const ChunkRef& chunk : out->chunks) {
    out->offsets.push_back(at);
    at += chunk.length;
  }
  return true;
}

// The gzip bytes of the chunks of path that are not in old.
uint64_t GzipBytesOf(const char* path, const Cut& cut, const std::set<std::string>& old) {
  platform::InputFile input;
  if (!input.Open(Utf8ToWide(path))) return 0;
  uint64_t total = 0;
  uint64_t at = 0;
  std::string chunk;
  std::string gz;
  GzipWriter gzip;
  for (size_t i = 0; i < cut.chunks.size(); ++i) {
    chunk.resize(cut.chunks[i].length);
    size_t filled = 0;
    while (filled < chunk.size()) {
      size_t got = 0;
      if (!input.Read(chunk.data() + filled, chunk.size() - filled, &got) || got == 0) return total;
      filled += got;
    }
    at += chunk.size();
    if (old.count(cut.chunks[i].sha256)) continue;
    gz.clear();
    gzip.Restart();
    gzip.Add(chunk.data(), chunk.size(), &gz);
    gzip.Finish(&gz);
    total += gz.size();
  }
  return total;
}

int Compare(const char* oldPath, const char* newPath) {
  printf("%-8s %8s %9s %12s %12s %10s %12s\n", "average", "chunks", "mean", "new bytes", "new gzip", "index",
         "fetched");
  for (uint32_t avg : {16384u, 32768u, 65536u, 131072u, 262144u}) {
    ChunkerParams params = {avg / 4, avg, avg * 4};
    Cut before;
    Cut after;
    if (!CutFile(oldPath, params, &before) || !CutFile(newPath, params, &after)) {
      fprintf(stderr, "cannot read the files\n");
      return 1;
    }
    std::set<std::string> old;
    for (const ChunkRef& chunk : before.chunks) old.insert(chunk.sha256);
    uint64_t fresh = 0;
    uint64_t size = 0;
    for (const ChunkRef& chunk : after.chunks) {
      size += chunk.length;
      if (!old.count(chunk.sha256)) fresh += chunk.length;
    }
    uint64_t gz = GzipBytesOf(newPath, after, old);
    uint64_t index = kChunkIndexHeaderBytes + after.chunks.size() * kChunkIndexEntryBytes + kChunkIndexTrailerBytes;
    printf("%5u KiB %8zu %9.0f %12llu %12llu %10llu %12llu\n", avg / 1024, after.chunks.size(),
           after.chunks.empty() ? 0.0 : (double)size / (double)after.chunks.size(), (unsigned long long)fresh,
           (unsigned long long)gz, (unsigned long long)index, (unsigned long long)(gz + index));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--compare") == 0) return Compare(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
