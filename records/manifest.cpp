#include "records/manifest.h"

#include "records/messages.h"
#include "support/digest_text.h"
#include "support/format.h"
#include "support/log.h"
#include "support/paths.h"
#include "support/text.h"

bool IsUsableManifestRoot(const JsonValue& root) {
  return root.kind == JsonKind::Object && root.FindMember("files") != nullptr;
}

int32_t ManifestVersion(const JsonValue& root) { return (int32_t)(uint32_t)(uint64_t)root.GetInteger("version"); }

namespace {

// The text of the element's first member named key, moved out (empty when missing or not a
// string), like JsonValue::GetString without the copy.
std::string TakeString(JsonValue& element, const char* key) {
  for (JsonMember& member : element.members) {
    if (member.key != key) continue;
    return member.value.kind == JsonKind::String ? std::move(member.value.text) : std::string();
  }
  return std::string();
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

void BuildManifest(JsonValue& root, const std::u16string& installFolder, Manifest* out) {
  out->version = ManifestVersion(root);
  JsonValue* files = const_cast<JsonValue*>(root.FindMember("files"));
  if (!files || files->kind != JsonKind::Array) return;
  out->entries.reserve(files->elements.size());
  for (JsonValue& element : files->elements) {
    ManifestEntry entry;
    entry.path = TakeString(element, "path");
    entry.sha256 = TakeString(element, "sha256");
    entry.size = element.GetInteger("size");
    entry.csize = element.GetInteger("csize");
    // The element's memory goes back as its entry is made, so the tree and the entries of a large
    // release never take their full room at once.
    element = JsonValue();
    // Left out on every system alike, and said so: a Linux run then shows what a Windows run does.
    if (!ManifestPathToLocal(installFolder, entry.path, &entry.localPath)) {
      LogLine(FormatText(kLogUnusablePath, LoggablePath(entry.path)));
      continue;
    }
    if (entry.sha256.size() != kDigestTextLength) continue;
    // A second entry for one path would send two download workers to the same target and its one
    // temporary file; the first entry is the one that counts.
    if (!out->listedPaths.insert(entry.path).second) {
      LogLine(FormatText(kLogDuplicatePath, entry.path));
      continue;
    }
    out->entries.push_back(std::move(entry));
  }
}
