#include "pipeline/gzip_decoder.h"

#include <new>

#include "pipeline/gzip_header.h"

GzipDecoder::GzipDecoder() : outputBlock_(new (std::nothrow) unsigned char[kDecodeBlockBytes]) {
  // Negative window bits: raw DEFLATE with a 32 KiB window; the gzip header is parsed here.
  streamReady_ = inflateInit2(&stream_, -15) == Z_OK;
  if (!streamReady_ || !outputBlock_) failed_ = true;
}

GzipDecoder::~GzipDecoder() {
  if (streamReady_) inflateEnd(&stream_);
}

void GzipDecoder::Reset() {
  // A decoder that could not get its memory stays failed; inflateReset keeps the window but also
  // forgets what it held, so nothing of the previous file can be referred to.
  if (!streamReady_ || !outputBlock_) return;
  if (inflateReset(&stream_) != Z_OK) {
    failed_ = true;
    return;
  }
  headerDone_ = false;
  ended_ = false;
  failed_ = false;
  headerBuffer_.clear();
  bytesUsed_ = 0;
  held_ = 0;
}

bool GzipDecoder::Feed(const char* data, size_t length, DecodeOutput* out) {
  if (failed_) return false;
  if (ended_) return true;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  if (headerDone_) return Inflate(bytes, length, out);

  // Parsed in place while nothing is collected: nearly every header arrives whole in the first
  // piece.
  const unsigned char* header = bytes;
  size_t available = length;
  if (!headerBuffer_.empty()) {
    headerBuffer_.append(data, length);
    header = reinterpret_cast<const unsigned char*>(headerBuffer_.data());
    available = headerBuffer_.size();
  }
  size_t headerLength = 0;
  GzipHeaderStatus status = ParseGzipHeader(header, available, &headerLength);
  if (status == GzipHeaderStatus::Bad) return Fail();
  if (status == GzipHeaderStatus::NeedMore) {
    // Whatever the pieces, a header longer than the cap fails once the cap's worth is in.
    if (available >= kMaxGzipHeaderBytes) return Fail();
    if (headerBuffer_.empty()) headerBuffer_.assign(data, length);
    return true;
  }
  if (headerLength > kMaxGzipHeaderBytes) return Fail();
  headerDone_ = true;
  bytesUsed_ = headerLength;
  // The header was incomplete without this piece, so whatever follows it lies in this piece.
  size_t behind = available - headerLength;
  std::string().swap(headerBuffer_);
  return Inflate(bytes + length - behind, behind, out);
}

// The block fills across pieces: handed on at every piece's end, it went out a network read's
// worth at a time (a 16 KiB piece decodes to about 25 KiB), three write calls where one does.
bool GzipDecoder::Inflate(const unsigned char* data, size_t length, DecodeOutput* out) {
  for (;;) {
    size_t slice = length < kZlibMaxSlice ? length : kZlibMaxSlice;
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = (uInt)slice;
    for (;;) {
      stream_.next_out = outputBlock_.get() + held_;
      stream_.avail_out = (uInt)(kDecodeBlockBytes - held_);
      uInt inputBefore = stream_.avail_in;
      uInt roomBefore = stream_.avail_out;
      int result = inflate(&stream_, Z_NO_FLUSH);
      bytesUsed_ += inputBefore - stream_.avail_in;
      size_t produced = roomBefore - stream_.avail_out;
      held_ += produced;
      bool full = held_ == kDecodeBlockBytes;
      if (result == Z_STREAM_END) {
        if (held_ != 0 && !Deliver(out)) return false;
        ended_ = true;
        return true;
      }
      // What came before bad data is handed on, as a cut transfer's bytes are.
      if (result != Z_OK && result != Z_BUF_ERROR) {
        if (held_ != 0) Deliver(out);
        return Fail();
      }
      if (full && !Deliver(out)) return false;
      // No progress without more input: wait for the next piece.
      if (result == Z_BUF_ERROR && produced == 0) break;
      // A full block may leave more output pending even when all input is taken.
      if (stream_.avail_in == 0 && !full) break;
    }
    data += slice;
    length -= slice;
    if (length == 0) return true;
  }
}

bool GzipDecoder::Flush(DecodeOutput* out) {
  if (failed_) return false;
  return held_ == 0 || Deliver(out);
}

bool GzipDecoder::Deliver(DecodeOutput* out) {
  size_t produced = held_;
  held_ = 0;
  out->bytesWritten += produced;
  if (out->bytesWritten > out->byteLimit) return Fail();
  const unsigned char* block = outputBlock_.get();
  if (out->hash) out->hash->Update(block, produced);
  if (out->blockTap) out->blockTap(out->blockTapContext, block, produced);
  if (out->file && !out->file->Write(block, produced)) {
    out->writeFailed = true;
    return Fail();
  }
  return true;
}
