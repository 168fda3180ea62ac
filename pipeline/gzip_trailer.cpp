#include "pipeline/gzip_trailer.h"

#include <libdeflate.h>

namespace {


void AppendLittleEndian32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back((char)((value >> (8 * i)) & 0xFF));
}

uint32_t LittleEndian32(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

}  // namespace

// libdeflate's CRC-32 (the same sums as zlib's) folds with carry-less multiplies where the
// processor has them, several times faster than zlib's tables.
void GzipTrailer::Add(const unsigned char* data, size_t length) {
  crc_ = libdeflate_crc32(crc_, data, length);
  length_ += (uint32_t)length;
}

void GzipTrailer::Restart() {
  crc_ = 0;
  length_ = 0;
}

void GzipTrailer::AppendTo(std::string* out) const {
  AppendLittleEndian32(out, crc_);
  AppendLittleEndian32(out, length_);
}

bool GzipTrailer::Matches(const unsigned char* trailer) const {
  return LittleEndian32(trailer) == crc_ && LittleEndian32(trailer + 4) == length_;
}

void GzipTrailer::Tap(void* context, const unsigned char* data, size_t length) {
  static_cast<GzipTrailer*>(context)->Add(data, length);
}
