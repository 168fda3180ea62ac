/*
 * Builds a gzip member as a stream: Add and Finish both go through Run, which puts the header
 * before the first output and drains deflate into the caller's string. Add also feeds the plain
 * bytes to the trailer's sums, which Finish appends once the stream has ended. After Finish,
 * Restart has to come before the next member's first Add.
 */
#include "pipeline/gzip_writer.h"

#include "pipeline/gzip_header.h"

namespace {

constexpr size_t kOutputStep = 65536;

}  // namespace

GzipWriter::GzipWriter() {
  // Negative window bits: raw deflate, so the header and trailer are ours to write.
  ready_ = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

void GzipWriter::Restart() {
  if (ready_) ready_ = deflateReset(&stream_) == Z_OK;
  headerWritten_ = false;
  trailer_.Restart();
}

GzipWriter::~GzipWriter() {
  if (ready_) deflateEnd(&stream_);
}

bool GzipWriter::Add(const void* data, size_t length, std::string* out) {
  if (!ready_) return false;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  while (length > 0) {
    uInt slice = length > kZlibMaxSlice ? (uInt)kZlibMaxSlice : (uInt)length;
    trailer_.Add(bytes, slice);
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
  // Run writes the header here if nothing was added, so empty input still gives a complete member.
  if (!Run(Z_FINISH, out)) return false;
  trailer_.AppendTo(out);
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
    // Cuts the string back to what deflate wrote: if avail_out is 65,000, then 65,536 - 65,000 =
    // 536 new bytes stay.
    out->resize(before + kOutputStep - stream_.avail_out);
    if (result == Z_STREAM_ERROR) return false;
    if (flush == Z_FINISH) {
      if (result == Z_STREAM_END) return true;
      // The stream has not ended yet, so the next round gives deflate another step of room.
      continue;
    }
    // With no input left and room to spare, deflate has nothing more to give now.
    if (stream_.avail_in == 0 && stream_.avail_out != 0) return true;
  }
}
