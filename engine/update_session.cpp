#include "engine/update_session.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "records/manifest_reader.h"
#include "engine/cut_downloads.h"
#include "engine/messages.h"
#include "engine/release_step.h"
#include "engine/session_mark.h"
#include "engine/settled_release.h"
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

// The installed files this session keeps that a file to download could be copied from, by digest:
// only the digests to download are looked for, so the map holds at most one file per download
// whatever the size of the cache. The cache's record is only a lead: the copy is hashed as it is
// made. The retired files kept for a copy are among them; the others the release retired are
// already deleted by now.
std::unordered_map<std::string, std::u16string> InstalledByDigest(const std::u16string& installDir,
                                                                  const std::vector<ManifestEntry>& toDownload,
                                                                  const VerificationCache& cache) {
  std::unordered_set<std::string_view> replaced;
  std::unordered_set<std::string_view> wanted;
  for (const ManifestEntry& entry : toDownload) {
    replaced.insert(entry.path);
    wanted.insert(entry.sha256);
  }
  std::unordered_map<std::string, std::u16string> found;
  for (const auto& [path, record] : cache) {
    if (!wanted.count(record.sha256) || replaced.count(path)) continue;
    std::u16string local;
    if (ManifestPathToLocal(installDir, path, &local)) found.try_emplace(record.sha256, std::move(local));
  }
  return found;
}

// Of the retired files kept for a copy, those whose digest no download needs after all (the new
// path was already in place) are deleted now; the rest stay in kept.
void DropUnneededSources(std::set<std::string>* kept, const std::vector<ManifestEntry>& toDownload,
                         const std::u16string& installDir, VerificationCache& cache, StatusBoard& board) {
  if (kept->empty()) return;
  std::unordered_set<std::string_view> wanted;
  for (const ManifestEntry& entry : toDownload) wanted.insert(entry.sha256);
  std::set<std::string> unneeded;
  for (const std::string& path : *kept) {
    auto record = cache.find(path);
    if (record == cache.end() || !wanted.count(record->second.sha256)) unneeded.insert(path);
  }
  DeleteRetiredFiles(unneeded, installDir, cache, board);
  for (const std::string& path : unneeded) kept->erase(path);
}

// True when the session mark leaves any of the cache's records in doubt. Settled on a cache of
// its own, empty: the whole way settles it again on the real one.
bool MarkLeavesDoubt(const std::u16string& installDir, const platform::BootClock& now) {
  VerificationCache none;
  MarkDoubt doubt = MarkDoubt::None;
  SettleSessionMark(installDir, now, &none, &doubt);
  return doubt != MarkDoubt::None;
}

// The record names the manifest the folder was last found complete for, and the folder is still
// as that session left it: nothing to read, fetch, delete, download or save. Sets the board's
// end as the whole way would; *cancelled when a cancel stopped the check.
bool EndsAsSettled(const UpdateSessionParams& params, const ReleaseStep& release, bool* cancelled) {
  const std::u16string& installDir = params.installDir;
  StatusBoard& board = *params.board;
  SettledRelease settled;
  if (!release.found || !ReadSettledRelease(installDir, &settled) ||
      settled.manifestSha256 != release.record.manifestSha256 || settled.manifestSize != release.record.manifestSize ||
      MarkLeavesDoubt(installDir, params.bootClock())) {
    return false;
  }
  SettledCheck check = CheckSettledFolder(installDir, settled, board);
  *cancelled = check == SettledCheck::Cancelled;
  if (check == SettledCheck::Doubtful) {
    // Back to where the whole way starts.
    SetPhase(board, UpdatePhase::Connecting);
    SetStatus(board, kStatusLookingForUpdates);
  }
  if (check != SettledCheck::Intact) return false;
  LogLine(kLogSettled);
  LogLine(FormatText(kLogManifest, settled.version, settled.elements));
  LogLine(FormatText(kLogVerified, 0, 0, 0));
  // A record of the same manifest may still be a newer text (another launcher, say).
  KeepReleaseRecord(installDir, release);
  LogLine(FormatText(kLogDone, settled.version, 0, 0));
  board.patchVersion.exchange(settled.version);
  SetStatus(board, kStatusUpToDate);
  SetPhase(board, UpdatePhase::UpToDate);
  return true;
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
  bool cancelled = false;
  if (EndsAsSettled(params, release, &cancelled) || cancelled) return;

  Manifest manifest;
  std::vector<DroppedEntry> dropped;
  {
    std::string body;
    if (ObtainManifestText(connection, url, params, release, &body) != kOutcomeDone) return;
    // Local paths are made when a file is looked at: kept for every entry they would take more
    // than the entries themselves.
    if (!ReadManifest(body, installDir, &manifest, &dropped, LocalPaths::Checked)) {
      ReportError(board, kErrorManifestDamaged);
      return;
    }
  }  // the manifest text is released here; the record is all that is needed

  int32_t version = manifest.version;
  size_t listed = manifest.entries.size();
  // Every element of "files" is an entry or left out.
  size_t elements = listed + dropped.size();
  LogLine(FormatText(kLogManifest, version, elements));

  // From here on the folder and the cache may change; until this session ends up to date nothing
  // vouches for them but the cache.
  ForgetSettledRelease(installDir);
  VerificationCache cache;
  LoadedCache loadedCache;
  LoadCache(installDir, &cache, &loadedCache);
  MarkDoubt doubt = MarkDoubt::None;
  if (size_t forgotten = SettleSessionMark(installDir, params.bootClock(), &cache, &doubt); forgotten > 0) {
    LogLine(FormatText(doubt == MarkDoubt::EndUnconfirmed ? kLogEndUnconfirmed : kLogUnfinished, forgotten));
  }
  // Named only once the whole text has proved to be a manifest, below the manifest's own line.
  LogDroppedEntries(dropped);
  dropped = std::vector<DroppedEntry>();
  // A release that moved a file retires its old path and lists the new one with the same digest.
  // With a store to patch from, the downloads copy such a file instead of fetching it, so the old
  // one is deleted only once they have ended. Without one it goes now, as every retired file does.
  const bool patchesFromStore =
      release.found && release.record.hasStore && release.record.store.format == kChunkStoreFormat;
  std::set<std::string> kept;
  if (patchesFromStore) {
    kept = RetiredCopySources(manifest.deleted, manifest.listedPaths, manifest.entries, installDir, cache);
  }
  DeleteObsoleteFiles(manifest.deleted, manifest.listedPaths, installDir, cache, board, kept);
  // The retired paths a later session must still find gone.
  std::vector<std::string> retired;
  for (std::string& path : manifest.deleted) {
    if (!manifest.listedPaths.count(path)) retired.push_back(std::move(path));
  }
  manifest.deleted = std::vector<std::string>();
  manifest.listedPaths.clear();

  VerificationResult verified = VerifyInstallation(std::move(manifest.entries), cache, board, installDir);
  // A cancelled pass saves no cache: the kept files stay, with the records of the cache file as it
  // was, and the next session judges them again.
  if (verified.cancelled) return;
  DropUnneededSources(&kept, verified.toDownload, installDir, cache, board);
  // What the download phase recorded in the cache: how many installs, the earliest written.
  int32_t installsRecorded = 0;
  uint64_t earliestInstall = UINT64_MAX;
  LogLine(FormatText(kLogVerified, verified.toDownload.size(), verified.csizeSum / kBytesPerMegabyte,
                     board.filesDeleted.load()));
  if (!kept.empty()) LogLine(FormatText(kLogRetiredKept, kept.size()));

  uint64_t leftoverBytes = SettleCutDownloads(installDir, verified.toDownload, patchesFromStore);
  if (!verified.toDownload.empty()) {
    uint64_t available = 0;
    if (params.freeSpace && params.freeSpace(installDir, &available)) {
      // A cut download is resumed in place: the file grows from its leftover, and a leftover that
      // turns out useless is emptied and written again as the same file. The bytes it holds are
      // already on the disk and not asked for twice. Old versions get no such credit: a new file
      // is written beside its old version before the rename frees it.
      uint64_t needed = verified.sizeSum - leftoverBytes + kFreeSpaceHeadroom;
      // The kept files hold room that deleting them first would have freed: when it is short they
      // are given up (their files are then downloaded whole), and the room is asked again.
      if (available < needed && !kept.empty()) {
        DeleteRetiredFiles(kept, installDir, cache, board);
        kept.clear();
        if (!params.freeSpace(installDir, &available)) available = needed;
      }
      if (available < needed) {
        ReportError(board, FormatText(kErrorNoSpace, FormatGigabytes(needed), FormatGigabytes(available)));
        return;
      }
    }

    ListCutDownloads(installDir, verified.toDownload, patchesFromStore);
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
    batch.entriesMoveToCache = true;
    batch.cache = &cache;
    batch.savedCache = saved;
    if (patchesFromStore) {
      batch.storePath = release.record.store.path;
      batch.installedByDigest = InstalledByDigest(installDir, verified.toDownload, cache);
    }
    // Every worker opens a connection of its own.
    connection.Close();
    RunDownloadPhase(batch, verified.toDownload.size());
    installsRecorded = batch.installsRecorded;
    earliestInstall = batch.earliestInstall;
    LogLine(FormatText(kLogTransferred, batch.chunkBytes.load(), batch.wholeBytes.load(), batch.copiedBytes.load()));
    if (CancelRequested(board) || batch.stopFlag.load()) {
      // What was installed is kept for the next session; the phase stays as the workers left it.
      // So are the retired files kept for a copy, with their records: the next session may still
      // copy from them, and deletes them once it has ended.
      SaveCache(installDir, cache, 0);
      return;
    }
    DeleteRetiredFiles(kept, installDir, cache, board);
  }

  // A start that hashed, deleted and downloaded nothing, and forgot no record, leaves the cache as
  // it was loaded: when that is already the cache file of this version, writing it again (sorting
  // and printing every record) would change nothing on the disk but its write time.
  bool cacheUnchanged = verified.hashed == 0 && verified.toDownload.empty() && board.filesDeleted.load() == 0 &&
                        CacheFileHolds(loadedCache, cache, version);
  SavedCache saved = cacheUnchanged ? KeepCacheFile(installDir) : SaveCache(installDir, cache, version);
  ForgetCutDownloads(installDir);
  KeepReleaseRecord(installDir, release);
  EndSessionMark(installDir, params.bootClock(), !verified.toDownload.empty(), earliestInstall);
  // Every listed path is in the cache now (an installed file whose size could not be read back
  // excepted); when nothing else is, the cache file is the whole account of the release and the
  // next session of the same manifest can go by it alone. Records of paths the manifest no longer
  // lists make it more than that: such folders go the whole way.
  bool cacheIsTheRelease = cache.size() == listed && (size_t)installsRecorded == verified.toDownload.size();
  if (release.found && saved.whole && cacheIsTheRelease) {
    SettledRelease settled;
    settled.manifestSha256 = release.record.manifestSha256;
    settled.manifestSize = release.record.manifestSize;
    settled.version = version;
    settled.elements = elements;
    settled.records = listed;
    settled.cacheSize = saved.size;
    settled.cacheWriteTime = saved.writeTime;
    settled.retired = std::move(retired);
    KeepSettledRelease(installDir, settled);
  }
  LogLine(FormatText(kLogDone, version, board.filesUpdated.load(), board.filesDeleted.load()));
  board.patchVersion.exchange(version);
  SetStatus(board, kStatusUpToDate);
  SetPhase(board, UpdatePhase::UpToDate);
}
