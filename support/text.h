// The two text encodings of the launcher: narrow strings hold UTF-8 (manifest paths, digests,
// JSON, request paths, network errors); wide strings are std::u16string holding UTF-16 (local
// paths, texts shown to the player). Conversions go only through these two functions.
#pragma once
#include <string>
#include <string_view>

std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

// For texts known to be ASCII (numbers, fixed English words): a plain widening, no decoding.
std::u16string AsciiToWide(std::string_view text);
