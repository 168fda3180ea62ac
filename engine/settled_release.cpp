#include "engine/settled_release.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "engine/messages.h"
#include "platform/files.h"
#include "platform/folder_lookup.h"
#include "records/verification_cache.h"
#include "support/paths.h"
#include "support/read_small_file.h"
#include "support/replace_file.h"
#include "support/work_folder.h"

namespace {

// The status line is set once per this many files, as the verification pass sets it.
constexpr size_t kStatusEvery = 64;
constexpr size_t kDigestLength = 64;
// The fields of the first line.
constexpr size_t kHeadFields = 7;

std::u16string SettledPath(const std::u16string& installDir) { return WorkFilePath(installDir, kSettledReleaseName); }

// Decimal digits only, nothing else, within 64 bits.
bool ReadNumber(std::string_view text, uint64_t* value) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (uint64_t)(c - '0');
  }
  *value = result;
  return true;
}

bool IsDigestText(std::string_view text) {
  if (text.size() != kDigestLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

bool ReadSettledRelease(const std::u16string& installDir, SettledRelease* out) {
  std::string text, error;
  if (ReadSmallFile(SettledPath(installDir), &text, &error) != 1) return false;
  std::string_view rest(text);
  size_t feed = rest.find('\n');
  if (feed == std::string_view::npos) return false;
  std::string_view head = rest.substr(0, feed);
  rest.remove_prefix(feed + 1);
  std::string_view fields[kHeadFields];
  for (size_t i = 0; i < kHeadFields; ++i) {
    size_t tab = head.find('\t');
    if ((tab == std::string_view::npos) != (i == kHeadFields - 1)) return false;
    fields[i] = head.substr(0, tab);
    head.remove_prefix(tab == std::string_view::npos ? head.size() : tab + 1);
  }
  uint64_t numbers[kHeadFields - 1] = {};
  for (size_t i = 1; i < kHeadFields; ++i) {
    if (!ReadNumber(fields[i], &numbers[i - 1])) return false;
  }
  if (!IsDigestText(fields[0]) || numbers[0] > (uint64_t)INT64_MAX || numbers[1] > (uint64_t)UINT32_MAX) return false;
  SettledRelease settled;
  settled.manifestSha256.assign(fields[0]);
  settled.manifestSize = (int64_t)numbers[0];
  settled.version = (int32_t)(uint32_t)numbers[1];
  settled.elements = (size_t)numbers[2];
  settled.records = (size_t)numbers[3];
  settled.cacheSize = numbers[4];
  settled.cacheWriteTime = numbers[5];
  // Every retired path ends with its line feed: a file cut short names none by halves.
  while (!rest.empty()) {
    feed = rest.find('\n');
    if (feed == std::string_view::npos) return false;
    settled.retired.emplace_back(rest.substr(0, feed));
    rest.remove_prefix(feed + 1);
  }
  *out = std::move(settled);
  return true;
}

void KeepSettledRelease(const std::u16string& installDir, const SettledRelease& settled) {
  char head[256];
  snprintf(head, sizeof head, "\t%" PRId64 "\t%" PRIu32 "\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\n",
           settled.manifestSize, (uint32_t)settled.version, (uint64_t)settled.elements, (uint64_t)settled.records,
           settled.cacheSize, settled.cacheWriteTime);
  std::string text = settled.manifestSha256 + head;
  for (const std::string& path : settled.retired) {
    // A path with a line feed could not be told from two; the file is then not written at all.
    if (path.find('\n') != std::string::npos) return;
    text += path;
    text += '\n';
  }
  ReplaceFileWhole(SettledPath(installDir), text);
}

void ForgetSettledRelease(const std::u16string& installDir) {
  std::u16string path = SettledPath(installDir);
  if (platform::PathExists(path)) platform::DeleteRegularFile(path);
}

SettledCheck CheckSettledFolder(const std::u16string& installDir, const SettledRelease& settled, StatusBoard& board) {
  // The cache file the settled session saved: another one (an older launcher's, a later session's)
  // may hold other records, of other digests. A journal needs no look of its own: every session
  // that starts one saves the cache file whole first.
  uint64_t cacheSize = 0;
  uint64_t cacheWriteTime = 0;
  if (!GetFileSizeAndTime(CacheFilePath(installDir), &cacheSize, &cacheWriteTime) || cacheSize != settled.cacheSize ||
      cacheWriteTime != settled.cacheWriteTime) {
    return SettledCheck::Doubtful;
  }
  SetPhase(board, UpdatePhase::Verifying);
  board.filesTotal.exchange((int32_t)settled.records);
  board.filesDone.exchange(0);

  std::u16string local;  // one buffer for every path
  platform::FolderLookup lookup;
  size_t seen = 0;
  bool cancelled = false;
  bool intact = ForEachSavedRecord(installDir, [&](std::string_view path, uint64_t size, uint64_t writeTime) {
    if (seen % kStatusEvery == 0) {
      if (CancelRequested(board)) {
        cancelled = true;
        return false;
      }
      SetStatus(board, kStatusCheckingFiles);
    }
    ++seen;
    uint64_t fileSize = 0;
    uint64_t fileTime = 0;
    if (!ManifestPathToLocal(installDir, path, &local) || !GetFileSizeAndTime(lookup, local, &fileSize, &fileTime) ||
        fileSize != size || fileTime != writeTime) {
      return false;
    }
    board.filesDone.fetch_add(1);
    return true;
  });
  if (cancelled) return SettledCheck::Cancelled;
  if (!intact || seen != settled.records) return SettledCheck::Doubtful;
  for (const std::string& path : settled.retired) {
    platform::PathInfo info;
    // A folder is never deleted by the whole way either.
    if (ManifestPathToLocal(installDir, path, &local) && platform::GetPathInfo(local, &info) && !info.isDirectory) {
      return SettledCheck::Doubtful;
    }
  }
  return SettledCheck::Intact;
}
