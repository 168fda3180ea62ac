#include "pipeline/gzip_header.h"

namespace {

constexpr unsigned char kFlagHeaderCrc = 0x02;
constexpr unsigned char kFlagExtra = 0x04;
constexpr unsigned char kFlagName = 0x08;
constexpr unsigned char kFlagComment = 0x10;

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
  if (available < 10) return GzipHeaderStatus::NeedMore;
  if (data[0] != 0x1F || data[1] != 0x8B || data[2] != 8) return GzipHeaderStatus::Bad;
  unsigned char flags = data[3];
  size_t at = 10;
  if (flags & kFlagExtra) {
    if (available < 12) return GzipHeaderStatus::NeedMore;
    at = 12 + (size_t)(data[10] | (data[11] << 8));
    if (available < at) return GzipHeaderStatus::NeedMore;
  }
  if ((flags & kFlagName) && !SkipZeroTerminated(data, available, &at)) return GzipHeaderStatus::NeedMore;
  if ((flags & kFlagComment) && !SkipZeroTerminated(data, available, &at)) return GzipHeaderStatus::NeedMore;
  if (flags & kFlagHeaderCrc) {
    at += 2;
    if (available < at) return GzipHeaderStatus::NeedMore;
  }
  *length = at;
  return GzipHeaderStatus::Complete;
}
