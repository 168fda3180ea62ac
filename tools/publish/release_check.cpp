#include "tools/publish/release_check.h"

#include <cstdio>

#include "platform/files.h"
#include "records/manifest_reader.h"
#include "pipeline/sha256.h"
#include "platform/folders.h"
#include "support/format.h"
#include "support/json.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/read_small_file.h"
#include "tools/publish/atomic_write.h"
#include "tools/publish/gzip_file_check.h"
#include "records/release_record.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/release_manifest.h"
#include "tools/publish/store_check.h"
#include "tools/publish/store_publish.h"

namespace {

struct CheckItem {
  std::string label;  // the path the problems are listed under
  std::u16string gzPath;
  std::string gzName;  // as shown, relative to the published folder
  std::string sha256;
  int64_t size = 0;
  int64_t csize = 0;
  bool checkCsize = true;
  // Where size and csize come from, as the problems word it.
  const char* sizeProblem = publish_text::kCheckSize;
  const char* csizeProblem = publish_text::kCheckCsize;
};

bool IsLowercaseHex(const std::string& text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::vector<std::string> CheckOne(const CheckItem& item) {
  std::vector<std::string> found;
  GzipContents contents;
  ReadGzipFile(item.gzPath, &contents);
  switch (contents.verdict) {
    case GzipVerdict::Missing: found.push_back(FormatText(publish_text::kCheckMissingGz, item.gzName)); return found;
    case GzipVerdict::Unreadable:
      found.push_back(FormatText(publish_text::kCheckUnreadableGz, item.gzName, contents.detail));
      return found;
    case GzipVerdict::BadHeader:
    case GzipVerdict::Corrupt:
    case GzipVerdict::Truncated:
    case GzipVerdict::BadTrailer: found.push_back(GzipVerdictProblem(contents.verdict)); break;
    case GzipVerdict::Good: break;
  }
  // Size and digest mean something only for a stream that ended.
  bool ended = contents.verdict == GzipVerdict::Good || contents.verdict == GzipVerdict::BadTrailer;
  if (ended && contents.size != (uint64_t)item.size) found.push_back(FormatText(item.sizeProblem, contents.size, item.size));
  if (ended && contents.sha256 != item.sha256) found.push_back(publish_text::kCheckDigest);
  if (item.checkCsize && contents.csize != (uint64_t)item.csize) {
    found.push_back(FormatText(item.csizeProblem, contents.csize, item.csize));
  }
  return found;
}

// The manifest's entries as items; entries the launcher would drop are problems of their own.
void ListManifest(const std::u16string& folder, std::vector<CheckItem>* items, CheckReport* report) {
  std::string text;
  std::string error;
  int read = ReadSmallFile(folder + u"\\" + kManifestName, &text, &error);
  if (read == 0) {
    report->problems.push_back({"manifest.json", publish_text::kCheckMissingManifest});
    return;
  }
  if (read < 0) {
    report->problems.push_back({"manifest.json", FormatText(publish_text::kCheckUnreadableGz, "manifest.json", error)});
    return;
  }
  // Read as the launcher reads it, with the files folder as the installation: an entry's local
  // path is then its gzip without the ".gz".
  Manifest manifest;
  std::vector<DroppedEntry> dropped;
  if (!ReadManifest(text, folder + u"\\" + kFilesFolder, &manifest, &dropped)) {
    report->problems.push_back({"manifest.json", publish_text::kCheckDamagedManifest});
    return;
  }
  text = std::string();
  // The problems follow the list's order, the left-out elements among the accepted ones.
  auto next = dropped.begin();
  auto listDroppedBefore = [&](size_t kept) {
    for (; next != dropped.end() && next->keptBefore <= kept; ++next) {
      bool twice = next->why == ManifestDrop::Duplicate;
      report->problems.push_back({next->path, twice ? publish_text::kCheckDuplicate : publish_text::kCheckDroppedEntry});
    }
  };
  for (size_t i = 0; i < manifest.entries.size(); ++i) {
    listDroppedBefore(i);
    ManifestEntry& entry = manifest.entries[i];
    CheckItem item;
    item.label = std::move(entry.path);
    item.sha256 = std::move(entry.sha256);
    item.size = entry.size;
    item.csize = entry.csize;
    // Accepted, but a digest in capitals or with other letters never equals the launcher's own.
    if (!IsLowercaseHex(item.sha256)) report->problems.push_back({item.label, publish_text::kCheckNotLowercaseHex});
    item.gzPath = entry.localPath + u".gz";
    item.gzName = "files/" + item.label + ".gz";
    items->push_back(std::move(item));
  }
  listDroppedBefore(manifest.entries.size());
}

// The launcher's own record, when the folder publishes one.
void ListLauncher(const std::u16string& folder, std::vector<CheckItem>* items, CheckReport* report) {
  std::u16string launcherFolder = folder + u"\\" + kLauncherFolder;
  std::string text;
  std::string error;
  int read = ReadSmallFile(launcherFolder + u"\\" + kLauncherRecordName, &text, &error);
  if (read == 0) return;
  JsonValue root;
  CheckItem item;
  std::u16string local;
  bool usable = read == 1 && ParseDocument(text.data(), text.size(), &root) && root.kind == JsonKind::Object;
  if (usable) {
    std::string file = root.GetString("file");
    item.sha256 = root.GetString("sha256");
    item.size = root.GetInteger("size");
    usable = !file.empty() && file.find('/') == std::string::npos && ManifestPathToLocal(launcherFolder, file, &local) &&
             item.sha256.size() == kDigestTextLength && item.size > 0;
    item.label = "launcher/" + file;
    item.gzName = item.label + ".gz";
    item.gzPath = local + u".gz";
  }
  if (!usable) {
    report->problems.push_back({"launcher/legacy.json", publish_text::kCheckDamagedLegacy});
    return;
  }
  // The launcher's record has no compressed size to compare with.
  item.checkCsize = false;
  items->push_back(std::move(item));
}

bool SameLauncher(const LauncherRecord& a, const LauncherRecord& b) {
  return a.version == b.version && a.sha256 == b.sha256 && a.size == b.size && a.file == b.file;
}

// release.json against what it names, and its signature when a key was given. A folder published
// before the record existed has none, which is not a problem of its own.
void CheckReleaseRecord(const std::u16string& folder, const ReleaseKey& key, CheckReport* report) {
  const std::string name = kReleaseRecordPath;
  std::string text;
  std::string error;
  int read = ReadSmallFile(folder + u"\\" + Utf8ToWide(kReleaseRecordPath), &text, &error);
  if (read == 0) return;
  if (read < 0) {
    report->problems.push_back({name, FormatText(publish_text::kCheckUnreadableGz, name, error)});
    return;
  }
  ReleaseRecord record;
  if (!ParseReleaseRecord(text, &record)) {
    report->problems.push_back({name, publish_text::kCheckDamagedRelease});
    return;
  }
  std::string manifestText;
  if (ReadSmallFile(folder + u"\\" + kManifestName, &manifestText, &error) == 1) {
    if ((int64_t)manifestText.size() != record.manifestSize || Sha256Hex(manifestText) != record.manifestSha256) {
      report->problems.push_back({name, publish_text::kCheckReleaseManifest});
    } else {
      JsonValue root;
      int32_t version = 0;
      if (ParseManifestDocument(manifestText, &root) && (version = ManifestVersion(root)) != record.version) {
        report->problems.push_back({name, FormatText(publish_text::kCheckReleaseVersion, record.version, version)});
      }
    }
  }
  // The compressed manifest is what new launchers fetch: it must decode to the very bytes the
  // record names, and have the size it says.
  if (record.manifestGzipSize > 0) {
    CheckItem item;
    item.gzPath = folder + u"\\" + Utf8ToWide(kManifestGzipPath);
    item.gzName = kManifestGzipPath;
    item.sha256 = record.manifestSha256;
    item.size = record.manifestSize;
    item.csize = record.manifestGzipSize;
    item.sizeProblem = publish_text::kCheckManifestGzipSize;
    item.csizeProblem = publish_text::kCheckManifestGzipCsize;
    for (std::string& problem : CheckOne(item)) report->problems.push_back({kManifestGzipPath, std::move(problem)});
  }
  if (record.hasStore && !platform::PathExists(StoreFolderPath(folder))) {
    report->problems.push_back({name, publish_text::kCheckReleaseStore});
  }
  // The launcher's record as the folder publishes it; one that is not complete is no launcher.
  LauncherRecord published;
  bool hasPublished = ReadPublishedLauncherRecord(folder, &published);
  if (record.hasLauncher != hasPublished || (hasPublished && !SameLauncher(record.launcher, published))) {
    report->problems.push_back({name, publish_text::kCheckReleaseLauncher});
  }
  if (!key.present) return;
  std::string signature;
  int signed_ = ReadSmallFile(folder + u"\\" + Utf8ToWide(kReleaseSignaturePath), &signature, &error);
  if (signed_ == 0) {
    report->problems.push_back({kReleaseSignaturePath, publish_text::kCheckMissingSignature});
  } else if (signed_ < 0) {
    report->problems.push_back(
        {kReleaseSignaturePath, FormatText(publish_text::kCheckUnreadableGz, kReleaseSignaturePath, error)});
  } else if (!VerifyReleaseSignature(key, text, signature)) {
    report->problems.push_back({kReleaseSignaturePath, publish_text::kCheckBadSignature});
  }
}

// The temporaries a publish that was killed left behind: the launcher never asks for them, so
// nothing else would tell that they are there, taking room on the server.
void ListLeftovers(const std::u16string& local, const std::string& relative, CheckReport* report) {
  std::vector<platform::FolderEntry> entries;
  platform::ListFolder(local, &entries);
  static const std::string part = WideToUtf8(kPartSuffix);
  for (const platform::FolderEntry& entry : entries) {
    std::string name = WideToUtf8(entry.name);
    std::string path = relative.empty() ? name : relative + "/" + name;
    if (entry.kind == platform::FolderEntryKind::Folder) {
      ListLeftovers(local + u"\\" + entry.name, path, report);
    } else if (name.size() > part.size() && name.compare(name.size() - part.size(), part.size(), part) == 0) {
      report->problems.push_back({path, publish_text::kCheckLeftover});
    }
  }
}

}  // namespace

void CheckRelease(const std::u16string& folder, int jobs, const ProgressCallback& progress, CheckReport* report,
                  const ReleaseKey& releaseKey) {
  std::u16string root = platform::AbsolutePath(folder);
  std::vector<CheckItem> items;
  ListManifest(root, &items, report);
  ListLauncher(root, &items, report);
  CheckReleaseRecord(root, releaseKey, report);
  ListLeftovers(root, std::string(), report);
  std::vector<std::vector<std::string>> found(items.size());
  JobProgress counters;
  counters.filesTotal = items.size();
  for (const CheckItem& item : items) counters.bytesTotal += (uint64_t)(item.size > 0 ? item.size : 0);
  bool allRan = RunJobs(
      items.size(), UsefulJobCount(jobs),
      [&](size_t i, size_t) {
        found[i] = CheckOne(items[i]);
        counters.bytesDone += (uint64_t)(items[i].size > 0 ? items[i].size : 0);
        ++counters.filesDone;
      },
      [&] {
        if (progress) progress(counters);
      });
  if (!allRan) report->problems.push_back({"--jobs", publish_text::kThreadStartFailed});
  for (size_t i = 0; i < items.size(); ++i) {
    for (std::string& problem : found[i]) report->problems.push_back({items[i].label, std::move(problem)});
  }
  CheckStore(root, jobs, progress, report);
  report->files = items.size();
}
