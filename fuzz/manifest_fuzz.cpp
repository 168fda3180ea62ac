// Arbitrary bytes as a manifest path, and as a whole manifest document: no path the rules accept
// may lead out of the installation folder, and BuildManifest keeps only entries that obey them
// and names every element it leaves out. The launcher's reader, which reads the record straight
// from the text, must give the tree's verdict and the very same record on every input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "records/manifest.h"
#include "records/manifest_reader.h"
#include "support/json.h"
#include "support/paths.h"
#include "support/text.h"

namespace {

const std::u16string kFolder = u"\\fuzz\\QELD";

// What a local path accepted for the folder must look like: the folder, then segments that are
// never empty, "." or "..", and are names Windows can hold: no device name, no trailing dot or
// space, no separator, colon, NUL or other character Windows refuses.
void CheckLocalPath(const std::u16string& local) {
  if (local.compare(0, kFolder.size(), kFolder) != 0) std::abort();
  std::u16string_view rest = std::u16string_view(local).substr(kFolder.size());
  if (rest.empty()) std::abort();
  while (!rest.empty()) {
    if (rest.front() != u'\\') std::abort();
    rest.remove_prefix(1);
    size_t end = rest.find(u'\\');
    std::u16string_view segment = rest.substr(0, end);
    if (segment.empty() || segment == u"." || segment == u"..") std::abort();
    if (segment.find_first_of(std::u16string_view(u"/:\0", 3)) != std::u16string_view::npos) std::abort();
    if (WindowsNameFaultOf(WideToUtf8(segment)) != WindowsNameFault::None) std::abort();
    rest.remove_prefix(segment.size());
  }
}

void Differ(const char* what) {
  fprintf(stderr, "the text reader and the tree differ: %s\n", what);
  std::abort();
}

void CheckSameRecord(const Manifest& tree, const std::vector<DroppedEntry>& treeDropped, const Manifest& text,
                     const std::vector<DroppedEntry>& textDropped) {
  if (text.version != tree.version) Differ("version");
  if (text.entries != tree.entries) Differ("entries");
  if (text.listedPaths != tree.listedPaths) Differ("listed paths");
  if (text.deleted != tree.deleted) Differ("delete list");
  if (textDropped != treeDropped) Differ("elements left out");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::u16string local;
  if (ManifestPathToLocal(kFolder, text, &local)) CheckLocalPath(local);

  Manifest fromText;
  std::vector<DroppedEntry> textDropped;
  bool textOk = ReadManifest(text, kFolder, &fromText, &textDropped);
  JsonValue root;
  bool parsed = ParseDocument(text.data(), text.size(), &root);
  if (textOk != (parsed && IsUsableManifestRoot(root))) Differ("verdict");
  // A refused text leaves nothing behind.
  if (!textOk && (!(fromText == Manifest()) || !textDropped.empty())) Differ("record of a refused text");
  if (!parsed) return 0;
  const JsonValue* files = root.FindMember("files");
  size_t elements = files && files->kind == JsonKind::Array ? files->elements.size() : 0;
  Manifest manifest;
  std::vector<DroppedEntry> dropped;
  BuildManifest(root, kFolder, &manifest, &dropped);
  // Every element is either an entry or named as left out, in the list's order.
  if (manifest.entries.size() + dropped.size() != elements) std::abort();
  size_t keptBefore = 0;
  for (const DroppedEntry& entry : dropped) {
    if (entry.keptBefore < keptBefore || entry.keptBefore > manifest.entries.size()) std::abort();
    keptBefore = entry.keptBefore;
    if (entry.why == ManifestDrop::Duplicate && !manifest.listedPaths.count(entry.path)) std::abort();
  }
  std::set<std::string> seen;
  for (const ManifestEntry& entry : manifest.entries) {
    CheckLocalPath(entry.localPath);
    if (entry.sha256.size() != 64) std::abort();
    if (!seen.insert(entry.path).second) std::abort();
    if (!manifest.listedPaths.count(entry.path)) std::abort();
  }
  if (seen.size() != manifest.listedPaths.size()) std::abort();
  if (textOk) CheckSameRecord(manifest, dropped, fromText, textDropped);
  return 0;
}
