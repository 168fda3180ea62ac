/*
 * Computes SHA-256 on one of two paths, picked once per object in the constructor: mbedTLS with
 * its own context, or the SHA instructions with the state, pending bytes and total kept in the
 * object. On the instruction path Update folds whole 64-byte blocks straight from the caller's
 * memory and holds back the remainder, which Finish pads and folds. Finish leaves the old state
 * behind, so Restart must come before the next message.
 */
#include "pipeline/sha256.h"

#include <cstring>

#include "pipeline/sha256_instructions.h"
#include "support/cpu_features.h"

namespace {

constexpr uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr size_t kBlockBytes = 64;

bool ChooseInstructions(Sha256Engine engine) {
  switch (engine) {
    case Sha256Engine::Portable:
      return false;
    case Sha256Engine::ShaInstructions:
      return ProcessorHasShaInstructions();
    case Sha256Engine::Automatic:
      break;
  }
  // Only Automatic gets here, so the environment variable never sways an explicitly chosen engine.
  return ProcessorHasShaInstructions() && !PortableSha256Forced();
}

}  // namespace

bool ProcessorHasShaInstructions() { return ProcessorFeatures().sha; }

bool PortableSha256Forced() {
  // Read once: every hash of the process takes the same road.
  static const bool forced = PortableCodeForced(kForcePortableSha256Variable);
  return forced;
}

Sha256::Sha256(Sha256Engine engine) : instructions_(ChooseInstructions(engine)) {
  // Initialised on both paths, because the destructor frees the context whichever one was chosen.
  mbedtls_sha256_init(&context_);
  Restart();
}

Sha256::~Sha256() { mbedtls_sha256_free(&context_); }

void Sha256::Restart() {
  if (!instructions_) {
    mbedtls_sha256_starts(&context_, 0);  // 0 selects SHA-256, not SHA-224
    return;
  }
  std::memcpy(state_, kInitialState, sizeof state_);
  pendingLength_ = 0;
  totalLength_ = 0;
}

void Sha256::Update(const void* data, size_t length) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  if (!instructions_) {
    mbedtls_sha256_update(&context_, bytes, length);
    return;
  }
  totalLength_ += length;
  // Completes the held block first. With 50 bytes pending and 100 arriving, 14 fill and fold it;
  // of the 86 left, one block is folded below and 22 bytes are held.
  if (pendingLength_ > 0) {
    size_t take = kBlockBytes - pendingLength_;
    if (take > length) take = length;
    std::memcpy(pending_ + pendingLength_, bytes, take);
    pendingLength_ += take;
    bytes += take;
    length -= take;
    // The input is used up here; going on would reset pendingLength_ to 0 and lose the held bytes.
    if (pendingLength_ < kBlockBytes) return;
    Sha256BlocksWithInstructions(state_, pending_, 1);
    pendingLength_ = 0;
  }
  size_t whole = length / kBlockBytes;
  if (whole > 0) Sha256BlocksWithInstructions(state_, bytes, whole);
  bytes += whole * kBlockBytes;
  length -= whole * kBlockBytes;
  std::memcpy(pending_, bytes, length);
  pendingLength_ = length;
}

void UpdateSideBySide(Sha256& first, const void* firstData, Sha256& second, const void* secondData, size_t length) {
  size_t whole = length / kBlockBytes;
  // Folding together needs both messages at a block boundary; otherwise each is fed separately,
  // with the same digests.
  if (!first.instructions_ || !second.instructions_ || first.pendingLength_ > 0 || second.pendingLength_ > 0 ||
      whole == 0) {
    first.Update(firstData, length);
    second.Update(secondData, length);
    return;
  }
  const unsigned char* firstBytes = static_cast<const unsigned char*>(firstData);
  const unsigned char* secondBytes = static_cast<const unsigned char*>(secondData);
  Sha256BlocksSideBySideWithInstructions(first.state_, firstBytes, second.state_, secondBytes, whole);
  const size_t folded = whole * kBlockBytes;
  // The block function does not count bytes, so the folded ones are added here; Update counts just
  // the remainder.
  first.totalLength_ += folded;
  second.totalLength_ += folded;
  first.Update(firstBytes + folded, length - folded);
  second.Update(secondBytes + folded, length - folded);
}

void Sha256::Finish(unsigned char digest[kDigestBytes]) {
  if (!instructions_) {
    mbedtls_sha256_finish(&context_, digest);
    return;
  }
  // FIPS 180-4 padding: a one bit, zeros up to 8 bytes before a block's end, the length in bits.
  const uint64_t bits = totalLength_ * 8;
  unsigned char tail[2 * kBlockBytes] = {};
  std::memcpy(tail, pending_, pendingLength_);
  tail[pendingLength_] = 0x80;
  // The 0x80 byte and 8 length bytes must fit after the data: 55 pending bytes fill exactly one
  // block, 56 need two.
  size_t tailLength = pendingLength_ + 1 + 8 <= kBlockBytes ? kBlockBytes : 2 * kBlockBytes;
  for (int i = 0; i < 8; ++i) tail[tailLength - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  Sha256BlocksWithInstructions(state_, tail, tailLength / kBlockBytes);
  for (int i = 0; i < 8; ++i) {
    digest[4 * i] = static_cast<unsigned char>(state_[i] >> 24);
    digest[4 * i + 1] = static_cast<unsigned char>(state_[i] >> 16);
    digest[4 * i + 2] = static_cast<unsigned char>(state_[i] >> 8);
    digest[4 * i + 3] = static_cast<unsigned char>(state_[i]);
  }
  pendingLength_ = 0;
}

std::string Sha256::FinishHex() {
  unsigned char digest[kDigestBytes];
  Finish(digest);
  return DigestToHex(digest, sizeof digest);
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinishHex();
}
