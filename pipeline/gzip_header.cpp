/*
 * Finds where the DEFLATE data starts by moving one offset past the optional fields in the order
 * gzip stores them. Nothing is kept between calls, so after NeedMore the caller passes the same
 * bytes again from the start, with more behind them.
 */
#include "pipeline/gzip_header.h"

namespace {

// Moves *at past the next zero byte; false when none has arrived yet.
bool SkipZeroTerminated(const unsigned char* data, size_t available, size_t* at) {
  for (size_t i = *at; i < available; ++i) {
    if (data[i] == 0) {
      *at = i + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

GzipHeaderStatus ParseGzipHeader(const unsigned char* data, size_t available, size_t* length) {
  if (available < kGzipFixedHeaderBytes) return GzipHeaderStatus::NeedMore;
  if (data[0] != kGzipId1 || data[1] != kGzipId2 || data[2] != kGzipMethodDeflate) return GzipHeaderStatus::Bad;
  unsigned char flags = data[3];
  size_t at = kGzipFixedHeaderBytes;
  if (flags & kGzipFlagExtra) {
    // Two length bytes, then the field.
    if (available < kGzipFixedHeaderBytes + 2) return GzipHeaderStatus::NeedMore;
    // The field's length is little-endian: bytes 05 01 give 5 + 256 = 261, so the offset becomes
    // 10 + 2 + 261 = 273.
    at = kGzipFixedHeaderBytes + 2 + (size_t)(data[10] | (data[11] << 8));
    if (available < at) return GzipHeaderStatus::NeedMore;
  }
  if ((flags & kGzipFlagName) && !SkipZeroTerminated(data, available, &at)) return GzipHeaderStatus::NeedMore;
  if ((flags & kGzipFlagComment) && !SkipZeroTerminated(data, available, &at)) return GzipHeaderStatus::NeedMore;
  if (flags & kGzipFlagHeaderCrc) {
    at += 2;
    if (available < at) return GzipHeaderStatus::NeedMore;
  }
  *length = at;
  return GzipHeaderStatus::Complete;
}
