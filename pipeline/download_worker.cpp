#include "pipeline/download_worker.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "net/https_connection.h"
#include "pipeline/chunk_patch.h"
#include "pipeline/chunk_store.h"
#include "pipeline/file_fetch.h"
#include "pipeline/messages.h"
#include "platform/files.h"
#include "support/format.h"
#include "support/log.h"
#include "support/outcome.h"
#include "support/paths.h"
#include "support/run_catching.h"
#include "support/text.h"

namespace {

// Under cacheLock: the record, the board's filesUpdated and the periodic save of the cache file.
void RecordInstall(DownloadBatch& batch, ManifestEntry& entry, StatusBoard& board) {
  uint64_t size = 0;
  uint64_t writeTime = 0;
  // A file whose size and time cannot be read back is hashed again by the next verification.
  if (!GetFileSizeAndTime(entry.localPath, &size, &writeTime)) return;
  std::lock_guard<std::mutex> hold(batch.cacheLock);
  batch.unsavedPaths.push_back(entry.path);
  if (batch.entriesMoveToCache) {
    batch.cache->insert_or_assign(std::move(entry.path), CacheRecord{size, writeTime, std::move(entry.sha256)});
  } else {
    batch.cache->insert_or_assign(entry.path, CacheRecord{size, writeTime, entry.sha256});
  }
  ++batch.installsRecorded;
  batch.earliestInstall = std::min(batch.earliestInstall, writeTime);
  board.filesUpdated.fetch_add(1);
  if (++batch.installsSinceSave >= kInstallsPerCacheSave) {
    batch.installsSinceSave = 0;
    // Only what was recorded since the last save: rewriting every record each time made the saves
    // of a fresh install grow with the square of its file count.
    SaveCacheChanges(batch.session->installDir, *batch.cache, batch.unsavedPaths, &batch.savedCache);
    batch.unsavedPaths.clear();
  }
}

bool InStore(const DownloadBatch& batch, const ManifestEntry& entry) { return IsStoreFile(!batch.storePath.empty(), entry); }

// What the folder offers to build the entry from, when the session has a store: an installed file
// with the same digest, whatever its size (a copy needs no index), or else, for a file the store
// cuts, the leftover of a cut download and the entry's old version, either or both.
bool FindPatchSources(const DownloadBatch& batch, const ManifestEntry& entry, PatchSources* sources) {
  if (batch.storePath.empty() || !IsDigestText(entry.sha256)) return false;
  auto same = batch.installedByDigest.find(entry.sha256);
  if (same != batch.installedByDigest.end()) {
    sources->sameDigest = same->second;
    return true;
  }
  if (!InStore(batch, entry)) return false;
  platform::PathInfo info;
  std::u16string leftover = entry.localPath + std::u16string(kDownloadSuffix);
  sources->leftover = platform::GetPathInfo(leftover, &info) && !info.isDirectory && info.size > 0;
  if (platform::GetPathInfo(entry.localPath, &info) && !info.isDirectory) sources->oldVersion = entry.localPath;
  return sources->leftover || !sources->oldVersion.empty();
}

// The file from local sources and the store, or else whole. kOutcomeDone installed, kOutcomeFailed
// failed for good (*error holds the last attempt's reason), kOutcomeStopped cancelled.
// Up to kAttemptsPerFile attempts, a "reintento" line after each failed one. A patch that fails
// for any reason but a cut transfer is not tried again: the whole gzip follows at once, with one
// log line saying why. A cut transfer, of chunks or of the whole gzip, leaves the file's first
// bytes in "<target>.crvdl" for a store file, so the next attempt goes the patch way and resumes
// from them instead of fetching them again. A cut patch that still added chunks is not counted
// as a failed attempt and is taken up again without a pause: a line that drops now and then
// brings a large file in, piece by piece, where fetching it whole again each time never would.
// Every such attempt adds a chunk at least, so their number is bounded by the file's chunks.
int32_t BringFile(HttpsConnection& connection, DownloadBatch& batch, const ManifestEntry& entry,
                  const std::u16string& widePath, StatusBoard& board, FetchScratch& scratch, std::u16string* error) {
  const bool keepCut = InStore(batch, entry);
  std::string requestPath = "files/" + PercentEncodePath(entry.path) + ".gz";
  bool patchGivenUp = false;
  bool pause = false;
  int32_t result = kOutcomeFailed;
  for (int32_t attempt = 0; attempt < kAttemptsPerFile; ++attempt) {
    // A cancel during the pause is noticed by the next attempt's body sink.
    if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseStepMs * attempt));
    pause = true;
    PatchSources sources;
    if (!patchGivenUp && FindPatchSources(batch, entry, &sources)) {
      PatchResult patch;
      result = PatchFile(connection, batch.baseUrl, batch.storePath, entry, sources, &board, scratch, &patch, error);
      if (result == kOutcomeDone) {
        // The bar's total counted this file's whole gzip; what really came stays in bytesDone, and
        // the total takes the difference, so the bar still ends at its total.
        board.bytesTotal.fetch_add((int64_t)patch.fetchedBytes - entry.csize);
        batch.chunkBytes.fetch_add(patch.fetchedBytes);
        batch.copiedBytes.fetch_add(patch.copiedBytes);
        return result;
      }
      if (result == kOutcomeStopped) return result;
      if (patch.cut) {
        LogLine(FormatText(kLogRetry, widePath, *error));
        if (patch.advanced) {
          --attempt;
          pause = false;
        }
        continue;
      }
      LogLine(FormatText(kLogPatchFallback, widePath, *error));
      patchGivenUp = true;
    }
    result = FetchFile(connection, batch.baseUrl, requestPath, entry.localPath, (uint64_t)entry.size, entry.sha256,
                       &board, error, &scratch, keepCut);
    if (result == kOutcomeDone) {
      AddBytesDone(board, entry.csize);
      batch.wholeBytes.fetch_add((uint64_t)entry.csize);
      return result;
    }
    if (result == kOutcomeStopped) return result;
    LogLine(FormatText(kLogRetry, widePath, *error));
  }
  return result;
}

// The entry's local path for as long as this lives, when the reader did not keep it.
class LocalPathForNow {
 public:
  LocalPathForNow(ManifestEntry& entry, const std::u16string& installDir) : entry_(entry) {
    if (!entry.localPath.empty()) return;
    ManifestPathToLocal(installDir, entry.path, &entry.localPath);
    made_ = true;
  }
  ~LocalPathForNow() {
    if (made_) std::u16string().swap(entry_.localPath);
  }
  LocalPathForNow(const LocalPathForNow&) = delete;
  LocalPathForNow& operator=(const LocalPathForNow&) = delete;

 private:
  ManifestEntry& entry_;
  bool made_ = false;
};

void DownloadEntries(DownloadBatch& batch) {
  StatusBoard& board = *batch.session->board;
  HttpsConnection connection(batch.session->anchors, batch.session->readTimeoutMs, batch.session->speedFloor,
                             &batch.link);
  // One decoder and hash for all of this worker's files: no inflate state, window or output block
  // is allocated per file.
  FetchScratch scratch;
  if (CancelRequested(board)) return;
  std::vector<ManifestEntry>& entries = *batch.entries;
  while (!batch.stopFlag.load()) {
    int32_t index = batch.nextIndex.fetch_add(1);
    if (index < 0 || (size_t)index >= entries.size()) return;
    ManifestEntry& entry = entries[(size_t)index];
    // Made for this file only (records/manifest.h); the entry is this worker's alone.
    LocalPathForNow made(entry, batch.session->installDir);
    std::u16string widePath = Utf8ToWide(entry.path);
    SetStatus(board, FormatText(kStatusDownloading, widePath));
    std::u16string error;
    int32_t result = BringFile(connection, batch, entry, widePath, board, scratch, &error);
    if (result == kOutcomeStopped) return;
    if (result != kOutcomeDone) {
      batch.stopFlag.store(true);
      ReportError(board, FormatText(kCannotDownload, widePath, error));
      return;
    }
    board.filesDone.fetch_add(1);
    RecordInstall(batch, entry, board);
    if (CancelRequested(board)) return;
  }
}

}  // namespace

bool IsStoreFile(bool sessionHasStore, const ManifestEntry& entry) {
  return sessionHasStore && (uint64_t)entry.size >= kStoreFileThreshold && IsDigestText(entry.sha256);
}

void RunDownloadWorker(DownloadBatch& batch) {
  // A worker that cannot go on gives the batch up like a file that failed for good.
  if (RunCatching([&batch] { DownloadEntries(batch); })) {
    batch.stopFlag.store(true);
    ReportThrown(*batch.session->board);
  }
}
