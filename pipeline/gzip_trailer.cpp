#include "pipeline/gzip_trailer.h"

#include <zlib.h>

#include "pipeline/gzip_header.h"

namespace {


void AppendLittleEndian32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back((char)((value >> (8 * i)) & 0xFF));
}

uint32_t LittleEndian32(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

}  // namespace

void GzipTrailer::Add(const unsigned char* data, size_t length) {
  while (length > 0) {
    uInt slice = length > kZlibMaxSlice ? (uInt)kZlibMaxSlice : (uInt)length;
    crc_ = (uint32_t)crc32(crc_, data, slice);
    length_ += (uint32_t)slice;
    data += slice;
    length -= slice;
  }
}

void GzipTrailer::Restart() {
  crc_ = (uint32_t)crc32(0L, Z_NULL, 0);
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
