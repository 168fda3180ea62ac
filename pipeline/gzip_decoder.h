// Decoding a downloaded gzip file while it arrives: each body piece goes through the header
// parser (pipeline/gzip_header.h) and zlib's raw inflate into one 64 KiB block, and every decoded
// block is counted against the expected size, hashed and written, in that order; a block that
// would pass the expected size is never written. A block is handed on once it is full, when the
// stream ends, or when the caller asks for what is held (Flush, for a transfer that was cut). One decoder serves one transfer attempt at a
// time; Reset makes it ready for the next one without giving back its memory. What follows the
// end of the DEFLATE stream (the trailer, a second member, anything) is never looked at: the
// caller judges the result by size and digest. The publisher's --check and the tests read gzips
// with this same decoder and check the trailer on top of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <zlib.h>

#include "pipeline/sha256.h"
#include "platform/files.h"

// Decoded bytes are handed on in blocks of at most this size.
inline constexpr size_t kDecodeBlockBytes = 65536;

struct DecodeOutput {
  platform::OutputFile* file = nullptr;  // null: decode, hash and count only
  Sha256* hash = nullptr;                // null: no digest
  uint64_t bytesWritten = 0;             // decoded bytes accepted so far
  // A block that would take bytesWritten past this fails the decoder before it is hashed or
  // written (bytesWritten then counts it).
  uint64_t byteLimit = 0;
  bool writeFailed = false;
  // Optional: sees every accepted block after the hash and before the write (the publisher's
  // trailer check).
  void (*blockTap)(void* context, const unsigned char* data, size_t length) = nullptr;
  void* blockTapContext = nullptr;
};

class GzipDecoder {
 public:
  GzipDecoder();
  ~GzipDecoder();
  GzipDecoder(const GzipDecoder&) = delete;
  GzipDecoder& operator=(const GzipDecoder&) = delete;

  // Forgets the previous transfer: the next Feed starts a new gzip file, exactly as on a new
  // decoder. The inflate state, its window and the output block are kept for reuse.
  void Reset();

  // One body piece, in order. True asks for more; false stops the transfer for good (bad header,
  // corrupt data, too much output or a failed write).
  bool Feed(const char* data, size_t length, DecodeOutput* out);
  // Hands on the decoded bytes still held in the block, so that a transfer cut before its stream
  // ended keeps everything it decoded. False when the decoder failed or the bytes were refused.
  bool Flush(DecodeOutput* out);

  bool ended() const { return ended_; }
  bool failed() const { return failed_; }
  // False while the header is being collected; a decoder that failed before it is done was given
  // something that is not a gzip file the launcher reads.
  bool headerDone() const { return headerDone_; }
  // Body bytes the header and the DEFLATE data took; once ended(), the trailer starts here.
  uint64_t bytesUsed() const { return bytesUsed_; }

  // The output block (kDecodeBlockBytes), lent between transfers to a caller that decodes a small
  // file whole instead (pipeline/file_fetch.cpp), so that a worker keeps one such room, not two.
  // Null when it could not be had.
  unsigned char* idleBlock() { return outputBlock_.get(); }

 private:
  bool Inflate(const unsigned char* data, size_t length, DecodeOutput* out);
  // Hands on the block's held bytes and empties it.
  bool Deliver(DecodeOutput* out);
  bool Fail() {
    failed_ = true;
    return false;
  }

  z_stream stream_{};
  bool streamReady_ = false;
  bool headerDone_ = false;
  bool ended_ = false;
  bool failed_ = false;
  std::string headerBuffer_;  // pieces of a header that has not arrived whole yet
  std::unique_ptr<unsigned char[]> outputBlock_;
  uint64_t bytesUsed_ = 0;
  size_t held_ = 0;  // decoded bytes at the start of the output block, not handed on yet
};
