// The two text encodings of the launcher: narrow strings hold UTF-8 (manifest paths, digests,
// JSON, request paths, network errors); wide strings are std::u16string holding UTF-16 (local
// paths, texts shown to the player). Conversions go only through these two functions.
//
// Wide text is never std::wstring: wchar_t is 16 bits on Windows but 32 on Linux, and some
// decisions count or compare UTF-16 code units, which must come out the same on both targets. The
// Win32 half of platform/ hands a std::u16string to the "W" functions with a cast (char16_t and
// wchar_t have the same size and representation there).
#pragma once
#include <string>
#include <string_view>

std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

// For texts known to be ASCII (numbers, fixed English words): a plain widening, no decoding.
std::u16string AsciiToWide(std::string_view text);
