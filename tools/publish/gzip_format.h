// The gzip files the server offers, written the same way on every system. They are read back
// with the launcher's own decoder (pipeline/gzip_decoder.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <zlib.h>

// ID1 ID2, deflate, no flags, time 0, no extra flags (level 6), OS "unknown". zlib's own gzip
// wrapper would write the building system's OS byte, so two builds would differ by one byte.
inline constexpr unsigned char kGzipHeader[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0xFF};
inline constexpr int kDeflateLevel = 6;

// One gzip member built piece by piece: the fixed header, raw deflate, CRC-32 and length.
class GzipWriter {
 public:
  GzipWriter();
  ~GzipWriter();
  GzipWriter(const GzipWriter&) = delete;
  GzipWriter& operator=(const GzipWriter&) = delete;

  // Compresses plain bytes, appending whatever compressed output is ready to *out.
  bool Add(const void* data, size_t length, std::string* out);
  // Ends the deflate stream and appends the trailer. Call once, after the last Add.
  bool Finish(std::string* out);
  // Makes the writer ready for the next member, keeping zlib's state and its memory.
  void Restart();

 private:
  bool Run(int flush, std::string* out);

  z_stream stream_{};
  bool ready_ = false;
  bool headerWritten_ = false;
  uint32_t crc_ = 0;
  uint32_t length_ = 0;  // the plain length modulo 2^32, as gzip stores it
};

// The part of a gzip member the launcher's decoder never looks at: the trailer's CRC-32 and
// length (modulo 2^32) of the plain bytes. Fed as a DecodeOutput's blockTap, with the check as
// its context.
class GzipTrailerCheck {
 public:
  static void Tap(void* context, const unsigned char* data, size_t length);
  // trailer: the 8 bytes after the DEFLATE data.
  bool Matches(const unsigned char* trailer) const;

 private:
  uint32_t crc_ = (uint32_t)crc32(0L, Z_NULL, 0);
  uint32_t length_ = 0;
};
