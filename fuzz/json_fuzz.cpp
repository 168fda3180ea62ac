// Feeds arbitrary bytes to the JSON reader and walks what it built through the lookups the
// launcher uses. A document passed over without its tree must get the tree's verdict, or a reader
// that walks the text would take what the tree refuses, or the other way round.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  JsonValue root;
  bool parsed = ParseDocument(text, size, &root);
  JsonCursor r{text, text + size};
  if ((ReadJsonValue(r, nullptr) && AtJsonEnd(r)) != parsed) {
    fprintf(stderr, "the reader without a tree and the tree differ on the verdict\n");
    std::abort();
  }
  if (!parsed) return 0;
  (void)root.GetInteger("version");
  if (const JsonValue* files = root.FindMember("files")) {
    for (const JsonValue& element : files->elements) {
      (void)element.GetString("path");
      (void)element.GetInteger("size");
    }
  }
  return 0;
}
