/*
 * Checks the chunk store against the release in a published folder from the top down: the
 * manifest, the release's list, the index of each large file, then the chunks those indexes name.
 * Lists and indexes are read on the calling thread, which gathers every chunk once under its
 * digest; RunJobs then decodes the chunks in parallel. A job leaves its finding in its own slot,
 * and the findings join the report after the jobs are done. A bad list, index or chunk is reported
 * and the check goes on.
 */
#include "tools/publish/store_check.h"

#include <map>
#include <set>

#include "pipeline/chunk_index.h"
#include "pipeline/chunk_store.h"
#include "platform/files.h"
#include "records/manifest_reader.h"
#include "support/format.h"
#include "support/read_small_file.h"
#include "tools/publish/gzip_file_check.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/store_publish.h"
#include "tools/publish/store_release_list.h"

namespace {

// A chunk some index names, with the first file that needs it.
struct ChunkCheck {
  std::string digest;
  // Length of the decoded chunk as the index gives it, not the size of the gzip file.
  uint32_t length = 0;
  std::string file;
};

// The switch has no default, so a compiler can warn when a new fault lacks a case; the return
// after it answers for a value outside the enumeration.
const char* IndexFaultText(ChunkIndexFault fault) {
  switch (fault) {
    case ChunkIndexFault::None:
    case ChunkIndexFault::NotAnIndex: return publish_text::kIndexNotAnIndex;
    case ChunkIndexFault::TooManyChunks: return publish_text::kIndexTooManyChunks;
    case ChunkIndexFault::WrongLength: return publish_text::kIndexWrongLength;
    case ChunkIndexFault::Damaged: return publish_text::kIndexDamaged;
    case ChunkIndexFault::BadParams: return publish_text::kIndexBadParams;
    case ChunkIndexFault::ChunkLength: return publish_text::kIndexChunkLength;
    case ChunkIndexFault::SizeMismatch: return publish_text::kIndexSizeMismatch;
  }
  return publish_text::kIndexNotAnIndex;
}

// Gives the problem as text, or an empty string for a good chunk; CheckStore relies on empty
// meaning good.
std::string CheckChunk(const std::u16string& folder, const ChunkCheck& chunk) {
  std::string objectPath = ChunkObjectPath(chunk.digest);
  std::string label = StoreLabel(objectPath);
  GzipContents contents;
  ReadGzipFile(StoreLocalPath(folder, objectPath), &contents);
  if (contents.verdict == GzipVerdict::Missing) return FormatText(publish_text::kCheckMissingChunk, label);
  if (contents.verdict == GzipVerdict::Unreadable) return FormatText(publish_text::kCheckUnreadableGz, label, contents.detail);
  if (contents.verdict != GzipVerdict::Good) {
    return FormatText(publish_text::kCheckDamagedChunk, label, GzipVerdictProblem(contents.verdict));
  }
  // The digest ties the bytes to the object's name, the length ties them to the index. A chunk
  // that matches its name still fails here when the index gives another length.
  if (contents.size != chunk.length || contents.sha256 != chunk.digest) {
    return FormatText(publish_text::kCheckChunkContent, label);
  }
  return std::string();
}

// The release's list in the store; false (with the problem listed) when it cannot be compared.
bool ReadReleaseList(const std::u16string& folder, int64_t version, std::set<std::string>* listed,
                     CheckReport* report) {
  std::string objectPath = StoreReleaseListPath(version);
  std::string label = StoreLabel(objectPath);
  std::string text;
  std::string error;
  int read = ReadSmallFile(StoreLocalPath(folder, objectPath), &text, &error);
  std::vector<std::string> digests;
  // ReadSmallFile gives 1 for a file that was read, 0 for a missing one and a negative number for
  // one that cannot be read, with the reason in error.
  if (read == 0) {
    report->problems.push_back({label, FormatText(publish_text::kCheckMissingReleaseList, label, version)});
  } else if (read < 0) {
    report->problems.push_back({label, FormatText(publish_text::kCheckUnreadableGz, label, error)});
  } else if (!ParseStoreReleaseList(text, &digests)) {
    report->problems.push_back({label, FormatText(publish_text::kCheckDamagedReleaseList, label)});
  } else {
    listed->insert(digests.begin(), digests.end());
    return true;
  }
  return false;
}

}  // namespace

void CheckStore(const std::u16string& folder, int jobs, const ProgressCallback& progress, CheckReport* report) {
  // A folder published before the store existed has none to check; a record that names one
  // anyway is the release check's to report.
  if (!platform::PathExists(StoreFolderPath(folder))) return;
  std::string text;
  std::string error;
  Manifest manifest;
  if (ReadSmallFile(folder + u"\\" + kManifestName, &text, &error) != 1 ||
      !ReadManifest(text, folder + u"\\" + kFilesFolder, &manifest)) {
    return;
  }
  text = std::string();

  std::set<std::string> listed;
  bool haveList = ReadReleaseList(folder, manifest.version, &listed, report);
  std::string listLabel = StoreLabel(StoreReleaseListPath(manifest.version));
  std::set<std::string> indexesSeen;
  std::map<std::string, ChunkCheck> chunks;
  for (const ManifestEntry& entry : manifest.entries) {
    // A file exactly at the threshold needs an index. The digest test keeps a malformed sha256
    // from being made into an object path.
    if ((uint64_t)entry.size < kStoreFileThreshold || !IsDigestText(entry.sha256)) continue;
    // Files with the same content share one index, so it is read once and its problems go under
    // the first path that has it.
    if (!indexesSeen.insert(entry.sha256).second) continue;
    // Without a usable list this is skipped: the one problem ReadReleaseList added stands, rather
    // than one more for every large file.
    if (haveList && !listed.count(entry.sha256)) {
      report->problems.push_back({entry.path, FormatText(publish_text::kCheckNotInReleaseList, listLabel)});
    }
    std::string objectPath = IndexObjectPath(entry.sha256);
    std::string label = StoreLabel(objectPath);
    std::string bytes;
    int read = ReadSmallFile(StoreLocalPath(folder, objectPath), &bytes, &error);
    ChunkIndex index;
    ChunkIndexFault fault = ChunkIndexFault::None;
    if (read == 0) {
      report->problems.push_back({entry.path, FormatText(publish_text::kCheckMissingIndex, label)});
    } else if (read < 0) {
      report->problems.push_back({entry.path, FormatText(publish_text::kCheckUnreadableGz, label, error)});
    } else if (!ParseChunkIndex(bytes, &index, &fault)) {
      report->problems.push_back({entry.path, FormatText(publish_text::kCheckDamagedIndex, label, IndexFaultText(fault))});
    } else if (index.fileSize != (uint64_t)entry.size) {
      report->problems.push_back({entry.path, FormatText(publish_text::kCheckIndexSize, label, index.fileSize, entry.size)});
    } else {
      // emplace leaves an existing entry alone, so a chunk that files A and B share is decoded
      // once and reported under A, the earlier in the manifest.
      for (const ChunkRef& chunk : index.chunks) chunks.emplace(chunk.sha256, ChunkCheck{chunk.sha256, chunk.length, entry.path});
    }
  }

  std::vector<const ChunkCheck*> work;
  JobProgress counters;
  for (const auto& [digest, chunk] : chunks) {
    // Pointers into the map stay valid because nothing is added to chunks after this point.
    work.push_back(&chunk);
    counters.bytesTotal += chunk.length;
  }
  counters.filesTotal = work.size();
  std::vector<std::string> found(work.size());
  bool allRan = RunJobs(
      work.size(), UsefulJobCount(jobs),
      [&](size_t i, size_t) {
        // The vector has its full size before the jobs start and each job writes only element i,
        // so no lock is needed.
        found[i] = CheckChunk(folder, *work[i]);
        counters.bytesDone += work[i]->length;
        ++counters.filesDone;
      },
      [&] {
        if (progress) progress(counters);
      });
  // A chunk whose job never ran has an empty slot, which looks just like a good one; this entry is
  // what tells that the check was not complete.
  if (!allRan) report->problems.push_back({"--jobs", publish_text::kThreadStartFailed});
  for (size_t i = 0; i < work.size(); ++i) {
    // work follows the map's order, so problems come out sorted by digest whichever thread
    // finished first.
    if (!found[i].empty()) report->problems.push_back({work[i]->file, std::move(found[i])});
  }
}
