/*
 * Converts between UTF-8 and UTF-16 through platform calls; empty text returns early, so its
 * possibly null data pointer never reaches them.
 */
#include "support/text.h"

#include "platform/utf_convert.h"

std::u16string Utf8ToWide(std::string_view text) {
  if (text.empty()) return {};
  return platform::Utf8ToUtf16(text.data(), text.size());
}

std::string WideToUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  return platform::Utf16ToUtf8(text.data(), text.size());
}

std::u16string AsciiToWide(std::string_view text) { return std::u16string(text.begin(), text.end()); }
