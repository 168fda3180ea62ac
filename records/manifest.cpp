#include "records/manifest.h"

#include <iterator>

#include "records/messages.h"
#include "support/digest_text.h"
#include "support/format.h"
#include "support/log.h"
#include "support/paths.h"
#include "support/text.h"

bool IsUsableManifestRoot(const JsonValue& root) {
  return root.kind == JsonKind::Object && root.FindMember("files") != nullptr;
}

bool ParseManifestDocument(const std::string& text, JsonValue* root) {
  return ParseDocument(text.data(), text.size(), root) && IsUsableManifestRoot(*root);
}

int32_t ManifestVersionOf(const JsonValue* version) {
  return version ? (int32_t)(uint32_t)(uint64_t)version->AsInteger() : 0;
}

int32_t ManifestVersion(const JsonValue& root) { return ManifestVersionOf(root.FindMember("version")); }

namespace {

// The text of the element's first member named key, moved out; false (and *out empty) when it is
// missing or not a string. Like JsonValue::GetString without the copy.
bool TakeString(JsonValue& element, const char* key, std::string* out) {
  out->clear();
  for (JsonMember& member : element.members) {
    if (member.key != key) continue;
    if (member.value.kind != JsonKind::String) return false;
    *out = std::move(member.value.text);
    return true;
  }
  return false;
}

// The path as one log line can hold it: a control character (a line feed could forge a line of
// its own) is shown as its picture, U+2400 onwards.
std::u16string LoggablePath(const std::string& path) {
  std::u16string text = Utf8ToWide(path);
  for (char16_t& c : text) {
    if (c < 0x20) c = (char16_t)(0x2400 + c);
  }
  return text;
}

}  // namespace

const std::u16string& EntryLocalPath(const ManifestEntry& entry, const std::u16string& installFolder,
                                     std::u16string* scratch) {
  if (!entry.localPath.empty()) return entry.localPath;
  // Only paths the reader checked come here: the conversion cannot fail.
  ManifestPathToLocal(installFolder, entry.path, scratch);
  return *scratch;
}

void AdmitManifestEntry(ManifestEntry&& entry, bool hasPath, const std::u16string& installFolder, Manifest* out,
                        std::vector<DroppedEntry>* dropped, LocalPaths localPaths) {
  ManifestDrop why;
  // Checked only: made into a string of its own that goes at once. Emptying the entry's string
  // would keep its room, as a string keeps its capacity.
  std::u16string checkedOnly;
  if (!ManifestPathToLocal(installFolder, entry.path, localPaths == LocalPaths::Kept ? &entry.localPath : &checkedOnly)) {
    why = hasPath ? ManifestDrop::UnusablePath : ManifestDrop::NoPath;
  } else if (entry.sha256.size() != kDigestTextLength) {
    why = ManifestDrop::BadDigest;
  } else if (!out->listedPaths.insert(entry.path).second) {
    // A second entry for one path would send two download workers to the same target and its one
    // temporary file; the first entry is the one that counts.
    why = ManifestDrop::Duplicate;
  } else {
    out->entries.push_back(std::move(entry));
    return;
  }
  if (dropped) dropped->push_back({std::move(entry.path), why, out->entries.size()});
}

void LogDroppedEntries(const std::vector<DroppedEntry>& dropped) {
  for (const DroppedEntry& entry : dropped) {
    // Left out on every system alike, and said so: a Linux run then shows what a Windows run does.
    if (entry.why == ManifestDrop::UnusablePath || entry.why == ManifestDrop::NoPath) {
      LogLine(FormatText(kLogUnusablePath, LoggablePath(entry.path)));
    } else if (entry.why == ManifestDrop::Duplicate) {
      LogLine(FormatText(kLogDuplicatePath, entry.path));
    }
  }
}

void BuildManifest(JsonValue& root, const std::u16string& installFolder, Manifest* out,
                   std::vector<DroppedEntry>* dropped) {
  std::vector<DroppedEntry> left;
  out->version = ManifestVersion(root);
  JsonValue* files = const_cast<JsonValue*>(root.FindMember("files"));
  if (files && files->kind == JsonKind::Array) {
    out->entries.reserve(files->elements.size());
    for (JsonValue& element : files->elements) {
      ManifestEntry entry;
      bool hasPath = TakeString(element, "path", &entry.path);
      TakeString(element, "sha256", &entry.sha256);
      entry.size = element.GetInteger("size");
      entry.csize = element.GetInteger("csize");
      // The element's memory goes back as its entry is made, so the tree and the entries of a
      // large release never take their full room at once.
      element = JsonValue();
      AdmitManifestEntry(std::move(entry), hasPath, installFolder, out, &left);
    }
  }
  LogDroppedEntries(left);
  if (dropped) dropped->insert(dropped->end(), std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
  JsonValue* obsolete = const_cast<JsonValue*>(root.FindMember("delete"));
  if (!obsolete || obsolete->kind != JsonKind::Array) return;
  for (JsonValue& element : obsolete->elements) {
    if (element.kind == JsonKind::String) out->deleted.push_back(std::move(element.text));
    element = JsonValue();
  }
}
