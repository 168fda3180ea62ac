// Decodes arbitrary bytes as a downloaded gzip file, twice on one decoder (Reset between) with two
// different ways of cutting the body into pieces: header with its optional fields, DEFLATE, the
// byte limit and whatever follows the stream. The outcome and the digest of what was accepted
// must not depend on the cuts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_pieces.h"
#include "pipeline/gzip_decoder.h"
#include "pipeline/sha256.h"

namespace {

struct Outcome {
  bool ended = false;
  bool failed = false;
  bool headerDone = false;
  uint64_t bytesWritten = 0;
  uint64_t bytesUsed = 0;
  std::string digest;
};

Outcome Decode(GzipDecoder* decoder, FuzzPieces pieces, uint64_t byteLimit, size_t longest) {
  decoder->Reset();
  Sha256 hash;
  DecodeOutput out;
  out.hash = &hash;
  out.byteLimit = byteLimit;
  while (size_t length = NextPieceLength(&pieces, longest)) {
    const char* piece = reinterpret_cast<const char*>(pieces.data + pieces.offset);
    pieces.offset += length;
    if (!decoder->Feed(piece, length, &out)) break;
  }
  Outcome outcome{decoder->ended(), decoder->failed(), decoder->headerDone(), out.bytesWritten,
                  decoder->bytesUsed(), hash.FinishHex()};
  if (outcome.ended && outcome.failed) std::abort();
  // The limit fails the decoder before a block past it is hashed or written.
  if (!outcome.failed && out.bytesWritten > byteLimit) std::abort();
  if (outcome.bytesUsed > pieces.size) std::abort();
  return outcome;
}

bool SameOutcome(const Outcome& a, const Outcome& b) {
  if (a.ended != b.ended || a.failed != b.failed || a.headerDone != b.headerDone) return false;
  // A failed decode stops at a different block depending on the cuts; only a complete or a
  // still-waiting one has a fixed result.
  if (a.failed) return true;
  return a.bytesWritten == b.bytesWritten && a.digest == b.digest && (!a.ended || a.bytesUsed == b.bytesUsed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GzipDecoder decoder;  // reused, as a download worker reuses its one
  FuzzPieces pieces = SplitFuzzInput(data, size);
  // The seed also picks the byte limit: often small enough to be reached.
  uint64_t byteLimit = (pieces.state & 1) ? (pieces.state >> 1) % 300000 : UINT64_MAX;
  Outcome whole = Decode(&decoder, pieces, byteLimit, pieces.size == 0 ? 1 : pieces.size);
  Outcome cut = Decode(&decoder, pieces, byteLimit, 4096);
  if (!SameOutcome(whole, cut)) std::abort();
  return 0;
}
