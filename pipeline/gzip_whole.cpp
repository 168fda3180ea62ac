#include "pipeline/gzip_whole.h"

#include <libdeflate.h>

#include <cstddef>

#include "pipeline/gzip_header.h"
#include "pipeline/gzip_trailer.h"

WholeGzipInflater::WholeGzipInflater() : decompressor_(libdeflate_alloc_decompressor()) {}

WholeGzipInflater::~WholeGzipInflater() {
  if (decompressor_) libdeflate_free_decompressor(decompressor_);
}

WholeGzipResult WholeGzipInflater::Inflate(const void* gz, size_t length, void* out, size_t room) {
  WholeGzipResult result;
  if (!decompressor_) return result;
  const unsigned char* bytes = static_cast<const unsigned char*>(gz);
  size_t headerLength = 0;
  if (ParseGzipHeader(bytes, length, &headerLength) != GzipHeaderStatus::Complete || headerLength > kMaxGzipHeaderBytes) {
    return result;
  }
  result.headerDone = true;
  // Empty room still gets a real address: libdeflate does arithmetic on it.
  unsigned char none = 0;
  void* target = room == 0 ? &none : out;
  size_t used = 0;
  size_t produced = 0;
  libdeflate_result status = libdeflate_deflate_decompress_ex(decompressor_, bytes + headerLength, length - headerLength,
                                                               target, room, &used, &produced);
  if (status == LIBDEFLATE_INSUFFICIENT_SPACE) result.tooLong = true;
  if (status != LIBDEFLATE_SUCCESS) return result;
  result.ended = true;
  result.produced = produced;
  result.bytesUsed = headerLength + used;
  if (length - result.bytesUsed >= kGzipTrailerBytes) {
    GzipTrailer trailer;
    trailer.Add(static_cast<const unsigned char*>(target), produced);
    result.trailerMatches = trailer.Matches(bytes + result.bytesUsed);
  }
  return result;
}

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
