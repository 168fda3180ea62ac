// The one text form of a SHA-256 digest: 64 lowercase hex digits, compared byte for byte. The
// manifest, the cache and every hash speak it.
#pragma once
#include <cstddef>
#include <string>

constexpr size_t kDigestBytes = 32;
constexpr size_t kDigestTextLength = 64;

// Two lowercase hex digits per byte, high nibble first.
std::string DigestToHex(const unsigned char* bytes, size_t length);
