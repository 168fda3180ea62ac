// Conversions between UTF-8 and UTF-16 as the operating system does them: invalid input becomes
// U+FFFD instead of failing, and embedded zero bytes are converted like any other.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

std::u16string Utf8ToUtf16(const char* data, size_t length);
std::string Utf16ToUtf8(const char16_t* data, size_t length);

}  // namespace platform
