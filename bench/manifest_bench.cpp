// How long a full-size manifest (28,000 entries, about 4 MB of JSON) takes to parse and turn into
// entries, and how much memory the parsed tree and the entries hold at their peak.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "records/manifest.h"
#include "support/json.h"

namespace {

constexpr int kEntries = 28000;

std::string MakeManifest() {
  std::string text = "{\"version\":412,\"files\":[\n";
  char line[512];
  for (int i = 0; i < kEntries; ++i) {
    snprintf(line, sizeof line,
             "{\"path\":\"Data/World%02d/Zone%03d/asset_%05d.bin\",\"sha256\":\"%016x%016x%016x%016x\","
             "\"size\":%d,\"csize\":%d}%s\n",
             i % 40, i % 700, i, i * 2654435761u, i ^ 0x5bd1e995, i * 40503u, i + 7, 70000 + i * 13, 31000 + i * 7,
             i + 1 < kEntries ? "," : "");
    text += line;
  }
  text += "],\"delete\":[\"Data/old.bin\"]}";
  return text;
}

const std::string& Manifest28k() {
  static const std::string text = MakeManifest();
  return text;
}

void BM_ParseDocument(benchmark::State& state) {
  const std::string& text = Manifest28k();
  for (auto _ : state) {
    JsonValue root;
    benchmark::DoNotOptimize(ParseDocument(text.data(), text.size(), &root));
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuildManifest(benchmark::State& state) {
  const std::string& text = Manifest28k();
  for (auto _ : state) {
    JsonValue root;
    ParseDocument(text.data(), text.size(), &root);
    Manifest manifest;
    BuildManifest(root, u"C:\\Juegos\\Qeld", &manifest);
    if (manifest.entries.size() != kEntries) state.SkipWithError("entries were dropped");
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["manifest_MB"] = (double)text.size() / 1e6;
  state.counters["peak_rss_MB"] = (double)usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_ParseAndBuildManifest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
