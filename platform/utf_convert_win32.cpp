/*
 * Asks the system converter twice in each direction: once without a buffer for the size, then to
 * fill a string of exactly that size.
 */
#include "platform/utf_convert.h"

#include <windows.h>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

namespace platform {

std::u16string Utf8ToUtf16(const char* data, size_t length) {
  // The converter fails on a zero length, so empty input is answered here.
  if (length == 0) return {};
  // With an explicit length no terminator is added to n.
  int n = MultiByteToWideChar(CP_UTF8, 0, data, (int)length, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out((size_t)n, u'\0');
  MultiByteToWideChar(CP_UTF8, 0, data, (int)length, reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

std::string Utf16ToUtf8(const char16_t* data, size_t length) {
  if (length == 0) return {};
  const wchar_t* w = reinterpret_cast<const wchar_t*>(data);
  int n = WideCharToMultiByte(CP_UTF8, 0, w, (int)length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, (int)length, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace platform
