/*
 * Turns the text of a release record into a ReleaseRecord and separates what is essential from
 * what is optional. An unusable format, manifest digest or manifest size refuses the whole text,
 * while an unusable gzip size or store is only dropped. The fields are gathered in a local record,
 * so the caller's is left untouched on failure.
 */
#include "records/release_record.h"

#include "records/manifest.h"
#include "support/digest_text.h"
#include "support/paths.h"

namespace {

bool IsLowercaseDigest(const std::string& text) {
  if (text.size() != kDigestTextLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

void ReadLauncherRecord(const JsonValue& object, LauncherRecord* out) {
  out->version = object.GetInteger("version");
  out->sha256 = object.GetString("sha256");
  out->size = object.GetInteger("size");
  out->file = object.GetString("file");
}

bool IsStoreFolderPath(std::string_view path) {
  // A lone "/" is refused, as it names no folder. For "store/" the check below sees "store",
  // without the closing slash.
  if (path.size() < 2 || path.back() != '/') return false;
  // The rules of a manifest path, checked by building one below a stand-in folder.
  std::u16string local;
  return ManifestPathToLocal(u"\\store", path.substr(0, path.size() - 1), &local);
}

bool IsCompleteLauncherRecord(const LauncherRecord& record) {
  return record.sha256.size() == kDigestTextLength && record.size > 0 && !record.file.empty();
}

bool ParseReleaseRecord(std::string_view text, ReleaseRecord* out) {
  JsonValue root;
  if (!ParseDocument(text.data(), text.size(), &root) || root.kind != JsonKind::Object) return false;
  if (root.GetInteger("format") != kReleaseRecordFormat) return false;
  const JsonValue* manifest = root.FindMember("manifest");
  if (!manifest || manifest->kind != JsonKind::Object) return false;
  ReleaseRecord record;
  // A missing version reads as 0 and does not refuse the record.
  record.version = ManifestVersionOf(root.FindMember("version"));
  record.manifestSha256 = manifest->GetString("sha256");
  record.manifestSize = manifest->GetInteger("size");
  if (!IsLowercaseDigest(record.manifestSha256) || record.manifestSize <= 0) return false;
  // Optional: without it the release is still whole, so a value that makes no sense is no reason
  // to refuse the record.
  record.manifestGzipSize = manifest->GetInteger("gzip");
  if (record.manifestGzipSize < 0) record.manifestGzipSize = 0;
  const JsonValue* launcher = root.FindMember("launcher");
  if (launcher && launcher->kind == JsonKind::Object) {
    // Says only that the member is an object. Its fields may still be empty or 0, which
    // IsCompleteLauncherRecord tells.
    record.hasLauncher = true;
    ReadLauncherRecord(*launcher, &record.launcher);
  }
  const JsonValue* store = root.FindMember("store");
  if (store && store->kind == JsonKind::Object) {
    record.store.format = store->GetInteger("format");
    record.store.path = store->GetString("path");
    record.hasStore = record.store.format > 0 && IsStoreFolderPath(record.store.path);
    // Cleared whole, so that a valid format beside a refused path, or the reverse, does not stay
    // behind.
    if (!record.hasStore) record.store = StoreRecord();
  }
  *out = std::move(record);
  return true;
}
