/*
 * Deletes from the chunk store what the kept releases do not need, in two phases. PruneStore first
 * picks the versions to keep and reads their lists and then the indexes those name, building one
 * set of file digests and one of chunk digests; a failure here returns with report->error set
 * before any deletion. The second phase removes the other lists, then the indexes and chunks
 * absent from those sets. A failed deletion goes into report->failures and the work goes on, so
 * the result is false though the rest is gone.
 */
#include "tools/publish/store_prune.h"

#include <algorithm>
#include <set>

#include "pipeline/chunk_index.h"
#include "pipeline/chunk_store.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "support/format.h"
#include "support/read_small_file.h"
#include "support/text.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/store_publish.h"
#include "tools/publish/store_release_list.h"
#include "tools/publish/system_error.h"

namespace {

// Reads one store object whole; false with report->error set when it is missing or unreadable.
bool ReadObject(const std::u16string& outFolder, const std::string& objectPath, std::string* bytes,
                PruneReport* report) {
  std::string error;
  int read = ReadSmallFile(StoreLocalPath(outFolder, objectPath), bytes, &error);
  if (read == 1) return true;
  report->error = FormatText(publish_text::kPruneUnreadable, StoreLabel(objectPath),
                             read == 0 ? std::string(publish_text::kPruneMissing) : error);
  return false;
}

// Shared by lists, indexes and chunks: counter points to the report's count for the kind at hand.
// The count and the bytes grow only after the deletion succeeded.
void Remove(const std::u16string& local, const std::string& label, uint64_t size, size_t* counter,
            PruneReport* report) {
  // Windows refuses to delete a file that is marked read-only.
  platform::ClearReadOnly(local);
  if (!platform::DeleteRegularFile(local)) {
    report->failures.push_back(SystemFailure(publish_text::kPruneCannotDelete, label));
    return;
  }
  ++*counter;
  report->bytesRemoved += size;
}

// Every object of one kind ("chunks" or "index") whose digest is not in keep goes. Only names the
// store itself gives are looked at: "<xx>/<digest><suffix>" with xx the digest's first two digits.
void RemoveUnneeded(const std::u16string& outFolder, const char* folder, const char* suffix,
                    const std::set<std::string>& keep, size_t* counter, PruneReport* report) {
  std::u16string local = StoreLocalPath(outFolder, folder);
  std::vector<platform::FolderEntry> groups;
  platform::ListFolder(local, &groups);
  std::string suffixText = suffix;
  for (const platform::FolderEntry& group : groups) {
    std::string groupName = WideToUtf8(group.name);
    if (group.kind != platform::FolderEntryKind::Folder || groupName.size() != 2) continue;
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder(local + u"\\" + group.name, &entries);
    for (const platform::FolderEntry& entry : entries) {
      std::string name = WideToUtf8(entry.name);
      // The length is tested first: compare throws when its start lies past the end of the name,
      // and substr below needs a full digest.
      if (entry.kind != platform::FolderEntryKind::File || name.size() != kDigestTextLength + suffixText.size() ||
          name.compare(kDigestTextLength, std::string::npos, suffixText) != 0) {
        continue;
      }
      std::string digest = name.substr(0, kDigestTextLength);
      // A digest that starts with "ab" but lies in folder "cd" is not where the store would put
      // it, so it is left alone like any foreign file.
      if (!IsDigestText(digest) || digest.compare(0, 2, groupName) != 0 || keep.count(digest)) continue;
      // Used for the message only; the deletion goes by the names the folder listing gave.
      std::string objectPath = std::string(folder) + "/" + groupName + "/" + name;
      Remove(local + u"\\" + group.name + u"\\" + entry.name, StoreLabel(objectPath), entry.size, counter, report);
    }
  }
}

std::string VersionsText(const std::vector<int64_t>& versions) {
  std::string text;
  for (int64_t version : versions) {
    if (!text.empty()) text.append(", ");
    text.append(std::to_string(version));
  }
  return text;
}

}  // namespace

bool PruneStore(const std::u16string& outFolder, int64_t keep, int64_t currentVersion, PruneReport* report) {
  std::u16string listsFolder = StoreLocalPath(outFolder, kStoreReleasesFolder);
  std::vector<platform::FolderEntry> entries;
  platform::ListFolder(listsFolder, &entries);
  std::vector<std::pair<int64_t, platform::FolderEntry>> lists;
  for (const platform::FolderEntry& entry : entries) {
    int64_t version = 0;
    // A file whose name does not parse as a release list is neither counted among the last
    // releases nor deleted.
    if (entry.kind == platform::FolderEntryKind::File && ParseStoreReleaseListName(WideToUtf8(entry.name), &version)) {
      lists.emplace_back(version, entry);
    }
  }
  // Highest version first, so that the first keep entries are the latest releases.
  std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<int64_t>& kept = report->keptVersions;
  // With lists 9, 8, 7 and 5 and keep 2, this keeps 9 and 8. If the current version is 5, it is
  // added below, and only the list of 7 goes. A keep larger than the number of lists keeps them
  // all.
  for (size_t i = 0; i < lists.size() && (int64_t)i < keep; ++i) kept.push_back(lists[i].first);
  // The release players read now is never pruned away, whatever its number.
  if (currentVersion >= 0 && std::find(kept.begin(), kept.end(), currentVersion) == kept.end()) {
    // Added even when the store has no list for it; reading that list then fails below and nothing
    // is removed.
    kept.push_back(currentVersion);
    // An ascending sort over reversed iterators, which leaves the vector highest first again.
    std::sort(kept.rbegin(), kept.rend());
  }

  // Reached when the store has no lists and there is no current version; going on with empty sets
  // would remove every index and chunk.
  if (kept.empty()) {
    report->error = FormatText(publish_text::kPruneNoReleases, StoreLabel(kStoreReleasesFolder));
    return false;
  }

  // What the kept releases need, read whole before anything goes.
  std::set<std::string> files;
  for (int64_t version : kept) {
    std::string text;
    std::vector<std::string> digests;
    if (!ReadObject(outFolder, StoreReleaseListPath(version), &text, report)) return false;
    if (!ParseStoreReleaseList(text, &digests)) {
      report->error = FormatText(publish_text::kPruneUnreadable, StoreLabel(StoreReleaseListPath(version)),
                                 publish_text::kPruneDamaged);
      return false;
    }
    files.insert(digests.begin(), digests.end());
  }
  std::set<std::string> chunks;
  // files is a set, so an index that several kept releases share is read once.
  for (const std::string& digest : files) {
    std::string bytes;
    ChunkIndex index;
    if (!ReadObject(outFolder, IndexObjectPath(digest), &bytes, report)) return false;
    if (!ParseChunkIndex(bytes, &index)) {
      report->error = FormatText(publish_text::kPruneUnreadable, StoreLabel(IndexObjectPath(digest)),
                                 publish_text::kPruneDamaged);
      return false;
    }
    // One kept index naming a chunk is enough to keep it, whatever else used it.
    for (const ChunkRef& chunk : index.chunks) chunks.insert(chunk.sha256);
  }

  for (const auto& [version, entry] : lists) {
    if (std::find(kept.begin(), kept.end(), version) != kept.end()) continue;
    Remove(listsFolder + u"\\" + entry.name, StoreLabel(StoreReleaseListPath(version)), entry.size,
           &report->listsRemoved, report);
  }
  // An index is named by the digest of the file it describes, so the file digests from the lists
  // serve directly as the indexes to keep.
  RemoveUnneeded(outFolder, kIndexFolder, kIndexSuffix, files, &report->indexesRemoved, report);
  RemoveUnneeded(outFolder, kChunkFolder, kChunkSuffix, chunks, &report->chunksRemoved, report);
  return report->failures.empty();
}

std::string PruneSummary(const PruneReport& report) {
  return FormatText(publish_text::kPruneSummary, VersionsText(report.keptVersions), report.listsRemoved,
                    report.indexesRemoved, report.chunksRemoved, FormatMegabytes(report.bytesRemoved));
}
