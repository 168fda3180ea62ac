// The verification pass over a full-size installation (28,000 files, about 480 MB) on a warm disk
// cache, side by side with what it can be measured against: stat() of the same files for the pass
// that trusts a complete cache, and sha256sum over the same files (through xargs) for the pass that
// hashes everything. Each pass runs five times, interleaved with its yardstick; one table gives the
// best and the median of the five, the ratios of the medians and the peak memory of each pass. A
// last pair hashes one 256 MB file with both, to tell the speed of the SHA-256 code from the work
// done per file. The warm disk cache makes it measure the launcher's own work rather than the
// disk. The scratch installation goes under $TMPDIR (or /tmp) unless a folder is given, and is
// removed at the end. With CORVANE_FORCE_PORTABLE_SHA256=1 it measures the portable SHA-256 that
// PCs without the SHA extensions run.
//
//   build/linux/bench/verify_bench [folder-for-the-scratch-installation]
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/rng.h"
#include "records/status_board.h"
#include "engine/verification.h"
#include "records/verification_cache.h"
#include "pipeline/file_hash.h"
#include "pipeline/sha256.h"
#include "platform/files.h"
#include "support/paths.h"
#include "support/text.h"

namespace {

constexpr int kFiles = 28000;
constexpr int kRuns = 5;  // each pass is timed this many times, interleaved with its yardstick
constexpr size_t kLargeFileBytes = 256u << 20;

// Mostly small files with a few large ones, as game data tends to be.
uint64_t PickSize(Rng& rng) {
  uint64_t pick = rng.Next() % 1000;
  if (pick < 900) return rng.Between(1024, 8 * 1024);
  if (pick < 995) return rng.Between(8 * 1024, 64 * 1024);
  return rng.Between(256 * 1024, 3 * 1024 * 1024);
}

std::string NativePath(const std::u16string& path) {
  std::string s = WideToUtf8(path);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Linux keeps one peak-RSS mark per process; writing 5 to clear_refs starts it afresh.
void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double StatusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  size_t length = strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return atof(line.c_str() + length + 1) / 1024.0;
  }
  return 0;
}

struct Measure {
  std::vector<double> milliseconds;
  double peakMegabytes = 0;    // resident set at the pass's peak
  double growthMegabytes = 0;  // above what was resident when the pass started

  // The best run: other programs on the machine can only slow a run down, never speed it up.
  double Best() const { return *std::min_element(milliseconds.begin(), milliseconds.end()); }
  // On a machine that others share, the median says more than the best about the usual run.
  double Median() const {
    std::vector<double> sorted = milliseconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

void Time(Measure& measure, const std::function<void()>& pass) {
  double before = StatusMegabytes("VmRSS:");
  ResetPeakMemory();
  auto start = std::chrono::steady_clock::now();
  pass();
  auto end = std::chrono::steady_clock::now();
  double peak = StatusMegabytes("VmHWM:");
  measure.milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  measure.peakMegabytes = std::max(measure.peakMegabytes, peak);
  measure.growthMegabytes = std::max(measure.growthMegabytes, peak - before);
}

bool MakeInstallation(const std::u16string& folder, std::vector<ManifestEntry>* entries, uint64_t* totalBytes) {
  Rng rng;
  std::vector<unsigned char> bytes;
  *totalBytes = 0;
  for (int i = 0; i < kFiles; ++i) {
    char path[96];
    snprintf(path, sizeof path, "Data/World%02d/Zone%03d/asset_%05d.bin", i % 40, i % 700, i);
    ManifestEntry entry;
    entry.path = path;
    entry.size = (int64_t)PickSize(rng);
    entry.csize = entry.size / 2;
    if (!ManifestPathToLocal(folder, entry.path, &entry.localPath)) return false;
    bytes.resize((size_t)entry.size);
    for (size_t k = 0; k + 8 <= bytes.size(); k += 8) {
      uint64_t word = rng.Next();
      memcpy(&bytes[k], &word, 8);
    }
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    entry.sha256 = hash.FinishHex();
    CreateParentDirectories(entry.localPath);
    platform::OutputFile file;
    if (!file.Create(entry.localPath) || !file.Write(bytes.data(), bytes.size()) || !file.Close()) return false;
    *totalBytes += (uint64_t)entry.size;
    entries->push_back(std::move(entry));
  }
  return true;
}

// sha256sum over every file through xargs, as one would check an installation by hand. False
// when it did not print one line per file.
bool RunSha256sum(const std::string& listFile, const std::string& outFile, int expectedLines) {
  std::string command = "xargs -0 sha256sum -- < '" + listFile + "' > '" + outFile + "'";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream out(outFile);
  int lines = (int)std::count(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>(), '\n');
  return lines == expectedLines;
}

// Yardsticks run in other processes, so only the passes of the launcher show their memory.
void PrintRow(const char* name, const Measure& measure, const char* ratio, bool ours) {
  char peak[32] = "-";
  char growth[32] = "-";
  if (ours) {
    snprintf(peak, sizeof peak, "%.1f", measure.peakMegabytes);
    snprintf(growth, sizeof growth, "%.1f", measure.growthMegabytes);
  }
  printf("| %-40s | %9.1f | %9.1f | %-30s | %9s | %9s |\n", name, measure.Best(), measure.Median(), ratio, peak,
         growth);
}

}  // namespace

int main(int argc, char** argv) {
  std::u16string base;
  if (argc > 1) {
    base = Utf8ToWide(argv[1]) + u"\\corvane-verify-bench";
    platform::RemoveTree(base);
    if (!platform::CreateFolder(base)) {
      fprintf(stderr, "cannot create %s/corvane-verify-bench\n", argv[1]);
      return 1;
    }
  } else {
    base = platform::MakeTempFolder();
  }
  if (base.empty()) {
    fprintf(stderr, "cannot create a scratch folder\n");
    return 1;
  }
  std::u16string install = base + u"\\Juego";
  platform::CreateFolder(install);
  printf("building %d files in %s ...\n", kFiles, NativePath(install).c_str());
  std::vector<ManifestEntry> entries;
  entries.reserve(kFiles);
  uint64_t totalBytes = 0;
  int result = 1;
  if (!MakeInstallation(install, &entries, &totalBytes)) {
    fprintf(stderr, "cannot write the installation\n");
    platform::RemoveTree(base);
    return 1;
  }

  std::vector<std::string> native;
  std::string list;
  for (const ManifestEntry& entry : entries) {
    native.push_back(NativePath(entry.localPath));
    list += native.back();
    list.push_back('\0');
  }
  std::string listFile = NativePath(base) + "/files.lst";
  std::string outFile = NativePath(base) + "/sha256sum.out";
  std::ofstream(listFile, std::ios::binary) << list;

  StatusBoard& board = Board();
  ResetBoard(board);
  Measure statFloor, verifyCached, loadAndVerify, sha256sum, verifyUncached, largeSha256sum, largeOurs;
  bool ok = true;
  VerificationCache warm;

  // Hashing everything: ours against sha256sum, alternating so neither gets a warmer cache.
  for (int run = 0; run < kRuns && ok; ++run) {
    Time(sha256sum, [&] { ok = RunSha256sum(listFile, outFile, kFiles) && ok; });
    VerificationCache empty;
    VerificationResult verified;
    Time(verifyUncached, [&] { verified = VerifyInstallation(entries, empty, board); });
    ok = ok && verified.toDownload.empty() && empty.size() == entries.size();
    warm = std::move(empty);
  }
  SaveCache(install, warm, 412);

  // Trusting a complete cache: ours against plain stat() of the same files.
  for (int run = 0; run < kRuns && ok; ++run) {
    int missing = 0;
    Time(statFloor, [&] {
      struct stat st;
      for (const std::string& path : native) missing += stat(path.c_str(), &st) != 0;
    });
    VerificationCache cache = warm;
    VerificationResult verified;
    Time(verifyCached, [&] { verified = VerifyInstallation(entries, cache, board); });
    ok = ok && missing == 0 && verified.toDownload.empty();
    VerificationCache loaded;
    Time(loadAndVerify, [&] {
      LoadCache(install, &loaded);
      verified = VerifyInstallation(entries, loaded, board);
    });
    ok = ok && verified.toDownload.empty() && loaded.size() == entries.size();
  }

  // The SHA-256 code alone: one large file, so the work per file does not count.
  std::u16string large = base + u"\\large.bin";
  {
    std::vector<unsigned char> bytes(kLargeFileBytes);
    Rng rng;
    for (size_t k = 0; k < bytes.size(); k += 8) {
      uint64_t word = rng.Next();
      memcpy(&bytes[k], &word, 8);
    }
    platform::OutputFile file;
    ok = ok && file.Create(large) && file.Write(bytes.data(), bytes.size()) && file.Close();
  }
  std::string largeList = NativePath(large);
  largeList.push_back('\0');
  std::ofstream(listFile, std::ios::binary) << largeList;
  for (int run = 0; run < kRuns && ok; ++run) {
    Time(largeSha256sum, [&] { ok = RunSha256sum(listFile, outFile, 1) && ok; });
    std::string digest;
    Time(largeOurs, [&] { ok = HashFileSha256(large, &digest, nullptr) && ok; });
  }

  if (!ok) {
    fprintf(stderr, "a pass did not accept every file\n");
  } else {
    result = 0;
    char ratio[64];
    printf("\n%d files, %.1f MB, warm disk cache, %d runs each; ratios of the medians; SHA-256 code: %s\n\n", kFiles,
           (double)totalBytes / 1048576.0, kRuns,
           Sha256().UsesShaInstructions() ? "the processor's SHA instructions" : "portable");
    printf("| %-40s | %9s | %9s | %-30s | %9s | %9s |\n", "pass", "best ms", "median ms", "ratio", "peak MB",
           "growth MB");
    printf("|%s|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(11, '-').c_str(),
           std::string(11, '-').c_str(), std::string(32, '-').c_str(), std::string(11, '-').c_str(),
           std::string(11, '-').c_str());
    PrintRow("stat() of every file (floor)", statFloor, "1.00", false);
    snprintf(ratio, sizeof ratio, "%.2fx floor (goal <= 1.5)", verifyCached.Median() / statFloor.Median());
    PrintRow("verify, complete valid cache", verifyCached, ratio, true);
    snprintf(ratio, sizeof ratio, "%.2fx floor", loadAndVerify.Median() / statFloor.Median());
    PrintRow("load cache file + verify", loadAndVerify, ratio, true);
    PrintRow("sha256sum over every file (xargs)", sha256sum, "1.00", false);
    snprintf(ratio, sizeof ratio, "%.2fx faster than sha256sum (goal 4)", sha256sum.Median() / verifyUncached.Median());
    PrintRow("verify, no cache (every file hashed)", verifyUncached, ratio, true);
    PrintRow("sha256sum, one 256 MB file", largeSha256sum, "1.00", false);
    snprintf(ratio, sizeof ratio, "%.2fx faster than sha256sum", largeSha256sum.Median() / largeOurs.Median());
    PrintRow("HashFileSha256, the same file", largeOurs, ratio, true);
    printf("\npeak MB: resident set at the pass's peak; growth MB: above the resident set when the pass\n"
           "began (the manifest entries themselves are already resident).\n");
  }
  platform::RemoveTree(base);
  return result;
}
