// What checking a release record's signature costs a start: the record and its signature read
// from the files a publish wrote, checked against the public key, as the launcher checks them.
//
//   signature_bench KEY_FILE RECORD_FILE SIGNATURE_FILE [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "net/release_key.h"

namespace {

ReleaseKey key;
std::string record;
std::string signature;

std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_CheckReleaseSignature(benchmark::State& state) {
  for (auto _ : state) {
    if (!VerifyReleaseSignature(key, record, signature)) state.SkipWithError("the signature does not verify");
  }
}
BENCHMARK(BM_CheckReleaseSignature)->Unit(benchmark::kMillisecond);

void BM_ReadReleaseKey(benchmark::State& state) {
  std::string text = ReleaseKeyText(key);
  for (auto _ : state) {
    ReleaseKey read;
    benchmark::DoNotOptimize(ParseReleaseKeyText(text, &read));
  }
}
BENCHMARK(BM_ReadReleaseKey)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || !ParseReleaseKeyText(ReadWhole(argv[1]), &key)) {
    std::fprintf(stderr, "usage: signature_bench KEY_FILE RECORD_FILE SIGNATURE_FILE\n");
    return 2;
  }
  record = ReadWhole(argv[2]);
  signature = ReadWhole(argv[3]);
  argv[3] = argv[0];
  int rest = argc - 3;
  benchmark::Initialize(&rest, argv + 3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
