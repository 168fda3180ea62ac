// Feeds arbitrary bytes to the JSON reader and walks what it built through the lookups the
// launcher uses.
#include <cstddef>
#include <cstdint>

#include "support/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JsonValue root;
  if (!ParseDocument(reinterpret_cast<const char*>(data), size, &root)) return 0;
  (void)root.GetInteger("version");
  if (const JsonValue* files = root.FindMember("files")) {
    for (const JsonValue& element : files->elements) {
      (void)element.GetString("path");
      (void)element.GetInteger("size");
    }
  }
  return 0;
}
