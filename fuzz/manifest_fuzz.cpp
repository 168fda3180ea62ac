// Arbitrary bytes as a manifest path, and as a whole manifest document: no path the rules accept
// may lead out of the installation folder, and BuildManifest keeps only entries that obey them
// and names every element it leaves out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "records/manifest.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::u16string local;
  if (ManifestPathToLocal(kFolder, text, &local)) CheckLocalPath(local);

  JsonValue root;
  if (!ParseDocument(text.data(), text.size(), &root)) return 0;
  (void)IsUsableManifestRoot(root);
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
  return 0;
}
