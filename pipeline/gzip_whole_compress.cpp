// Apart from the inflater so that the launcher, which only inflates, links none of libdeflate's
// compressor.
#include <libdeflate.h>

#include <cstddef>

#include "pipeline/gzip_header.h"
#include "pipeline/gzip_trailer.h"
#include "pipeline/gzip_whole.h"

WholeGzipCompressor::WholeGzipCompressor(int level) : compressor_(libdeflate_alloc_compressor(level)) {}

WholeGzipCompressor::~WholeGzipCompressor() {
  if (compressor_) libdeflate_free_compressor(compressor_);
}

bool WholeGzipCompressor::Compress(const void* data, size_t length, std::string* out) {
  if (!compressor_) return false;
  size_t start = out->size();
  size_t bound = libdeflate_deflate_compress_bound(compressor_, length);
  out->resize(start + sizeof kGzipHeader + bound + kGzipTrailerBytes);
  char* header = out->data() + start;
  for (size_t i = 0; i < sizeof kGzipHeader; ++i) header[i] = (char)kGzipHeader[i];
  size_t written = libdeflate_deflate_compress(compressor_, data, length, header + sizeof kGzipHeader, bound);
  // Within the bound it cannot fail; a zero would be a fault of the library, not of the data.
  if (written == 0) {
    out->resize(start);
    return false;
  }
  out->resize(start + sizeof kGzipHeader + written);
  GzipTrailer trailer;
  trailer.Add(static_cast<const unsigned char*>(data), length);
  trailer.AppendTo(out);
  return true;
}
