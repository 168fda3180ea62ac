// Decodes arbitrary bytes as a downloaded gzip file, twice on one decoder (Reset between) with two
// different ways of cutting the body into pieces: header with its optional fields, DEFLATE, the
// byte limit and whatever follows the stream. The outcome and the digest of what was accepted
// must not depend on the cuts. The same bytes then go whole through the whole-buffer inflater,
// with the byte limit as its room: a stream the streaming decoder ends, it ends with the same bytes
// and length used and nothing written past the room; one it ends, the streaming decoder ends too
// or refuses (libdeflate takes a few codes zlib refuses), never waits for more; its trailer
// verdict is the streaming decoder's output checked against the trailer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <vector>

#include "fuzz/fuzz_pieces.h"
#include "pipeline/gzip_decoder.h"
#include "pipeline/gzip_trailer.h"
#include "pipeline/gzip_whole.h"
#include "pipeline/sha256.h"

namespace {

// The whole-buffer inflater's room when the limit is larger (no limit at all, say).
constexpr uint64_t kLargestRoom = 4u << 20;
constexpr unsigned char kGuard = 0x5A;
constexpr size_t kGuardBytes = 32;

struct Outcome {
  bool ended = false;
  bool failed = false;
  bool headerDone = false;
  uint64_t bytesWritten = 0;
  uint64_t bytesUsed = 0;
  std::string digest;
  bool trailerMatches = false;  // ended, and the 8 bytes after the stream are its trailer
};

Outcome Decode(GzipDecoder* decoder, FuzzPieces pieces, uint64_t byteLimit, size_t longest) {
  decoder->Reset();
  Sha256 hash;
  GzipTrailer trailer;
  DecodeOutput out;
  out.hash = &hash;
  out.byteLimit = byteLimit;
  out.blockTap = GzipTrailer::Tap;
  out.blockTapContext = &trailer;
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
  outcome.trailerMatches = outcome.ended && pieces.size - outcome.bytesUsed >= kGzipTrailerBytes &&
                           trailer.Matches(pieces.data + outcome.bytesUsed);
  return outcome;
}

Outcome InflateWhole(WholeGzipInflater* inflater, FuzzPieces pieces, size_t room) {
  static std::vector<unsigned char> out;
  out.assign(room + kGuardBytes, kGuard);
  WholeGzipResult result = inflater->Inflate(pieces.data, pieces.size, out.data(), room);
  for (size_t i = room; i < out.size(); ++i) {
    if (out[i] != kGuard) std::abort();
  }
  if (result.ended && (result.tooLong || result.produced > room || result.bytesUsed > pieces.size)) std::abort();
  if (!result.ended && (result.produced != 0 || result.trailerMatches)) std::abort();
  Sha256 hash;
  hash.Update(out.data(), result.produced);
  return Outcome{result.ended, !result.ended, result.headerDone, result.produced, result.bytesUsed, hash.FinishHex(),
                 result.trailerMatches};
}

void CompareWithWhole(const Outcome& streaming, const Outcome& whole, bool roomIsTheLimit) {
  if (whole.headerDone != streaming.headerDone) std::abort();
  if (streaming.ended && (roomIsTheLimit || whole.ended)) {
    if (!whole.ended || whole.bytesWritten != streaming.bytesWritten || whole.digest != streaming.digest ||
        whole.bytesUsed != streaming.bytesUsed || whole.trailerMatches != streaming.trailerMatches) {
      std::abort();
    }
  }
  if (whole.ended && !streaming.ended && !streaming.failed) std::abort();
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
  static WholeGzipInflater inflater;  // reused, as a download worker reuses its one
  if (!inflater.ready()) std::abort();
  bool roomIsTheLimit = byteLimit <= kLargestRoom;
  Outcome inflated = InflateWhole(&inflater, pieces, roomIsTheLimit ? (size_t)byteLimit : (size_t)kLargestRoom);
  CompareWithWhole(whole, inflated, roomIsTheLimit);
  return 0;
}
