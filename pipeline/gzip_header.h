// The gzip member header as the launcher reads it: magic 1F 8B and method 8; the optional extra
// field, name, comment and header CRC are skipped; the time, extra flags, system byte and the
// other flag bits are ignored. The bytes the publisher writes (kGzipHeader) live here too, so
// that the writer and the reader take them from one place.
#pragma once
#include <cstddef>

inline constexpr unsigned char kGzipId1 = 0x1F;
inline constexpr unsigned char kGzipId2 = 0x8B;
inline constexpr unsigned char kGzipMethodDeflate = 8;

// The flag bits the reader acts on (byte 3).
inline constexpr unsigned char kGzipFlagHeaderCrc = 0x02;
inline constexpr unsigned char kGzipFlagExtra = 0x04;
inline constexpr unsigned char kGzipFlagName = 0x08;
inline constexpr unsigned char kGzipFlagComment = 0x10;

// Magic, method, flags, time (4 bytes), extra flags and system.
inline constexpr size_t kGzipFixedHeaderBytes = 10;

// The header of every gzip file the publisher writes: no flags, time 0, no extra flags (level 6),
// system "unknown". zlib's own gzip wrapper would write the building system's byte, so two builds
// would differ by one byte.
inline constexpr unsigned char kGzipHeader[kGzipFixedHeaderBytes] = {kGzipId1, kGzipId2, kGzipMethodDeflate, 0, 0, 0, 0,
                                                                    0,        0,        0xFF};

// zlib counts bytes in 32-bit units; the decoder, the writer and the trailer hand it larger
// buffers in slices of at most this size.
inline constexpr size_t kZlibMaxSlice = (size_t)1 << 30;

enum class GzipHeaderStatus { Complete, NeedMore, Bad };

// The longest header the launcher accepts. Real headers are 10 bytes plus a file name; a longer
// one is refused rather than collected without bound. It is below the longest extra field gzip
// allows (12 + 65,535 bytes), which no tool that writes these files uses.
inline constexpr size_t kMaxGzipHeaderBytes = 65536;

// On Complete, *length is where the DEFLATE data starts. NeedMore until 10 bytes are there, even
// when the first bytes are already wrong.
GzipHeaderStatus ParseGzipHeader(const unsigned char* data, size_t available, size_t* length);
