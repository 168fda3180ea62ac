// The 8 bytes that end a gzip member: the CRC-32 and the length (modulo 2^32) of the plain bytes,
// each little-endian. The launcher's decoder never looks at them (a download is judged by size
// and digest); the publisher writes them and checks them when it reads a release back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kGzipTrailerBytes = 8;

class GzipTrailer {
 public:
  GzipTrailer() { Restart(); }

  // Counts plain bytes, in order.
  void Add(const unsigned char* data, size_t length);
  // Forgets what was counted, for the next member.
  void Restart();

  // Appends the trailer of what was counted.
  void AppendTo(std::string* out) const;
  // trailer: the kGzipTrailerBytes after the DEFLATE data.
  bool Matches(const unsigned char* trailer) const;

  // Counts a decoder's blocks as a DecodeOutput's blockTap, with the trailer as its context.
  static void Tap(void* context, const unsigned char* data, size_t length);

 private:
  uint32_t crc_ = 0;
  uint32_t length_ = 0;  // the plain length modulo 2^32, as gzip stores it
};
