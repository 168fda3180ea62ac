// The gzip member header as the launcher reads it: magic 1F 8B and method 8; the optional extra
// field, name, comment and header CRC are skipped; the time, extra flags, system byte and the
// other flag bits are ignored. Shared with the publisher, whose check reads by the same rules.
#pragma once
#include <cstddef>

enum class GzipHeaderStatus { Complete, NeedMore, Bad };

// The longest header the launcher accepts. Real headers are 10 bytes plus a file name; a longer
// one is refused rather than collected without bound. It is below the longest extra field gzip
// allows (12 + 65,535 bytes), which no tool that writes these files uses.
inline constexpr size_t kMaxGzipHeaderBytes = 65536;

// On Complete, *length is where the DEFLATE data starts. NeedMore until 10 bytes are there, even
// when the first bytes are already wrong.
GzipHeaderStatus ParseGzipHeader(const unsigned char* data, size_t available, size_t* length);
