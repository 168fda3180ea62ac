/*
 * Decodes one gzip member in a single call: the shared header parser finds the DEFLATE data,
 * libdeflate decodes it, and the trailer is compared if enough bytes remain. Each early return
 * hands back what was established so far, so headerDone without ended means the header was read
 * but the stream did not decode into the room.
 */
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
  // Passing &produced lets a stream shorter than room succeed; with null there, libdeflate demands
  // that the output fill room exactly.
  libdeflate_result status = libdeflate_deflate_decompress_ex(decompressor_, bytes + headerLength, length - headerLength,
                                                               target, room, &used, &produced);
  if (status == LIBDEFLATE_INSUFFICIENT_SPACE) result.tooLong = true;
  if (status != LIBDEFLATE_SUCCESS) return result;
  result.ended = true;
  result.produced = produced;
  result.bytesUsed = headerLength + used;
  // With fewer than 8 bytes left the trailer is not read: trailerMatches stays false while ended
  // stays true.
  if (length - result.bytesUsed >= kGzipTrailerBytes) {
    GzipTrailer trailer;
    trailer.Add(static_cast<const unsigned char*>(target), produced);
    result.trailerMatches = trailer.Matches(bytes + result.bytesUsed);
  }
  return result;
}
