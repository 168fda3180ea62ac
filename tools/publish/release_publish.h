// Turning the game team's master copy into the folder the update server offers: "files/" + path
// + ".gz" for every file, "launcher/" + name + ".gz" and "launcher/legacy.json" for the launcher,
// and "manifest.json" last.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/publish/parallel_jobs.h"
#include "tools/publish/path_rules.h"
#include "tools/publish/release_manifest.h"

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
  bool interrupted = false;   // stopRequested said so; error holds the message
  bool firstRelease = false;  // the output folder held no manifest: no delete list to carry on
};

using ProgressCallback = std::function<void(const JobProgress&)>;

// The folder names the published files live in, below the output folder.
inline constexpr char16_t kFilesFolder[] = u"files";
inline constexpr char16_t kLauncherFolder[] = u"launcher";
inline constexpr char16_t kManifestName[] = u"manifest.json";
inline constexpr char16_t kLauncherRecordName[] = u"legacy.json";

// Where a manifest path's gzip lives below a published folder.
std::u16string PublishedGzipPath(const std::u16string& outFolder, const std::string& path);

// True when manifest.json was written. A file whose size and digest match the previous
// manifest in the same folder, and whose gzip is there with the recorded size, is kept rather
// than compressed again. Refused before anything is written: files players could not install, a
// launcher file that is not a 32-bit Windows program with a window, and a version that is not
// above the previous manifest's unless options.force says so.
bool PublishRelease(const PublishOptions& options, const ProgressCallback& progress, PublishReport* report);
