#include "records/verification_cache.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "support/paths.h"
#include "support/work_folder.h"

namespace {

// The file is read in blocks of this size.
constexpr size_t kReadBlock = 65536;
// A longer line is skipped whole: no record the launcher writes comes near it, and taking its
// pieces as lines of their own would read the end of a long path as a record.
constexpr size_t kMaxLineBytes = 65536;
// For sizing the table before a load: the usual length of a record line, and a bound that a file
// far larger than any release's cache does not pass on to the allocation.
constexpr uint64_t kTypicalLineBytes = 128;
constexpr uint64_t kMaxReserve = 1u << 20;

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

// One record line, its fields left in place; false for the version line and a damaged line.
bool ParseRecordLine(std::string_view line, std::string_view* path, uint64_t* size, uint64_t* writeTime,
                     std::string_view* sha256) {
  if (!line.empty() && line.front() == 'v') return false;
  size_t first = line.find('\t');
  if (first == std::string_view::npos) return false;
  size_t second = line.find('\t', first + 1);
  if (second == std::string_view::npos) return false;
  size_t third = line.find('\t', second + 1);
  if (third == std::string_view::npos) return false;
  *path = line.substr(third + 1);
  while (!path->empty() && (path->back() == '\r' || path->back() == '\n')) path->remove_suffix(1);
  *size = ReadUnsigned(line.substr(0, first));
  *writeTime = ReadUnsigned(line.substr(first + 1, second - first - 1));
  *sha256 = line.substr(second + 1, third - second - 1);
  return true;
}

void ReadLine(std::string_view line, VerificationCache* cache) {
  std::string_view path, sha256;
  CacheRecord record;
  if (!ParseRecordLine(line, &path, &record.size, &record.writeTime, &sha256)) return;
  record.sha256.assign(sha256);
  cache->insert_or_assign(std::string(path), std::move(record));
}

// Hands take(line, ended) every line of the file, without its line feed, until take returns false.
// ended is false for a last line that has no line end.
template <typename Take>
void ForEachLine(FILE* file, Take take) {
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
      if (!tooLong && !take(std::string_view(line), true)) return;
      line.clear();
      tooLong = false;
      rest.remove_prefix(feed + 1);
    }
  }
  if (!tooLong && !line.empty()) take(std::string_view(line), false);
}

// The cache file's first line.
std::string VersionLine(int32_t version) {
  char text[16];
  snprintf(text, sizeof text, "v%" PRId32, version);
  return text;
}

// The journal's first line: the cache file it adds to, by size and write time, as the cache
// itself recognises a file.
std::string JournalHeader(uint64_t size, uint64_t writeTime) {
  char text[64];
  snprintf(text, sizeof text, "base\t%" PRIu64 "\t%" PRIu64, size, writeTime);
  return text;
}

void WriteRecord(FILE* file, const std::string& path, const CacheRecord& record) {
  fprintf(file, "%" PRIu64 "\t%" PRIu64 "\t", record.size, record.writeTime);
  fwrite(record.sha256.data(), 1, record.sha256.size(), file);
  fputc('\t', file);
  fwrite(path.data(), 1, path.size(), file);
  fputc('\n', file);
}

// A write that failed on the way (disk full) leaves the stream's error flag set even when the
// final flush succeeds; such a file is incomplete.
bool CloseWritten(FILE* file) {
  bool written = !ferror(file);
  return fclose(file) == 0 && written;
}

// Adds the records to the journal; false when they may not all have reached it. The journal is
// written in place, unlike the cache file: copying it for every addition would cost what it holds
// again. Its reader takes a line only once the line end has followed it, and the first line
// ties it to one cache file, so a half-written addition is never taken for a record.
bool AppendToJournal(const std::u16string& installFolder, const VerificationCache& cache,
                     const std::vector<std::string>& changedPaths, SavedCache* saved) {
  // The first addition after a whole save starts the journal afresh: the save removed the old one.
  FILE* file = platform::OpenStream(CacheJournalPath(installFolder), saved->journalStarted ? "ab" : "wb");
  if (!file) return false;
  if (!saved->journalStarted) {
    std::string header = JournalHeader(saved->size, saved->writeTime) + "\n";
    fwrite(header.data(), 1, header.size(), file);
  }
  for (const std::string& path : changedPaths) {
    auto found = cache.find(path);
    if (found != cache.end()) WriteRecord(file, found->first, found->second);
  }
  saved->journalStarted = true;
  return CloseWritten(file);
}

}  // namespace

std::u16string CacheFilePath(const std::u16string& installFolder) {
  return WorkFilePath(installFolder, kCacheFileName);
}

std::u16string CacheJournalPath(const std::u16string& installFolder) {
  return WorkFilePath(installFolder, kCacheJournalName);
}

void LoadCache(const std::u16string& installFolder, VerificationCache* cache, LoadedCache* loaded) {
  LoadedCache found;
  std::u16string base = CacheFilePath(installFolder);
  FILE* file = platform::OpenStream(base, "rb");
  if (!file) {
    if (loaded) *loaded = found;
    return;
  }
  bool startedEmpty = cache->empty();
  // Sized for the file once, instead of growing through a dozen rehashes of every record: its
  // lines run to some 120 bytes each (a digest, two numbers and a path).
  uint64_t size = 0;
  uint64_t writeTime = 0;
  bool known = GetFileSizeAndTime(base, &size, &writeTime);
  if (known) cache->reserve(cache->size() + (size_t)std::min<uint64_t>(size / kTypicalLineBytes, kMaxReserve));
  size_t lines = 0;
  bool lastEnded = true;
  ForEachLine(file, [&](std::string_view line, bool ended) {
    lastEnded = ended;
    if (lines++ == 0 && !line.empty() && line.front() == 'v') {
      found.versionLine.assign(line);
      return true;
    }
    ReadLine(line, cache);
    return true;
  });
  found.records = cache->size();
  // A damaged line, a path recorded twice, a last line cut short or a read that failed on the way
  // all make the file other than what a save of these records writes.
  size_t recordLines = lines - (found.versionLine.empty() ? 0 : 1);
  found.exact = startedEmpty && lastEnded && !ferror(file) && recordLines == found.records;
  fclose(file);
  if (loaded) *loaded = found;

  // A journal left beside another cache file (a whole save whose removal of the journal did not
  // reach the disk, or a launcher that keeps no journal and rewrote the cache file) would bring
  // back records that file dropped.
  if (!known) return;
  file = platform::OpenStream(CacheJournalPath(installFolder), "rb");
  if (!file) return;
  std::string header = JournalHeader(size, writeTime);
  bool first = true;
  ForEachLine(file, [&](std::string_view line, bool ended) {
    if (first) {
      first = false;
      if (loaded) loaded->journal = ended && line == header;
      return ended && line == header;
    }
    // Additions go on at the end: a line cut short by a crash may stand for another path.
    if (ended) ReadLine(line, cache);
    return true;
  });
  fclose(file);
}

bool ForEachSavedRecord(const std::u16string& installFolder,
                        const std::function<bool(std::string_view path, uint64_t size, uint64_t writeTime)>& take) {
  FILE* file = platform::OpenStream(CacheFilePath(installFolder), "rb");
  if (!file) return false;
  bool whole = true;
  ForEachLine(file, [&](std::string_view line, bool) {
    std::string_view path, sha256;
    uint64_t size = 0;
    uint64_t writeTime = 0;
    if (!ParseRecordLine(line, &path, &size, &writeTime, &sha256)) return true;
    whole = take(path, size, writeTime);
    return whole;
  });
  // A read that failed part of the way ends the lines as the end of the file would.
  whole = whole && !ferror(file);
  fclose(file);
  return whole;
}

SavedCache SaveCache(const std::u16string& installFolder, const VerificationCache& cache, int32_t version) {
  SavedCache saved;
  platform::CreateFolder(WorkFolderPath(installFolder));
  std::u16string target = CacheFilePath(installFolder);
  std::u16string temporary = target + u".tmp";
  FILE* file = platform::OpenStream(temporary, "wb");
  if (!file) return saved;
  std::string versionLine = VersionLine(version) + "\n";
  fwrite(versionLine.data(), 1, versionLine.size(), file);
  // std::string orders its bytes as unsigned values, so UTF-8 paths sort after ASCII ones.
  std::vector<const VerificationCache::value_type*> ordered;
  ordered.reserve(cache.size());
  for (const auto& item : cache) ordered.push_back(&item);
  std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->first < b->first; });
  for (const auto* item : ordered) WriteRecord(file, item->first, item->second);
  // An incomplete file must not replace the old one.
  if (!CloseWritten(file)) {
    platform::DeleteRegularFile(temporary);
    return saved;
  }
  // The journal goes before the new file comes: a crash between the two leaves the old cache file
  // without its additions, which only costs the next session some hashing.
  std::u16string journal = CacheJournalPath(installFolder);
  bool journalGone = platform::DeleteRegularFile(journal) || !platform::PathExists(journal);
  saved.whole = platform::MoveReplacing(temporary, target) && journalGone &&
                GetFileSizeAndTime(target, &saved.size, &saved.writeTime);
  return saved;
}

void SaveCacheChanges(const std::u16string& installFolder, const VerificationCache& cache,
                      const std::vector<std::string>& changedPaths, SavedCache* saved) {
  if (saved->whole && AppendToJournal(installFolder, cache, changedPaths, saved)) return;
  *saved = SaveCache(installFolder, cache, 0);
}

bool CacheFileHolds(const LoadedCache& loaded, const VerificationCache& cache, int32_t version) {
  return loaded.exact && !loaded.journal && loaded.records == cache.size() && loaded.versionLine == VersionLine(version);
}

SavedCache KeepCacheFile(const std::u16string& installFolder) {
  SavedCache kept;
  std::u16string journal = CacheJournalPath(installFolder);
  bool journalGone = !platform::PathExists(journal) || platform::DeleteRegularFile(journal);
  kept.whole = journalGone && GetFileSizeAndTime(CacheFilePath(installFolder), &kept.size, &kept.writeTime);
  return kept;
}
