// Where the download workers' processor time goes, without the network: every ".gz" of a published
// release is read into memory once, then decoded in 16 KiB pieces (as the connection hands them
// over) the way a download worker does, in passes that differ in one thing each, interleaved:
// a new decoder per file or one reused decoder, with or without the SHA-256 of the output, on the
// SHA instructions or on the portable code. Prints the median processor time of each pass.
//
//   build/linux/bench/inflate_bench PUBLISHED_FOLDER [RUNS]      (the folder holding files/)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pipeline/gzip_decoder.h"
#include "pipeline/sha256.h"

namespace {

constexpr size_t kPiece = 16384;

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// Decodes one file; false when it did not decode to its end.
bool DecodeOne(GzipDecoder& decoder, const std::string& gz, Sha256* hash) {
  DecodeOutput out;
  out.hash = hash;
  out.byteLimit = UINT64_MAX;
  for (size_t at = 0; at < gz.size(); at += kPiece) {
    if (!decoder.Feed(gz.data() + at, std::min(kPiece, gz.size() - at), &out)) return false;
  }
  if (hash) hash->FinishHex();
  return decoder.ended();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: inflate_bench PUBLISHED_FOLDER [RUNS]\n", stderr);
    return 2;
  }
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<std::string> files;
  size_t compressed = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(std::filesystem::path(argv[1]) / "files")) {
    if (!item.is_regular_file() || item.path().extension() != ".gz") continue;
    std::ifstream in(item.path(), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    compressed += files.back().size();
  }
  if (files.empty()) {
    fputs("no .gz files found\n", stderr);
    return 1;
  }

  struct Pass {
    const char* name;
    std::function<bool()> run;
    std::vector<double> seconds;
  };
  GzipDecoder reused;
  Sha256 instructions(Sha256Engine::ShaInstructions);
  Sha256 portable(Sha256Engine::Portable);
  auto eachFile = [&](bool reuse, Sha256* hash) {
    bool ok = true;
    for (const std::string& gz : files) {
      if (hash) hash->Restart();
      if (reuse) {
        reused.Reset();
        ok = DecodeOne(reused, gz, hash) && ok;
      } else {
        GzipDecoder fresh;
        ok = DecodeOne(fresh, gz, hash) && ok;
      }
    }
    return ok;
  };
  std::vector<Pass> passes = {
      {"inflate, a new decoder per file", [&] { return eachFile(false, nullptr); }, {}},
      {"inflate, one decoder reused", [&] { return eachFile(true, nullptr); }, {}},
      {"inflate + SHA-256 (SHA instructions)", [&] { return eachFile(true, &instructions); }, {}},
      {"inflate + SHA-256 (portable)", [&] { return eachFile(true, &portable); }, {}},
  };
  for (int run = 0; run < runs; ++run) {
    for (Pass& pass : passes) {
      double start = ProcessorSeconds();
      if (!pass.run()) {
        fprintf(stderr, "%s: a file did not decode\n", pass.name);
        return 1;
      }
      pass.seconds.push_back(ProcessorSeconds() - start);
    }
  }
  printf("%zu files, %.1f MB compressed, pieces of %zu bytes, SHA instructions: %s, median of %d runs\n\n",
         files.size(), (double)compressed / 1048576.0, kPiece, instructions.UsesShaInstructions() ? "yes" : "no", runs);
  printf("| %-40s | %12s |\n", "pass", "processor s");
  for (Pass& pass : passes) {
    std::sort(pass.seconds.begin(), pass.seconds.end());
    printf("| %-40s | %12.3f |\n", pass.name, pass.seconds[pass.seconds.size() / 2]);
  }
  return 0;
}
