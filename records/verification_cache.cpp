#include "records/verification_cache.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "support/work_folder.h"

namespace {

// The file is read in blocks of this size.
constexpr size_t kReadBlock = 65536;
// A longer line is skipped whole: no record the launcher writes comes near it, and taking its
// pieces as lines of their own would read the end of a long path as a record.
constexpr size_t kMaxLineBytes = 65536;

// Leading white space skipped, then decimal digits up to the first other character. No digits
// read as 0; a value too large for 64 bits stays at the largest one, and so never matches a file.
uint64_t ReadUnsigned(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  uint64_t value = 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    uint64_t digit = (uint64_t)(text[i] - '0');
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

void ReadLine(std::string_view line, VerificationCache* cache) {
  if (!line.empty() && line.front() == 'v') return;
  size_t first = line.find('\t');
  if (first == std::string_view::npos) return;
  size_t second = line.find('\t', first + 1);
  if (second == std::string_view::npos) return;
  size_t third = line.find('\t', second + 1);
  if (third == std::string_view::npos) return;
  std::string_view path = line.substr(third + 1);
  while (!path.empty() && (path.back() == '\r' || path.back() == '\n')) path.remove_suffix(1);
  CacheRecord record;
  record.size = ReadUnsigned(line.substr(0, first));
  record.writeTime = ReadUnsigned(line.substr(first + 1, second - first - 1));
  record.sha256.assign(line.substr(second + 1, third - second - 1));
  cache->insert_or_assign(std::string(path), std::move(record));
}

}  // namespace

std::u16string CacheFilePath(const std::u16string& installFolder) {
  return WorkFilePath(installFolder, kCacheFileName);
}

void LoadCache(const std::u16string& installFolder, VerificationCache* cache) {
  FILE* file = platform::OpenStream(CacheFilePath(installFolder), "rb");
  if (!file) return;
  std::vector<char> block(kReadBlock);
  std::string line;
  bool tooLong = false;
  while (size_t got = fread(block.data(), 1, block.size(), file)) {
    std::string_view rest(block.data(), got);
    while (!rest.empty()) {
      size_t feed = rest.find('\n');
      std::string_view part = rest.substr(0, feed);
      if (line.size() + part.size() > kMaxLineBytes) {
        tooLong = true;
        line.clear();
      } else if (!tooLong) {
        line.append(part);
      }
      if (feed == std::string_view::npos) break;
      if (!tooLong) ReadLine(line, cache);
      line.clear();
      tooLong = false;
      rest.remove_prefix(feed + 1);
    }
  }
  // The last line may have no line end.
  if (!tooLong && !line.empty()) ReadLine(line, cache);
  fclose(file);
}

void SaveCache(const std::u16string& installFolder, const VerificationCache& cache, int32_t version) {
  platform::CreateFolder(WorkFolderPath(installFolder));
  std::u16string target = CacheFilePath(installFolder);
  std::u16string temporary = target + u".tmp";
  FILE* file = platform::OpenStream(temporary, "wb");
  if (!file) return;
  fprintf(file, "v%" PRId32 "\n", version);
  // std::string orders its bytes as unsigned values, so UTF-8 paths sort after ASCII ones.
  std::vector<const VerificationCache::value_type*> ordered;
  ordered.reserve(cache.size());
  for (const auto& item : cache) ordered.push_back(&item);
  std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->first < b->first; });
  for (const auto* item : ordered) {
    const auto& [path, record] = *item;
    fprintf(file, "%" PRIu64 "\t%" PRIu64 "\t", record.size, record.writeTime);
    fwrite(record.sha256.data(), 1, record.sha256.size(), file);
    fputc('\t', file);
    fwrite(path.data(), 1, path.size(), file);
    fputc('\n', file);
  }
  // A write that failed on the way (disk full) leaves the stream's error flag set even when the
  // final flush succeeds; such a file is incomplete and must not replace the old one.
  bool written = !ferror(file);
  bool closed = fclose(file) == 0;
  if (written && closed) {
    platform::MoveReplacing(temporary, target);
  } else {
    platform::DeleteRegularFile(temporary);
  }
}
