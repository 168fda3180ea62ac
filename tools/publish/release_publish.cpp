/*
 * Packs a game folder into an output folder in phases: the checks that can refuse the release, the
 * parallel packing of files, the chunk store, the launcher, and last the manifest and the release
 * record. PublishRelease runs them in that order and returns at the first phase that fails, so a
 * document is written only once what it names is in place. Worker threads read the shared file
 * list and the index of the previous manifest, and each job writes to its own FileResult; the
 * results are merged after all jobs have ended. PublishReport gathers the outcome and should be
 * passed in fresh.
 */
#include "tools/publish/release_publish.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "pipeline/gzip_writer.h"
#include "pipeline/sha256.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "support/format.h"
#include "support/json.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/read_small_file.h"
#include "tools/publish/atomic_write.h"
#include "tools/publish/file_pack.h"
#include "tools/publish/game_scan.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/signing_key_file.h"
#include "tools/publish/system_error.h"
#include "tools/publish/store_publish.h"
#include "tools/publish/windows_executable.h"

namespace {

// What one job leaves for its file. An empty error means success, but a job that never ran or
// returned early on a stop also leaves it empty, so both cases must be ruled out before the
// results are read.
struct FileResult {
  FileDigest digest;
  bool reused = false;
  std::string error;
};

// Case is ignored so that the refusal also holds where the system ignores it.
bool IsSameOrBelow(const std::u16string& inner, const std::u16string& outer) {
  std::string a = FoldCase(WideToUtf8(inner));
  std::string b = FoldCase(WideToUtf8(outer));
  // The character after the shared prefix must be a separator: "c:\game\out" is below "c:\game",
  // while "c:\game2" is not. An outer path that ends in a backslash, such as a drive root, already
  // brings its separator.
  return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && (a[b.size()] == '\\' || b.back() == '\\'));
}

// A path that ends in a separator gives an empty name, which PrepareLauncher refuses.
std::u16string FileName(const std::u16string& path) {
  size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// The previous release's entries by path, to decide what can be kept.
std::map<std::string, const ManifestEntry*> IndexByPath(const Manifest& manifest) {
  // The index points into manifest.entries, so the manifest must outlive it and its entries must
  // not change meanwhile. If a path occurs twice, emplace keeps the first. Keys are compared with
  // their letter case, so a file whose name changed only in case finds no previous entry and is
  // compressed again.
  std::map<std::string, const ManifestEntry*> index;
  for (const ManifestEntry& entry : manifest.entries) index.emplace(entry.path, &entry);
  return index;
}

// A cheap test by sizes alone, which spares a changed file the extra read for hashing. Passing it
// is not enough to keep the gzip: PublishOne still compares the digest.
bool CanReuse(const ManifestEntry* previous, const GameFile& file, const std::u16string& gzPath) {
  if (!previous || previous->size != (int64_t)file.size || previous->csize <= 0) return false;
  platform::PathInfo info;
  return platform::GetPathInfo(gzPath, &info) && !info.isDirectory && info.size == (uint64_t)previous->csize;
}

void PublishOne(const GameFile& file, const ManifestEntry* previous, const std::u16string& gzPath, PackScratch& scratch,
                bool (*stopRequested)(), FileResult* result) {
  if (CanReuse(previous, file, gzPath)) {
    // A file that cannot be hashed ends here with its error; compressing is not tried.
    if (!HashFile(file.localPath, file.path, scratch, &result->digest, &result->error)) return;
    // The size is compared again because the entry will describe the bytes just hashed, not those
    // the scan saw.
    if (result->digest.sha256 == previous->sha256 && (int64_t)result->digest.size == previous->size) {
      // No gzip was made in this run, so the compressed size comes from the previous entry, which
      // CanReuse has compared with the gzip on disk.
      result->digest.csize = (uint64_t)previous->csize;
      result->reused = true;
      return;
    }
  }
  // Reached when the sizes rule out reuse and also when only the digest differs; in the second
  // case the file is read a second time.
  CompressFile(file.localPath, gzPath, file.path, scratch, &result->digest, &result->error, stopRequested);
}

// Checks the launcher file and its name before anything is written. given is the file as the
// command line named it, for the messages.
bool PrepareLauncher(const std::u16string& file, const std::u16string& given, std::string* name,
                     PublishReport* report) {
  platform::PathInfo info;
  if (!platform::GetPathInfo(file, &info) || info.isDirectory) {
    report->error = FormatText(publish_text::kNoLauncherFile, file);
    return false;
  }
  // Players' launchers would download anything and start it in their own place.
  std::string unusable = LauncherFileProblem(file);
  if (!unusable.empty()) {
    report->error = FormatText(publish_text::kBadLauncherFile, given, unusable);
    return false;
  }
  *name = WideToUtf8(FileName(file));
  // A bad name still returns true, so that it is listed together with the other refused paths. A
  // missing or unusable file ends the run at once through error.
  std::string problem = name->empty() ? publish_text::kDroppedPath : WindowsNameProblem(*name);
  if (!problem.empty()) report->refused.push_back({"launcher/" + *name, problem});
  return true;
}

bool ReadPrevious(const std::u16string& path, PreviousRelease* previous, PublishReport* report) {
  std::string text;
  std::string error;
  // Below 0 is a read error, 1 means text was read, and 0 means there is no manifest: previous
  // then stays empty and the release counts as the first.
  int read = ReadSmallFile(path, &text, &error);
  if (read < 0) {
    report->error = FormatText(publish_text::kCannotRead, path, error);
    return false;
  }
  // A manifest that is there but cannot be read as one stops the run. Taking it for a first
  // release would lose the delete history.
  if (read == 1 && !ReadPreviousRelease(text, previous)) {
    report->error = FormatText(publish_text::kDamagedPrevious, path);
    return false;
  }
  report->firstRelease = read == 0;
  return true;
}

// The string is a complete gzip only when Finish has succeeded too, because Finish writes the end
// of the stream.
bool GzipManifest(const std::string& manifestText, std::string* gzip) {
  GzipWriter writer;
  return writer.Add(manifestText.data(), manifestText.size(), gzip) && writer.Finish(gzip);
}

// Writes release.json for the manifest just written and, with a key, its signature.
bool WriteReleaseRecord(const std::u16string& out, const std::string& manifestText, int64_t manifestGzipSize,
                        int32_t version, const SigningKey* key, PublishReport* report) {
  ReleaseRecord record;
  record.version = version;
  // Digest and size come from the same string that was written as manifest.json, so the record
  // matches the file byte for byte.
  record.manifestSha256 = Sha256Hex(manifestText);
  record.manifestSize = (int64_t)manifestText.size();
  record.manifestGzipSize = manifestGzipSize;
  if (report->launcherPublished) {
    record.hasLauncher = true;
    record.launcher = report->launcher;
  } else {
    // Carries the launcher of an earlier run over, so that publishing only game files does not
    // drop it from the record. When this gives false, whatever was read into record.launcher is
    // not written.
    record.hasLauncher = ReadPublishedLauncherRecord(out, &record.launcher);
  }
  // Every release writes its list into the store, so the store is there to be named.
  record.hasStore = true;
  record.store = PublishedStoreRecord();
  std::string text = ReleaseRecordToJson(record);
  std::string error;
  if (!WriteFileAtomically(out + u"\\" + Utf8ToWide(kReleaseRecordPath), text, kReleaseRecordPath, &error)) {
    report->failures.push_back(error);
    return false;
  }
  if (!key) return true;
  std::string signature;
  // Signs the very string written as release.json, since the signature holds for those exact bytes
  // only.
  if (!key->Sign(text, &signature)) {
    report->failures.push_back(publish_text::kCannotSign);
    return false;
  }
  if (!WriteFileAtomically(out + u"\\" + Utf8ToWide(kReleaseSignaturePath), signature, kReleaseSignaturePath,
                           &error)) {
    report->failures.push_back(error);
    return false;
  }
  report->releaseKey = ReleaseKeyText(key->PublicKey());
  return true;
}

// An unsigned release leaves no signature of an earlier record beside its own.
bool RemoveStaleSignature(const std::u16string& out, PublishReport* report) {
  std::u16string path = out + u"\\" + Utf8ToWide(kReleaseSignaturePath);
  // Having nothing to delete counts as success. The read-only mark is cleared first because
  // Windows refuses to delete a read-only file.
  if (!platform::PathExists(path)) return true;
  platform::ClearReadOnly(path);
  if (platform::DeleteRegularFile(path)) return true;
  report->failures.push_back(SystemFailure(publish_text::kCannotDeleteSignature, kReleaseSignaturePath));
  return false;
}

// Asks the callback anew at each call, and a null callback never stops the run. On true the report
// is already filled in, so the caller only has to return.
bool Stopped(const PublishOptions& options, PublishReport* report) {
  if (!options.stopRequested || !options.stopRequested()) return false;
  report->interrupted = true;
  report->error = publish_text::kInterrupted;
  return true;
}

}  // namespace

bool ReadPublishedLauncherRecord(const std::u16string& outFolder, LauncherRecord* record) {
  std::string text;
  std::string error;
  JsonValue root;
  // A missing, unreadable or malformed file gives false without a message, because a folder
  // without a launcher record is a normal case.
  if (ReadSmallFile(outFolder + u"\\" + kLauncherFolder + u"\\" + kLauncherRecordName, &text, &error) != 1 ||
      !ParseDocument(text.data(), text.size(), &root) || root.kind != JsonKind::Object) {
    return false;
  }
  // The record is filled before it is tested, so its fields mean nothing after false.
  ReadLauncherRecord(root, record);
  return IsCompleteLauncherRecord(*record);
}

std::u16string PublishedGzipPath(const std::u16string& outFolder, const std::string& path) {
  std::u16string local;
  ManifestPathToLocal(outFolder + u"\\" + kFilesFolder, path, &local);
  // The ending is added to the full name and does not replace the extension: "a.txt" becomes
  // "a.txt.gz".
  return local + u".gz";
}

bool PublishRelease(const PublishOptions& options, const ProgressCallback& progress, PublishReport* report) {
  std::u16string game = platform::AbsolutePath(options.gameFolder);
  std::u16string out = platform::AbsolutePath(options.outFolder);
  platform::PathInfo info;
  if (!platform::GetPathInfo(game, &info) || !info.isDirectory) {
    report->error = FormatText(publish_text::kNoGameFolder, options.gameFolder);
    return false;
  }
  // Tested both ways: output inside the game folder would be scanned as game files by the next
  // run, and a game folder inside the output would mix the master copy with published files.
  if (IsSameOrBelow(out, game) || IsSameOrBelow(game, out)) {
    report->error = publish_text::kNestedFolders;
    return false;
  }
  SigningKey key;
  bool signing = !options.signingKeyFile.empty();
  if (signing && !ReadSigningKeyFile(platform::AbsolutePath(options.signingKeyFile), options.signingKeyFile, &key,
                                     &report->error)) {
    return false;
  }

  // Everything that can refuse the release happens before the first byte is written.
  std::vector<GameFile> files;
  if (!ScanGameFolder(game, options.excludes, &files, &report->refused, &report->error)) return false;
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const GameFile& file : files) {
    paths.push_back(file.path);
    std::string problem = InstallProblem(file.path);
    if (!problem.empty()) report->refused.push_back({file.path, problem});
  }
  // Clashes show only across the whole list, so this waits until paths is complete.
  for (PathProblem& clash : FindNameClashes(paths)) report->refused.push_back(std::move(clash));
  std::string launcherName;
  std::u16string launcherFile;
  if (!options.launcherFile.empty()) {
    launcherFile = platform::AbsolutePath(options.launcherFile);
    if (!PrepareLauncher(launcherFile, options.launcherFile, &launcherName, report)) return false;
  }
  if (!report->refused.empty()) {
    // Problems arrive check by check. Sorting by path brings those of one file together, and the
    // stable sort keeps the order of the checks within a file.
    std::stable_sort(report->refused.begin(), report->refused.end(),
                     [](const PathProblem& a, const PathProblem& b) { return a.path < b.path; });
    return false;
  }
  PreviousRelease previous;
  std::u16string manifestPath = out + u"\\" + kManifestName;
  if (!ReadPrevious(manifestPath, &previous, report)) return false;
  // A release that goes back, or repeats a number, hides which one players have; only on purpose.
  if (!report->firstRelease && options.version <= previous.manifest.version && !options.force) {
    report->error = FormatText(publish_text::kVersionNotGrowing, options.version, previous.manifest.version);
    return false;
  }

  // Every gzip goes into place before the documents that name it.
  std::map<std::string, const ManifestEntry*> before = IndexByPath(previous.manifest);
  // One slot per file, sized before the threads start and not resized while they run, so jobs can
  // write by index without a lock.
  std::vector<FileResult> results(files.size());
  JobProgress counters;
  counters.filesTotal = files.size();
  for (const GameFile& file : files) counters.bytesTotal += file.size;
  int threads = UsefulJobCount(options.jobs);
  // At least one scratch must exist, because scratches[0] also serves the launcher once the jobs
  // are done.
  std::vector<PackScratch> scratches(threads < 1 ? 1 : (size_t)threads);
  bool allRan = RunJobs(
      files.size(), threads,
      [&](size_t i, size_t worker) {
        auto found = before.find(files[i].path);
        if (options.stopRequested && options.stopRequested()) return;
        PublishOne(files[i], found == before.end() ? nullptr : found->second, PublishedGzipPath(out, files[i].path),
                   scratches[worker], options.stopRequested, &results[i]);
        // Counts the size from the scan, for reused and failed files too, so that bytesDone
        // reaches bytesTotal when no job is skipped.
        counters.bytesDone += files[i].size;
        ++counters.filesDone;
      },
      [&] {
        if (progress) progress(counters);
      });

  if (!allRan) {
    report->failures.push_back(publish_text::kThreadStartFailed);
    return false;
  }
  // Every file given up has removed its temporary; the documents are not written.
  if (Stopped(options, report)) return false;
  Manifest manifest;
  // The command line allows no version beyond 32 signed bits, the launcher's width.
  manifest.version = (int32_t)options.version;
  // Follows the order of files, not the order in which jobs finished, so the manifest does not
  // depend on the number of threads.
  for (size_t i = 0; i < files.size(); ++i) {
    const FileResult& result = results[i];
    if (!result.error.empty()) {
      // Goes on with the other files so that one run reports every failure.
      report->failures.push_back(result.error);
      continue;
    }
    ManifestEntry& entry = manifest.entries.emplace_back();
    entry.path = files[i].path;
    entry.sha256 = result.digest.sha256;
    entry.size = (int64_t)result.digest.size;
    entry.csize = (int64_t)result.digest.csize;
    ++(result.reused ? report->reused : report->compressed);
    report->bytes += result.digest.size;
  }
  // Past this point manifest.entries has one entry per file in the same order. PublishStore is
  // given both lists, and a failed file would have left them out of step.
  if (!report->failures.empty()) return false;
  // The chunk store is named by the documents too, so it goes in before them.
  bool stored = PublishStore(out, files, manifest.entries, options.version, options.jobs, options.stopRequested,
                             progress, &report->store, &report->failures);
  // The stop is asked about first, so that a store given up for it is reported as an interruption.
  if (Stopped(options, report) || !stored) return false;

  std::string error;
  if (!launcherFile.empty()) {
    FileDigest digest;
    std::u16string gzPath = out + u"\\" + kLauncherFolder + u"\\" + Utf8ToWide(launcherName) + u".gz";
    if (!CompressFile(launcherFile, gzPath, "launcher/" + launcherName, scratches[0], &digest, &error,
                      options.stopRequested)) {
      // CompressFile can also fail because of a stop, which should not be listed as a failed file.
      if (Stopped(options, report)) return false;
      report->failures.push_back(error);
      return false;
    }
    // The last time a stop is asked about. From here the documents are written one after another,
    // and only a failure ends the run early.
    if (Stopped(options, report)) return false;
    report->launcher = {options.launcherVersion, digest.sha256, (int64_t)digest.size, launcherName};
    if (!WriteFileAtomically(out + u"\\" + kLauncherFolder + u"\\" + kLauncherRecordName,
                             LauncherRecordToJson(report->launcher), "launcher/legacy.json", &error)) {
      report->failures.push_back(error);
      return false;
    }
    // Set only once legacy.json is in place; it makes WriteReleaseRecord use report->launcher
    // instead of reading the folder.
    report->launcherPublished = true;
  }

  manifest.deleted = RetiredPaths(previous, paths);
  if (!signing && !RemoveStaleSignature(out, report)) return false;
  std::string manifestText = ManifestToJson(manifest);
  // The compressed copy goes in before the manifest: a record that names it is written after both.
  std::string manifestGzip;
  if (!GzipManifest(manifestText, &manifestGzip)) {
    report->failures.push_back(FormatText(publish_text::kCannotWriteNoReason, kManifestGzipPath));
    return false;
  }
  // The second write is tried only if the first succeeded, so a failed manifest.json.gz leaves the
  // previous manifest.json untouched.
  if (!WriteFileAtomically(out + u"\\" + Utf8ToWide(kManifestGzipPath), manifestGzip, kManifestGzipPath, &error) ||
      !WriteFileAtomically(manifestPath, manifestText, "manifest.json", &error)) {
    report->failures.push_back(error);
    return false;
  }
  // Counts the game's files only; the launcher has no entry in the manifest.
  report->files = manifest.entries.size();
  report->retired = manifest.deleted.size();
  return WriteReleaseRecord(out, manifestText, (int64_t)manifestGzip.size(), manifest.version,
                            signing ? &key : nullptr, report);
}
