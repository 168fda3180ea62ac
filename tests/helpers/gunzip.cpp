#include "helpers/gunzip.h"

#include <zlib.h>

#include <cstdint>

#include "pipeline/gzip_decoder.h"

namespace {

struct Collected {
  std::string* plain;
  uint32_t crc;
};

void Collect(void* context, const unsigned char* data, size_t length) {
  Collected* collected = static_cast<Collected*>(context);
  collected->plain->append(reinterpret_cast<const char*>(data), length);
  collected->crc = (uint32_t)crc32(collected->crc, data, (uInt)length);
}

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | (unsigned char)bytes[at + (size_t)i];
  return value;
}

}  // namespace

bool Gunzip(const std::string& gz, std::string* plain) {
  Collected collected{plain, (uint32_t)crc32(0L, Z_NULL, 0)};
  DecodeOutput out;
  out.byteLimit = UINT64_MAX;
  out.blockTap = Collect;
  out.blockTapContext = &collected;
  GzipDecoder decoder;
  if (!decoder.Feed(gz.data(), gz.size(), &out) || !decoder.ended()) return false;
  // The trailer, and nothing after it.
  size_t at = (size_t)decoder.bytesUsed();
  if (gz.size() != at + 8) return false;
  return LittleEndian32(gz, at) == collected.crc && LittleEndian32(gz, at + 4) == (uint32_t)plain->size();
}
