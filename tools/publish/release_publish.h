// Turning the game team's master copy into the folder the update server offers: "files/" + path
// + ".gz" for every file, "launcher/" + name + ".gz" and "launcher/legacy.json" for the launcher,
// then "manifest.json.gz" and "manifest.json", then "release.json" (records/release_record.h) and,
// with a signing key, "release.json.sig". What a release guarantees:
//
// - The same input gives the same bytes, on Linux and on Windows, whatever the number of jobs: the
//   gzip files carry no name and no time, and the manifest lists files in byte order of their
//   paths.
// - Unchanged files are not compressed again: a file with the same size and SHA-256 as in the
//   previous release, whose ".gz" is still there with its recorded size, is kept. Every file is
//   still read once to hash it, so republishing 28,000 files after a small change takes seconds
//   rather than minutes. Each thread keeps one deflate state, hash and set of buffers for all its
//   files.
// - Retired files stay retired: the "delete" list holds every path of the previous release that is
//   gone now, plus the previous "delete" entries that are still gone, so a player who skipped
//   several patches still loses every retired file. A file that comes back leaves the list. A path
//   that only changed its letter case is not listed (on Windows the old and the new name are the
//   same file). Excluded files count as gone. Without a previous manifest the release starts a
//   history of its own with an empty list (firstRelease), which the command warns about: right
//   for a first release, a mistake for a mistyped output folder.
// - Nothing players could not install is published (tools/publish/path_rules.h): every offending
//   path is listed before anything is written. Links to folders and names that are not valid text
//   are refused too, and so is a link to a file outside the game folder, which would make a private
//   file of the team's machine a public file of the release; a link to a file inside it is
//   published with that file's bytes. Empty folders are not published: the launcher only knows
//   files.
// - The launcher's own working files are never published, whatever --exclude says, and never put
//   on the delete list, even when an earlier release listed them: deleting them would take the
//   players' own log and cache (tools/publish/exclude_pattern.h).
// - The version grows: one at or below the previous manifest's is refused before anything is
//   written, unless force is set.
// - The manifest goes last: each ".gz" is written under a temporary name (".crvpart") and renamed
//   when complete; "launcher/legacy.json", then "manifest.json.gz" (the gzip of the manifest's
//   exact bytes, which launchers fetch instead when the record names it) and then "manifest.json"
//   are written the same way only after every other ".gz" is in place, so a launcher never asks
//   for a file that is not there yet. If anything fails or the run is stopped, every thread gives
//   up its file at the next block, its ".crvpart" is removed and neither document is written: the
//   previous release stays what players read (a ".gz" that was already complete has replaced the
//   previous one of that name; a new "manifest.json.gz" beside the previous record decodes to
//   another manifest than it names, and launchers then fetch "manifest.json").
// - The release has a record of its own: "release.json", written the same way right after
//   "manifest.json", names the manifest by the size and SHA-256 of the exact bytes written, and
//   "manifest.json.gz" by its size, and carries the launcher's record: the one written this run,
//   or else the complete "launcher/legacy.json" already in the folder (none when there is no
//   complete one). It is one line with its members in a fixed order, so the same release gives
//   the same bytes.
// - A signed release is signed whole: with signingKeyFile, "release.json.sig" (the DER ECDSA
//   signature of release.json's exact bytes, deterministic, so the same release gives the same
//   signature too) goes in last. The key file is refused before anything is written when it is
//   missing, readable by another user (platform/private_file.h) or not a P-256 private key.
//   Without a key, a "release.json.sig" of an earlier release is deleted before the new manifest
//   goes in, so that no record is ever served with another record's signature.
// - The chunk store goes in before the documents too: the chunks and indexes of the large files
//   that the store lacks, then the release's list of indexes (tools/publish/store_publish.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/publish/parallel_jobs.h"
#include "tools/publish/path_rules.h"
#include "tools/publish/release_manifest.h"
#include "tools/publish/store_publish.h"

struct PublishOptions {
  std::u16string gameFolder;  // as given; made absolute before use
  std::u16string outFolder;
  int64_t version = 0;
  std::u16string launcherFile;  // empty: the launcher is not published
  int64_t launcherVersion = 0;
  std::vector<std::string> excludes;
  int jobs = 0;  // 0: one per core
  // Publish even when version is not above the one already in outFolder.
  bool force = false;
  std::u16string signingKeyFile;  // empty: release.json is not signed
  // Asked while files are packed; once it says true the release is given up, with no temporary
  // left and the previous manifest in place.
  bool (*stopRequested)() = nullptr;
};

struct PublishReport {
  std::string error;                  // what stopped the release before any file was read
  std::vector<PathProblem> refused;   // files players could not install; nothing was written
  std::vector<std::string> failures;  // files that could not be read or written
  size_t files = 0;
  size_t compressed = 0;
  size_t reused = 0;
  size_t retired = 0;
  uint64_t bytes = 0;
  bool launcherPublished = false;
  LauncherRecord launcher;
  std::string releaseKey;  // the public key release.json.sig was made with; empty: not signed
  bool interrupted = false;   // stopRequested said so; error holds the message
  bool firstRelease = false;  // the output folder held no manifest: no delete list to carry on
  StoreReport store;
};

using ProgressCallback = std::function<void(const JobProgress&)>;

// The folder names the published files live in, below the output folder.
inline constexpr char16_t kFilesFolder[] = u"files";
inline constexpr char16_t kLauncherFolder[] = u"launcher";
inline constexpr char16_t kManifestName[] = u"manifest.json";
inline constexpr char16_t kLauncherRecordName[] = u"legacy.json";

// Where a manifest path's gzip lives below a published folder.
std::u16string PublishedGzipPath(const std::u16string& outFolder, const std::string& path);

// The launcher record "launcher/legacy.json" holds in a published folder; false when there is
// none, or none that is complete (IsCompleteLauncherRecord).
bool ReadPublishedLauncherRecord(const std::u16string& outFolder, LauncherRecord* record);

// True when manifest.json and release.json (and, with a key, release.json.sig) were written. A
// file whose size and digest match the previous manifest in the same folder, and whose gzip is
// there with the recorded size, is kept rather than compressed again. Refused before anything is
// written: a signing key file that is missing, not owner-only or not a key, files players could
// not install, a launcher file that is not a 32-bit Windows program with a window, and a version
// that is not above the previous manifest's unless options.force says so.
bool PublishRelease(const PublishOptions& options, const ProgressCallback& progress, PublishReport* report);
