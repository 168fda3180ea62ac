#include "support/read_small_file.h"

#include <vector>

#include "platform/files.h"
#include "support/format.h"
#include "support/text.h"

namespace {
constexpr size_t kReadBlock = 256 * 1024;
}

int ReadSmallFile(const std::u16string& path, std::string* text, std::string* error) {
  text->clear();
  if (!platform::PathExists(path)) return 0;
  platform::InputFile input;
  if (!input.Open(path)) {
    *error = WideToUtf8(LastSystemErrorText());
    return -1;
  }
  // Room for the whole file at once: a text of megabytes grown by doubling would be copied and
  // faulted in several times over.
  platform::PathInfo info;
  if (platform::GetPathInfo(path, &info) && !info.isDirectory) text->reserve((size_t)info.size);
  std::vector<char> block(kReadBlock);
  for (;;) {
    size_t got = 0;
    if (!input.Read(block.data(), block.size(), &got)) {
      *error = WideToUtf8(LastSystemErrorText());
      return -1;
    }
    if (got == 0) return 1;
    text->append(block.data(), got);
  }
}
