/*
 * Builds the whole PNG in memory, each pixel row led by a filter byte and all rows deflated with
 * zlib, then writes it out; any failure returns false.
 */
#include "png_file.h"

#include <zlib.h>

#include "platform/files.h"

namespace {

void PutU32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back((char)((v >> shift) & 0xFF));
}

// The length counts only the data, while the checksum covers type and data, so IEND has length 0
// and still a checksum.
void PutChunk(std::string* out, const char* type, const std::string& data) {
  PutU32(out, (uint32_t)data.size());
  std::string body = std::string(type, 4) + data;
  out->append(body);
  PutU32(out, (uint32_t)crc32(0, reinterpret_cast<const Bytef*>(body.data()), (uInt)body.size()));
}

}  // namespace

// image.rgb must hold height rows of width * 3 bytes each, with no padding between them.
bool WritePng(const std::u16string& path, const driver::Image& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  std::string header;
  PutU32(&header, (uint32_t)image.width);
  PutU32(&header, (uint32_t)image.height);
  // The length 5 keeps the zero bytes, at which a plain literal would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string raw;
  size_t row = (size_t)image.width * 3;
  for (int y = 0; y < image.height; ++y) {
    raw.push_back('\0');  // no filter
    raw.append(reinterpret_cast<const char*>(image.rgb.data()) + y * row, row);
  }
  uLongf packedSize = compressBound((uLong)raw.size());
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
               (uLong)raw.size()) != Z_OK) {
    return false;
  }
  // packedSize went in as the capacity and came back as the length used.
  packed.resize(packedSize);
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(&png, "IHDR", header);
  PutChunk(&png, "IDAT", packed);
  PutChunk(&png, "IEND", "");
  platform::OutputFile file;
  return file.Create(path) && file.Write(png.data(), png.size()) && file.Close();
}
