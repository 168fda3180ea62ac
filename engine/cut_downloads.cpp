/*
 * Carries the paths of unfinished downloads from one session to the next in a small text file.
 * Settling matches the previous session's paths against the entries now due, deletes leftovers
 * that find no match and adds up the bytes of those that do. Listing then writes this session's
 * paths over the old ones, so settling has to run first, while the old list can still be read.
 */
#include "engine/cut_downloads.h"

#include <string_view>
#include <unordered_map>

#include "pipeline/download_worker.h"
#include "pipeline/messages.h"
#include "platform/files.h"
#include "support/paths.h"
#include "support/read_small_file.h"
#include "support/replace_file.h"
#include "support/work_folder.h"

namespace {

std::u16string ListPath(const std::u16string& installDir) { return WorkFilePath(installDir, kCutDownloadsName); }

}  // namespace

uint64_t SettleCutDownloads(const std::u16string& installDir, const std::vector<ManifestEntry>& toDownload,
                            bool sessionHasStore) {
  std::string text;
  std::string error;
  if (ReadSmallFile(ListPath(installDir), &text, &error) != 1) return 0;
  std::unordered_map<std::string_view, const ManifestEntry*> resumed;
  for (const ManifestEntry& entry : toDownload) {
    if (IsStoreFile(sessionHasStore, entry)) resumed.emplace(entry.path, &entry);
  }
  uint64_t heldBytes = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts.
    if (end == std::string::npos) end = text.size();
    std::string_view path(text.data() + start, end - start);
    start = end + 1;
    std::u16string leftover;
    // A line that gives no local path is skipped before anything is deleted.
    if (path.empty() || !ManifestPathToLocal(installDir, path, &leftover)) continue;
    leftover += kDownloadSuffix;
    auto kept = resumed.find(path);
    if (kept == resumed.end()) {
      platform::DeleteRegularFile(leftover);
      continue;
    }
    platform::PathInfo info;
    if (platform::GetPathInfo(leftover, &info) && !info.isDirectory) {
      uint64_t size = (uint64_t)kept->second->size;
      // With 700 bytes on disk for an entry of 500, only 500 count.
      heldBytes += info.size < size ? info.size : size;
    }
    resumed.erase(kept);  // a path listed twice holds its bytes once
  }
  return heldBytes;
}

void ListCutDownloads(const std::u16string& installDir, const std::vector<ManifestEntry>& toDownload,
                      bool sessionHasStore) {
  std::string text;
  for (const ManifestEntry& entry : toDownload) {
    // The newline ends each path where settling splits the text.
    if (IsStoreFile(sessionHasStore, entry)) text += entry.path + "\n";
  }
  if (text.empty()) {
    ForgetCutDownloads(installDir);
  } else {
    // A list that cannot be written leaves the old one, or none: a leftover it misses is still
    // resumed when its file is downloaded, and only one whose file needs nothing more stays.
    ReplaceFileWhole(ListPath(installDir), text);
  }
}

void ForgetCutDownloads(const std::u16string& installDir) { platform::DeleteRegularFile(ListPath(installDir)); }
