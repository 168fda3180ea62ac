#include "engine/update_session.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "records/manifest_reader.h"
#include "engine/cut_downloads.h"
#include "engine/messages.h"
#include "engine/release_step.h"
#include "engine/session_mark.h"
#include "engine/verification.h"
#include "records/verification_cache.h"
#include "pipeline/chunk_store.h"
#include "pipeline/download_worker.h"
#include "platform/file_lock.h"
#include "support/format.h"
#include "support/launcher_version.h"
#include "support/log.h"
#include "support/outcome.h"
#include "support/paths.h"
#include "support/product_name.h"
#include "support/text.h"
#include "support/work_folder.h"

namespace {

// A longer CORVANE_UPDATE_URL is not taken; the built-in default is used instead.
constexpr size_t kMaxBaseUrlLength = 511;
// Free space kept beyond the installed size of the files to download.
constexpr uint64_t kFreeSpaceHeadroom = 209715200;  // 200 MiB
constexpr size_t kMaxDownloadWorkers = 16;
constexpr uint64_t kBytesPerMegabyte = 1048576;
constexpr char16_t kWriteCheckName[] = u"\\escritura.tmp";

bool FolderIsWritable(const std::u16string& workFolder) {
  std::u16string probe = workFolder + kWriteCheckName;
  platform::OutputFile file;
  if (!file.Create(probe)) return false;
  file.Close();
  platform::DeleteRegularFile(probe);
  return true;
}

// Runs the download workers over the batch and returns when every one has ended.
void RunDownloadPhase(DownloadBatch& batch, size_t entryCount) {
  size_t wanted = entryCount < kMaxDownloadWorkers ? entryCount : kMaxDownloadWorkers;
  std::vector<std::thread> workers;
  workers.reserve(wanted);
  for (size_t i = 0; i < wanted; ++i) {
    try {
      workers.emplace_back(RunDownloadWorker, std::ref(batch));
    } catch (...) {
      break;  // a system short of threads (or of memory for one) downloads with fewer workers
    }
  }
  if (workers.empty()) RunDownloadWorker(batch);
  for (std::thread& worker : workers) worker.join();
}

// The earliest write time the cache records for the installed entries (the largest value when none).
uint64_t EarliestWrite(const std::vector<ManifestEntry>& installed, const VerificationCache& cache) {
  uint64_t earliest = UINT64_MAX;
  for (const ManifestEntry& entry : installed) {
    auto found = cache.find(entry.path);
    if (found != cache.end()) earliest = std::min(earliest, found->second.writeTime);
  }
  return earliest;
}

// The installed files this session keeps that a large file to download could be copied from, by
// digest. The cache's record is only a lead: the copy is hashed as it is made. A file the release
// retired is already deleted by now, so only files that stay can serve.
std::unordered_map<std::string, std::u16string> InstalledByDigest(const std::u16string& installDir,
                                                                  const std::vector<ManifestEntry>& toDownload,
                                                                  const VerificationCache& cache) {
  std::unordered_set<std::string_view> replaced;
  for (const ManifestEntry& entry : toDownload) replaced.insert(entry.path);
  std::unordered_map<std::string, std::u16string> found;
  for (const auto& [path, record] : cache) {
    if (record.size < kStoreFileThreshold || replaced.count(path)) continue;
    std::u16string local;
    if (ManifestPathToLocal(installDir, path, &local)) found.try_emplace(record.sha256, std::move(local));
  }
  return found;
}

}  // namespace

std::string SessionBaseUrl() {
  const char* value = std::getenv("CORVANE_UPDATE_URL");
  if (value) {
    size_t length = strlen(value);
    if (length >= 1 && length <= kMaxBaseUrlLength) return value;
  }
  return CORVANE_DEFAULT_BASE_URL;
}

UpdateSessionParams DefaultSessionParams(const std::u16string& installDir, const std::u16string& launcherPath) {
  UpdateSessionParams params;
  params.board = &Board();
  params.installDir = installDir;
  params.launcherPath = launcherPath;
  params.baseUrl = SessionBaseUrl();
  params.releaseKey = BuiltInReleaseKey;
  return params;
}

void RunUpdateSession(UpdateSessionParams& params) {
  StatusBoard& board = *params.board;
  const std::u16string& installDir = params.installDir;

  ParsedUrl url;
  if (!url.Parse(params.baseUrl)) {
    ReportError(board, kErrorBadUrl);
    return;
  }
  // An existing folder is the usual case; a folder that cannot be made fails the write check.
  platform::CreateFolder(WorkFolderPath(installDir));
  // One session per folder, whichever program runs it: two would write the same temporary files,
  // and one could go on writing into a file that the other has installed and recorded. Taken
  // before the log is emptied, which belongs to the session that holds the folder. A lock file
  // that cannot be made leaves the verdict to the write check.
  platform::ExclusiveFileLock folderLock;
  if (folderLock.Take(WorkFilePath(installDir, kSessionLockName)) == platform::LockResult::HeldElsewhere) {
    ReportError(board, kErrorSessionInProgress);
    return;
  }
  if (!FolderIsWritable(WorkFolderPath(installDir))) {
    ReportError(board, FormatText(kErrorNotWritable, installDir, kProductName));
    return;
  }
  LogOpen(installDir);
  LogLine(FormatText(kLogSessionStart, LauncherVersion, installDir, params.baseUrl));

  SetPhase(board, UpdatePhase::Connecting);
  SetStatus(board, kStatusContactingServer);
  HttpsConnection connection(params.anchors, params.readTimeoutMs, params.speedFloor);
  ReleaseStep release;
  if (ReadReleaseStep(connection, url, params, &release) != kOutcomeDone) return;
  if (!params.launcherPath.empty() && UpdateLauncherForRelease(connection, url, params, release)) {
    SetPhase(board, UpdatePhase::Restarting);
    return;
  }
  SetPhase(board, UpdatePhase::Connecting);
  SetStatus(board, kStatusLookingForUpdates);

  Manifest manifest;
  std::vector<DroppedEntry> dropped;
  {
    std::string body;
    if (ObtainManifestText(connection, url, params, release, &body) != kOutcomeDone) return;
    if (!ReadManifest(body, installDir, &manifest, &dropped)) {
      ReportError(board, kErrorManifestDamaged);
      return;
    }
  }  // the manifest text is released here; the record is all that is needed

  int32_t version = manifest.version;
  // Every element of "files" is an entry or left out.
  LogLine(FormatText(kLogManifest, version, manifest.entries.size() + dropped.size()));

  VerificationCache cache;
  LoadCache(installDir, &cache);
  MarkDoubt doubt = MarkDoubt::None;
  if (size_t forgotten = SettleSessionMark(installDir, params.bootClock(), &cache, &doubt); forgotten > 0) {
    LogLine(FormatText(doubt == MarkDoubt::EndUnconfirmed ? kLogEndUnconfirmed : kLogUnfinished, forgotten));
  }
  // Named only once the whole text has proved to be a manifest, below the manifest's own line.
  LogDroppedEntries(dropped);
  dropped = std::vector<DroppedEntry>();
  DeleteObsoleteFiles(manifest.deleted, manifest.listedPaths, installDir, cache, board);
  manifest.deleted = std::vector<std::string>();
  manifest.listedPaths.clear();

  VerificationResult verified = VerifyInstallation(std::move(manifest.entries), cache, board);
  if (verified.cancelled) return;
  LogLine(FormatText(kLogVerified, verified.toDownload.size(), verified.csizeSum / kBytesPerMegabyte,
                     board.filesDeleted.load()));

  const bool hasStore = release.found && release.record.hasStore && release.record.store.format == kChunkStoreFormat;
  uint64_t leftoverBytes = SettleCutDownloads(installDir, verified.toDownload, hasStore);
  if (!verified.toDownload.empty()) {
    uint64_t available = 0;
    if (params.freeSpace && params.freeSpace(installDir, &available)) {
      // A cut download is resumed in place: the file grows from its leftover, and a leftover that
      // turns out useless is emptied and written again as the same file. The bytes it holds are
      // already on the disk and not asked for twice. Old versions get no such credit: a new file
      // is written beside its old version before the rename frees it.
      uint64_t needed = verified.sizeSum - leftoverBytes + kFreeSpaceHeadroom;
      if (available < needed) {
        ReportError(board, FormatText(kErrorNoSpace, FormatGigabytes(needed), FormatGigabytes(available)));
        return;
      }
    }

    ListCutDownloads(installDir, verified.toDownload, hasStore);
    PutSessionMark(installDir, params.bootClock());
    SavedCache saved = SaveCache(installDir, cache, 0);
    SetPhase(board, UpdatePhase::Downloading);
    board.filesTotal.exchange((int32_t)verified.toDownload.size());
    board.filesDone.exchange(0);
    board.bytesTotal.store((int64_t)verified.csizeSum);
    board.bytesDone.store(0);

    DownloadBatch batch;
    batch.session = &params;
    batch.baseUrl = url;
    batch.entries = &verified.toDownload;
    batch.cache = &cache;
    batch.savedCache = saved;
    if (hasStore) {
      batch.storePath = release.record.store.path;
      batch.installedByDigest = InstalledByDigest(installDir, verified.toDownload, cache);
    }
    // Every worker opens a connection of its own.
    connection.Close();
    RunDownloadPhase(batch, verified.toDownload.size());
    LogLine(FormatText(kLogTransferred, batch.chunkBytes.load(), batch.wholeBytes.load(), batch.copiedBytes.load()));
    if (CancelRequested(board) || batch.stopFlag.load()) {
      // What was installed is kept for the next session; the phase stays as the workers left it.
      SaveCache(installDir, cache, 0);
      return;
    }
  }

  SaveCache(installDir, cache, version);
  ForgetCutDownloads(installDir);
  KeepReleaseRecord(installDir, release);
  EndSessionMark(installDir, params.bootClock(), !verified.toDownload.empty(),
                 EarliestWrite(verified.toDownload, cache));
  LogLine(FormatText(kLogDone, version, board.filesUpdated.load(), board.filesDeleted.load()));
  board.patchVersion.exchange(version);
  SetStatus(board, kStatusUpToDate);
  SetPhase(board, UpdatePhase::UpToDate);
}
