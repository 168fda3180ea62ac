// The processor's SHA instructions and mbedTLS's portable code must give the same digest for every
// message and every way of cutting it into updates. The first bytes of the input choose the cuts;
// the rest is the message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pipeline/sha256.h"

namespace {

// Feeds the message in pieces whose lengths come from the cut bytes, in turn; a cut byte of 0
// stands for an empty update followed by one byte, so the message always comes to its end.
void FeedInPieces(Sha256* hash, const uint8_t* cuts, size_t cutCount, const uint8_t* message, size_t length) {
  size_t next = 0;
  for (size_t i = 0; next < length; ++i) {
    size_t piece = cutCount == 0 ? length : cuts[i % cutCount];
    // A cut byte above 200 stands for a long piece, so multi-block updates are reached too.
    if (piece > 200) piece = (piece - 200) * 97;
    if (piece == 0) {
      hash->Update(message + next, 0);
      piece = 1;
    }
    if (piece > length - next) piece = length - next;
    hash->Update(message + next, piece);
    next += piece;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t cutCount = data[0] % 16;
  if (cutCount > size - 1) cutCount = size - 1;
  const uint8_t* cuts = data + 1;
  const uint8_t* message = cuts + cutCount;
  size_t length = size - 1 - cutCount;

  unsigned char whole[kDigestBytes];
  Sha256 portable(Sha256Engine::Portable);
  portable.Update(message, length);
  portable.Finish(whole);

  unsigned char pieces[2][kDigestBytes];
  Sha256 portableInPieces(Sha256Engine::Portable);
  FeedInPieces(&portableInPieces, cuts, cutCount, message, length);
  portableInPieces.Finish(pieces[0]);
  // Falls back to the portable code on a processor without the instructions.
  Sha256 instructions(Sha256Engine::ShaInstructions);
  FeedInPieces(&instructions, cuts, cutCount, message, length);
  instructions.Finish(pieces[1]);

  for (const unsigned char* digest : pieces) {
    if (std::memcmp(digest, whole, kDigestBytes) != 0) {
      std::fprintf(stderr, "digests differ for a message of %zu bytes\n", length);
      std::abort();
    }
  }
  return 0;
}
