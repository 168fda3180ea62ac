/*
 * Builds a gzip member around zlib's raw deflate and checks the trailer of one that has been
 * decoded. Data passes from Add through Run, which puts the header before the first output, and
 * Finish closes the stream and adds the checksum and length gathered on the way. Every call
 * appends to the caller's string, which the caller may empty between calls. A writer serves one
 * member at a time and needs Restart before the next.
 */
#include "tools/publish/gzip_format.h"

namespace {

constexpr size_t kOutputStep = 65536;

// The byte order gzip requires, whatever the machine's own: 0x12345678 is appended as 78 56 34 12.
void AppendLittleEndian32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back((char)((value >> (8 * i)) & 0xFF));
}

uint32_t LittleEndian32(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

}  // namespace

GzipWriter::GzipWriter() {
  // Negative window bits: raw deflate, so the header and trailer are ours to write.
  ready_ = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  crc_ = (uint32_t)crc32(0L, Z_NULL, 0);
}

void GzipWriter::Restart() {
  if (ready_) ready_ = deflateReset(&stream_) == Z_OK;
  // The flag, checksum and length belong to one member; left alone, the next would have no header
  // and a wrong trailer.
  headerWritten_ = false;
  crc_ = (uint32_t)crc32(0L, Z_NULL, 0);
  length_ = 0;
}

GzipWriter::~GzipWriter() {
  if (ready_) deflateEnd(&stream_);
}

bool GzipWriter::Add(const void* data, size_t length, std::string* out) {
  if (!ready_) return false;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // zlib counts in 32-bit units; feed large buffers in slices.
  while (length > 0) {
    uInt slice = length > (1u << 30) ? (1u << 30) : (uInt)length;
    crc_ = (uint32_t)crc32(crc_, bytes, slice);
    // Wraps on purpose: 5 GiB of input, fed as five slices, leaves 1 GiB here.
    length_ += (uint32_t)slice;
    stream_.next_in = const_cast<Bytef*>(bytes);
    stream_.avail_in = slice;
    if (!Run(Z_NO_FLUSH, out)) return false;
    bytes += slice;
    length -= slice;
  }
  return true;
}

bool GzipWriter::Finish(std::string* out) {
  if (!ready_) return false;
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  // Run also writes the header if nothing was added, so an empty file still becomes a complete
  // gzip.
  if (!Run(Z_FINISH, out)) return false;
  AppendLittleEndian32(out, crc_);
  AppendLittleEndian32(out, length_);
  return true;
}

bool GzipWriter::Run(int flush, std::string* out) {
  if (!headerWritten_) {
    out->append(reinterpret_cast<const char*>(kGzipHeader), sizeof kGzipHeader);
    headerWritten_ = true;
  }
  for (;;) {
    size_t before = out->size();
    // Grows the string by a full step for deflate to write into, then trims it to what was
    // produced: from 100 bytes, with 65000 of the step unused, it ends at 636. The pointer is
    // taken after the resize, which may move the buffer.
    out->resize(before + kOutputStep);
    stream_.next_out = reinterpret_cast<Bytef*>(out->data() + before);
    stream_.avail_out = (uInt)kOutputStep;
    int result = deflate(&stream_, flush);
    out->resize(before + kOutputStep - stream_.avail_out);
    if (result == Z_STREAM_ERROR) return false;
    if (flush == Z_FINISH) {
      if (result == Z_STREAM_END) return true;
      // The stream has not ended because the step was filled; go round with fresh room.
      continue;
    }
    // With no input left and room to spare, deflate has nothing more to give now.
    if (stream_.avail_in == 0 && stream_.avail_out != 0) return true;
  }
}

void GzipTrailerCheck::Tap(void* context, const unsigned char* data, size_t length) {
  GzipTrailerCheck* check = static_cast<GzipTrailerCheck*>(context);
  // Decoded blocks are at most 64 KiB, well within zlib's 32-bit counts.
  check->crc_ = (uint32_t)crc32(check->crc_, data, (uInt)length);
  check->length_ += (uint32_t)length;
}

bool GzipTrailerCheck::Matches(const unsigned char* trailer) const {
  return LittleEndian32(trailer) == crc_ && LittleEndian32(trailer + 4) == length_;
}
