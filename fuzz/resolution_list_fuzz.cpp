// Arbitrary bytes as the game's Data\Resolutions.xml: the scan must take what it can and never
// come back with an empty list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "options/resolution_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::u16string folder = FuzzFolder(u"resolutions");
  platform::CreateFolder(folder + u"\\Data");
  if (!WriteFuzzFile(folder + u"\\Data\\Resolutions.xml", data, size)) std::abort();
  std::vector<ResolutionEntry> list;
  LoadResolutionList(folder, &list);
  if (list.empty()) std::abort();
  // Without the element's name anywhere, nothing can come from the file: the fallback list.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.find("<Resolution ") == std::string_view::npos && list.size() != 5) std::abort();
  return 0;
}
