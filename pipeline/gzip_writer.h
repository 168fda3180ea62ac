// The gzip files the server offers, written the same way on every system: the fixed header
// (kGzipHeader), raw deflate and the trailer. They are read back with the launcher's own decoder
// (pipeline/gzip_decoder.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <zlib.h>

#include "pipeline/gzip_trailer.h"

inline constexpr int kDeflateLevel = 6;

// One gzip member built piece by piece.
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
  GzipTrailer trailer_;
};
