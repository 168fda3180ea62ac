// Whole-buffer gzip against zlib's streaming code, on the sizes the launcher and the publisher
// handle whole: small game files in three size classes, and pieces of the larger files cut to the
// chunk store's smallest, usual and largest chunk (16, 64 and 256 KiB). For each row, every item
// is compressed with zlib at level 6 (GzipWriter, what the publisher wrote so far) and with
// libdeflate at several levels (WholeGzipCompressor), and the zlib-6 gzips are inflated by the
// streaming decoder (16 KiB pieces, as the connection hands them over) and by the whole-buffer
// inflater into room of the known size. Prints sizes against zlib's and the median processor time
// of each pass. Reads every EVERY-th file of the folder, in path order.
//
//   build/linux/bench/whole_gzip_bench GAME_FOLDER [EVERY] [RUNS]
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
#include "pipeline/gzip_whole.h"
#include "pipeline/gzip_writer.h"

namespace {

constexpr size_t kPiece = 16384;
constexpr size_t kRowBytes = 48u << 20;  // plain bytes taken at most for one chunk row
constexpr int kLevels[] = {1, 4, 6, 9};

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Row {
  std::string name;
  std::vector<std::string> plain;
  size_t bytes = 0;
  void Add(std::string item) {
    bytes += item.size();
    plain.push_back(std::move(item));
  }
};

double Median(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

// The median processor time of runs of pass; false when a run failed.
bool Time(int runs, const std::function<bool()>& pass, double* seconds) {
  std::vector<double> all;
  for (int run = 0; run < runs; ++run) {
    double start = ProcessorSeconds();
    if (!pass()) return false;
    all.push_back(ProcessorSeconds() - start);
  }
  *seconds = Median(all);
  return true;
}

bool Measure(const Row& row, int runs) {
  double mb = (double)row.bytes / 1048576.0;
  std::vector<std::string> zlibGz(row.plain.size());
  GzipWriter writer;
  double zlibSeconds = 0;
  if (!Time(runs, [&] {
        for (size_t i = 0; i < row.plain.size(); ++i) {
          zlibGz[i].clear();
          writer.Restart();
          if (!writer.Add(row.plain[i].data(), row.plain[i].size(), &zlibGz[i]) || !writer.Finish(&zlibGz[i])) return false;
        }
        return true;
      }, &zlibSeconds)) {
    return false;
  }
  size_t zlibBytes = 0;
  for (const std::string& gz : zlibGz) zlibBytes += gz.size();
  printf("%s: %zu items, %.1f MB\n", row.name.c_str(), row.plain.size(), mb);
  printf("  | %-22s | %12s | %9s | %11s | %8s |\n", "compression", "bytes", "vs zlib 6", "processor s", "MB/s");
  printf("  | %-22s | %12zu | %8.2f%% | %11.3f | %8.1f |\n", "zlib 6 (streaming)", zlibBytes, 100.0, zlibSeconds,
         mb / zlibSeconds);
  for (int level : kLevels) {
    WholeGzipCompressor compressor(level);
    std::string out;
    size_t total = 0;
    double seconds = 0;
    if (!Time(runs, [&] {
          total = 0;
          for (const std::string& plain : row.plain) {
            out.clear();
            if (!compressor.Compress(plain.data(), plain.size(), &out)) return false;
            total += out.size();
          }
          return true;
        }, &seconds)) {
      return false;
    }
    char name[32];
    snprintf(name, sizeof name, "libdeflate %d (whole)", level);
    printf("  | %-22s | %12zu | %8.2f%% | %11.3f | %8.1f |\n", name, total, 100.0 * (double)total / (double)zlibBytes,
           seconds, mb / seconds);
  }

  GzipDecoder decoder;
  double streamingSeconds = 0;
  if (!Time(runs, [&] {
        for (const std::string& gz : zlibGz) {
          decoder.Reset();
          DecodeOutput out;
          out.byteLimit = UINT64_MAX;
          for (size_t at = 0; at < gz.size(); at += kPiece) {
            if (!decoder.Feed(gz.data() + at, std::min(kPiece, gz.size() - at), &out)) return false;
          }
          if (!decoder.ended()) return false;
        }
        return true;
      }, &streamingSeconds)) {
    return false;
  }
  WholeGzipInflater inflater;
  std::string room;
  double wholeSeconds = 0;
  if (!Time(runs, [&] {
        for (size_t i = 0; i < zlibGz.size(); ++i) {
          room.resize(row.plain[i].size());
          WholeGzipResult result = inflater.Inflate(zlibGz[i].data(), zlibGz[i].size(), room.data(), room.size());
          if (!result.ended || result.produced != room.size()) return false;
        }
        return true;
      }, &wholeSeconds)) {
    return false;
  }
  printf("  | %-22s | %11s | %8s | %7s |\n", "inflate (zlib 6 gzips)", "processor s", "MB/s", "speed");
  printf("  | %-22s | %11.3f | %8.1f | %6.2fx |\n", "zlib streaming", streamingSeconds, mb / streamingSeconds, 1.0);
  printf("  | %-22s | %11.3f | %8.1f | %6.2fx |\n\n", "libdeflate whole", wholeSeconds, mb / wholeSeconds,
         streamingSeconds / wholeSeconds);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: whole_gzip_bench GAME_FOLDER [EVERY] [RUNS]\n", stderr);
    return 2;
  }
  size_t every = argc > 2 ? (size_t)std::atoi(argv[2]) : 8;
  int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  if (every == 0 || runs <= 0) return 2;
  std::vector<std::filesystem::path> paths;
  for (const auto& item : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (item.is_regular_file()) paths.push_back(item.path());
  }
  std::sort(paths.begin(), paths.end());
  const size_t classes[] = {16384, 65536, 262144};
  std::vector<Row> rows = {{"small files up to 16 KiB", {}, 0},
                           {"small files of 16-64 KiB", {}, 0},
                           {"small files of 64-256 KiB", {}, 0},
                           {"chunks of 16 KiB", {}, 0},
                           {"chunks of 64 KiB", {}, 0},
                           {"chunks of 256 KiB", {}, 0}};
  for (size_t i = 0; i < paths.size(); i += every) {
    std::string plain = ReadAll(paths[i]);
    size_t size = plain.size();
    if (size <= classes[2]) {
      size_t row = size <= classes[0] ? 0 : size <= classes[1] ? 1 : 2;
      rows[row].Add(std::move(plain));
      continue;
    }
    for (size_t c = 0; c < 3; ++c) {
      for (size_t at = 0; at + classes[c] <= size && rows[3 + c].bytes < kRowBytes; at += classes[c]) {
        rows[3 + c].Add(plain.substr(at, classes[c]));
      }
    }
  }
  printf("every %zu-th file of %zu, median of %d runs\n\n", every, paths.size(), runs);
  for (const Row& row : rows) {
    if (row.plain.empty()) continue;
    if (!Measure(row, runs)) {
      fprintf(stderr, "%s: a pass failed\n", row.name.c_str());
      return 1;
    }
  }
  return 0;
}
