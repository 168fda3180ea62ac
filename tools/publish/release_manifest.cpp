/*
 * Builds the JSON texts by appending to one string, so the order of members and the line breaks
 * are fixed by the order of the calls. The way back goes through the launcher's ReadManifest:
 * ReadPreviousRelease loads the last manifest, and RetiredPaths compares it with the new paths to
 * give the "delete" list that ManifestToJson later writes. Nothing here touches the disk or keeps
 * state between calls; callers write, hash and sign the returned strings.
 */
#include "tools/publish/release_manifest.h"

#include <algorithm>
#include <set>

#include "records/manifest_reader.h"
#include "support/json.h"
#include "tools/publish/exclude_pattern.h"
#include "tools/publish/json_writer.h"
#include "tools/publish/path_rules.h"
#include "tools/publish/store_publish.h"

namespace {

// Adds no comma, so the caller places the separators. The number goes out as plain decimal digits,
// without quotes.
void AppendMember(std::string* out, const char* key, int64_t value) {
  AppendJsonString(out, key);
  out->push_back(':');
  out->append(std::to_string(value));
}

void AppendMember(std::string* out, const char* key, const std::string& value) {
  AppendJsonString(out, key);
  out->push_back(':');
  AppendJsonString(out, value);
}

}  // namespace

std::string ManifestToJson(const Manifest& manifest) {
  std::string out = "{";
  AppendMember(&out, "version", manifest.version);
  out.append(",\"files\":[\n");
  for (size_t i = 0; i < manifest.entries.size(); ++i) {
    const ManifestEntry& file = manifest.entries[i];
    out.push_back('{');
    AppendMember(&out, "path", file.path);
    out.push_back(',');
    AppendMember(&out, "sha256", file.sha256);
    out.push_back(',');
    AppendMember(&out, "size", file.size);
    out.push_back(',');
    AppendMember(&out, "csize", file.csize);
    // Only the last entry goes without a comma: of two entries the first ends in "},\n" and the
    // second in "}\n". An empty list leaves just the line break between the brackets.
    out.append(i + 1 < manifest.entries.size() ? "},\n" : "}\n");
  }
  out.append("],\"delete\":[\n");
  for (size_t i = 0; i < manifest.deleted.size(); ++i) {
    AppendJsonString(&out, manifest.deleted[i]);
    out.append(i + 1 < manifest.deleted.size() ? ",\n" : "\n");
  }
  out.append("]}\n");
  return out;
}

namespace {

// The launcher's record as one object, the same in legacy.json and in release.json.
void AppendLauncherObject(std::string* out, const LauncherRecord& record) {
  out->push_back('{');
  AppendMember(out, "version", record.version);
  out->push_back(',');
  AppendMember(out, "sha256", record.sha256);
  out->push_back(',');
  AppendMember(out, "size", record.size);
  out->push_back(',');
  AppendMember(out, "file", record.file);
  out->push_back('}');
}

}  // namespace

std::string LauncherRecordToJson(const LauncherRecord& record) {
  std::string out;
  AppendLauncherObject(&out, record);
  out.push_back('\n');
  return out;
}

std::string ReleaseRecordToJson(const ReleaseRecord& record) {
  std::string out = "{";
  AppendMember(&out, "format", kReleaseRecordFormat);
  out.push_back(',');
  AppendMember(&out, "version", record.version);
  out.append(",\"manifest\":{");
  AppendMember(&out, "sha256", record.manifestSha256);
  out.push_back(',');
  AppendMember(&out, "size", record.manifestSize);
  if (record.manifestGzipSize > 0) {
    out.push_back(',');
    AppendMember(&out, "gzip", record.manifestGzipSize);
  }
  out.push_back('}');
  if (record.hasLauncher) {
    out.append(",\"launcher\":");
    AppendLauncherObject(&out, record.launcher);
  }
  if (record.hasStore) {
    out.append(",\"store\":");
    // StoreRecordToJson supplies the whole value, so only the comma and the key are added here.
    out.append(StoreRecordToJson(record.store));
  }
  out.append("}\n");
  return out;
}


// Adds to out->skippedPaths without clearing it, so out should be a fresh PreviousRelease. When
// the text is refused, skippedPaths is left as it was.
bool ReadPreviousRelease(const std::string& text, PreviousRelease* out) {
  std::vector<DroppedEntry> dropped;
  // The local paths are not used: the published gzip of a path is found by PublishedGzipPath.
  if (!ReadManifest(text, std::u16string(), &out->manifest, &dropped)) return false;
  for (DroppedEntry& entry : dropped) {
    // An element dropped for NoPath has no name that could go on a delete list.
    if (entry.why != ManifestDrop::NoPath) out->skippedPaths.push_back(std::move(entry.path));
  }
  return true;
}

// Letter case is folded for the comparison only; the result keeps the old spelling. With "a.txt"
// and "B.dat" in the previous files, "old.txt" in its "delete" list and "A.TXT" listed now, the
// result is "B.dat", "old.txt": the set sorts by bytes, so capitals come first.
std::vector<std::string> RetiredPaths(const PreviousRelease& previous, const std::vector<std::string>& listedPaths) {
  std::set<std::string> listed;
  for (const std::string& path : listedPaths) listed.insert(FoldCase(path));
  std::set<std::string> retired;
  // The launcher's own working files may have been published by mistake before they were left
  // out; deleting them on players' PCs would take their launcher's log and cache.
  auto retire = [&](const std::string& path) {
    if (!listed.count(FoldCase(path)) && !IsLauncherWorkFile(path)) retired.insert(path);
  };
  for (const ManifestEntry& entry : previous.manifest.entries) retire(entry.path);
  for (const std::string& path : previous.skippedPaths) retire(path);
  for (const std::string& path : previous.manifest.deleted) retire(path);
  return std::vector<std::string>(retired.begin(), retired.end());
}
