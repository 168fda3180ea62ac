// How long a full-size manifest takes to become the launcher's record, and how much memory it
// holds at its peak, both ways: through the document's whole tree (ParseManifestDocument, then
// BuildManifest: the text, the tree and the entries) and straight from the text (ReadManifest: the
// text and the entries).
//
// The manifest has 28,000 entries shaped like the reference release's (bench/gen_release.py):
// paths of four or five segments under eleven areas, about 41 bytes long on average (mean_path_B),
// sizes between 1 and 64 KiB; some 4.3 MB of JSON.
//
// Memory is counted by this program's own operator new and delete: peak_MB is the text plus the
// most bytes the read held at once beyond it, record_MB what the finished record keeps, tree_MB
// (through the tree) what the parsed tree takes. They are heap bytes asked for, not pages: the
// allocator's own overhead comes on top, alike for both.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/rng.h"
#include "records/manifest.h"
#include "records/manifest_reader.h"
#include "support/json.h"

namespace {

// Bytes this process holds from operator new, and the most it has held since the last reset.
std::atomic<size_t> gLiveBytes{0};
std::atomic<size_t> gPeakBytes{0};
// Each block starts with its size, in a header that keeps the block's alignment.
constexpr size_t kHeader = alignof(std::max_align_t);

void* CountedAlloc(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  size_t live = gLiveBytes.fetch_add(size) + size;
  size_t peak = gPeakBytes.load();
  while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
  }
  return block + kHeader;
}

void CountedFree(void* pointer) {
  if (!pointer) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  gLiveBytes.fetch_sub(*reinterpret_cast<size_t*>(block));
  std::free(block);
}

// The bytes held at the peak since it was made, beyond what was held then.
class PeakMeter {
 public:
  PeakMeter() : base_(gLiveBytes.load()) { gPeakBytes.store(base_); }
  size_t Peak() const { return gPeakBytes.load() - base_; }
  size_t Now() const { return gLiveBytes.load() - base_; }

 private:
  size_t base_;
};

constexpr int kEntries = 28000;
constexpr double kMegabyte = 1e6;
const std::u16string kInstallFolder = u"C:\\Juegos\\Qeld";

const char* const kAreas[] = {"Datos/Scripts", "Datos/Config",  "Datos/Idiomas", "Datos/Texturas",
                              "Datos/Interfaz", "Datos/Sonido", "Datos/Musica",  "Datos/Modelos",
                              "Datos/Shaders",  "Datos/Mapas",  "Bin"};
const char* const kSyllables[] = {"ar", "bel", "ca", "dor", "en", "fa", "gal", "hu", "is", "lor", "ma",
                                  "nu", "or", "pe", "quel", "ra", "sil", "tor", "ul", "ven", "xa", "zu"};
const char* const kExtensions[] = {".lua", ".json", ".xml", ".cfg", ".dds", ".png", ".ogg", ".mesh", ".map", ".spv"};

std::string Word(Rng& rng, int syllables) {
  std::string word;
  for (int i = 0; i < syllables; ++i) word += kSyllables[rng.Between(0, std::size(kSyllables))];
  return word;
}

std::string MakeManifest() {
  Rng rng;
  std::string text = "{\"version\":412,\"files\":[\n";
  char digest[65];
  char line[512];
  for (int i = 0; i < kEntries; ++i) {
    std::string path = kAreas[rng.Between(0, std::size(kAreas))];
    char number[8];
    snprintf(number, sizeof number, "_%02d", (int)rng.Between(0, 14));
    path.append("/").append(Word(rng, 2)).append(number);
    if (rng.Between(0, 3) != 0) path.append("/").append(Word(rng, 2)).append(std::to_string(rng.Between(0, 5)));
    snprintf(number, sizeof number, "_%05d", i);
    path.append("/").append(Word(rng, 1 + (int)rng.Between(0, 3))).append(number);
    path.append(kExtensions[rng.Between(0, std::size(kExtensions))]);
    for (int k = 0; k < 64; ++k) digest[k] = "0123456789abcdef"[rng.Between(0, 16)];
    digest[64] = '\0';
    unsigned size = (unsigned)rng.Between(1024, 65536);
    snprintf(line, sizeof line, "{\"path\":\"%s\",\"sha256\":\"%s\",\"size\":%u,\"csize\":%u}%s\n", path.c_str(), digest,
             size, size * 3 / 5, i + 1 < kEntries ? "," : "");
    text += line;
  }
  text += "],\"delete\":[\"Datos/Viejo/quitado.bin\"]}";
  text.shrink_to_fit();
  return text;
}

const std::string& Manifest28k() {
  static const std::string text = MakeManifest();
  return text;
}

void ReportMemory(benchmark::State& state, const std::string& text, size_t peak, size_t record) {
  state.counters["text_MB"] = (double)text.size() / kMegabyte;
  state.counters["peak_MB"] = (double)(text.size() + peak) / kMegabyte;
  state.counters["record_MB"] = (double)record / kMegabyte;
}

void BM_ParseDocument(benchmark::State& state) {
  const std::string& text = Manifest28k();
  size_t tree = 0;
  for (auto _ : state) {
    PeakMeter meter;
    JsonValue root;
    benchmark::DoNotOptimize(ParseDocument(text.data(), text.size(), &root));
    tree = meter.Now();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
  state.counters["tree_MB"] = (double)tree / kMegabyte;
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond);

// The session's order before the text reader: the tree, the record from it, the tree released.
void BM_TreeThenRecord(benchmark::State& state) {
  const std::string& text = Manifest28k();
  size_t peak = 0, record = 0, tree = 0;
  for (auto _ : state) {
    PeakMeter meter;
    Manifest manifest;
    {
      JsonValue root;
      if (!ParseManifestDocument(text, &root)) state.SkipWithError("the manifest was refused");
      tree = meter.Now();
      BuildManifest(root, kInstallFolder, &manifest);
    }
    if (manifest.entries.size() != kEntries) state.SkipWithError("entries were dropped");
    peak = meter.Peak();
    record = meter.Now();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
  ReportMemory(state, text, peak, record);
  state.counters["tree_MB"] = (double)tree / kMegabyte;
}
BENCHMARK(BM_TreeThenRecord)->Unit(benchmark::kMillisecond);

void BM_TextToRecord(benchmark::State& state) {
  const std::string& text = Manifest28k();
  size_t peak = 0, record = 0;
  for (auto _ : state) {
    PeakMeter meter;
    Manifest manifest;
    std::vector<DroppedEntry> dropped;
    if (!ReadManifest(text, kInstallFolder, &manifest, &dropped)) state.SkipWithError("the manifest was refused");
    if (manifest.entries.size() != kEntries) state.SkipWithError("entries were dropped");
    peak = meter.Peak();
    record = meter.Now();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
  ReportMemory(state, text, peak, record);
  Manifest manifest;
  ReadManifest(text, kInstallFolder, &manifest);
  size_t pathBytes = 0;
  for (const ManifestEntry& entry : manifest.entries) pathBytes += entry.path.size();
  state.counters["mean_path_B"] = (double)pathBytes / kEntries;
}
BENCHMARK(BM_TextToRecord)->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(size_t size) { return CountedAlloc(size); }
void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, size_t) noexcept { CountedFree(pointer); }

BENCHMARK_MAIN();
