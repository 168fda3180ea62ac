/*
 * Converts to UTF-8 first, then swaps the separators.
 */
#include "platform/native_path.h"

#include "platform/utf_convert.h"

namespace platform {

std::string Native(const std::u16string& path) {
  std::string s = Utf16ToUtf8(path.data(), path.size());
  for (char& c : s) {
    // No byte of a multibyte UTF-8 character equals a backslash.
    if (c == '\\') c = '/';
  }
  return s;
}

}  // namespace platform
