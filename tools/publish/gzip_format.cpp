#include "tools/publish/gzip_format.h"

namespace {

constexpr unsigned char kFlagHeaderCrc = 0x02;
constexpr unsigned char kFlagExtra = 0x04;
constexpr unsigned char kFlagName = 0x08;
constexpr unsigned char kFlagComment = 0x10;
constexpr size_t kOutputStep = 65536;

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

void AppendLittleEndian32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back((char)((value >> (8 * i)) & 0xFF));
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

GzipWriter::GzipWriter() {
  // Negative window bits: raw deflate, so the header and trailer are ours to write.
  ready_ = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  crc_ = (uint32_t)crc32(0L, Z_NULL, 0);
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
    out->resize(before + kOutputStep);
    stream_.next_out = reinterpret_cast<Bytef*>(out->data() + before);
    stream_.avail_out = (uInt)kOutputStep;
    int result = deflate(&stream_, flush);
    out->resize(before + kOutputStep - stream_.avail_out);
    if (result == Z_STREAM_ERROR) return false;
    if (flush == Z_FINISH) {
      if (result == Z_STREAM_END) return true;
      continue;
    }
    // With no input left and room to spare, deflate has nothing more to give now.
    if (stream_.avail_in == 0 && stream_.avail_out != 0) return true;
  }
}
