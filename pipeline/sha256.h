// SHA-256 over bytes fed in pieces: the one running SHA-256 of the program, for downloads,
// verification, the self-update and the publisher.
//
// On a processor with the SHA extensions (asked once through CPUID, support/cpu_features.h) it runs
// on those instructions; pipeline/sha256_instructions.cpp is the only code compiled for them, so
// the same 32-bit executable still runs on PCs without them, where mbedTLS's portable code does
// the work. CORVANE_FORCE_PORTABLE_SHA256 makes the whole process take the portable code: the test
// run repeats the hashing, download and verification tests that way, and fuzz/sha256_fuzz holds
// the two codes to the same digest for every message and every way of cutting it into updates.
// The record cipher's AES-GCM is chosen and checked the same way (net/gcm.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <mbedtls/sha256.h>

#include "support/digest_text.h"

// Which code computes the digest. Both give the same digest for every input.
enum class Sha256Engine {
  Automatic,        // the processor's SHA instructions when it has them, unless the portable code is forced
  Portable,         // mbedTLS's code, for every processor
  ShaInstructions,  // the processor's SHA instructions; falls back to the portable code without them
};

// Set to any non-empty value, this environment variable makes Automatic choose the portable code
// for the whole process; only tests and benchmarks use it, to cover the path old PCs take.
inline constexpr char kForcePortableSha256Variable[] = "CORVANE_FORCE_PORTABLE_SHA256";

// True when the processor has the SHA instructions (whatever the variable says).
bool ProcessorHasShaInstructions();
// True when the variable above was set when the process first asked.
bool PortableSha256Forced();

// A running SHA-256 over bytes fed in pieces. Holds no heap memory; Restart makes it ready for the
// next message, so a worker can keep one for all its files.
class Sha256 {
 public:
  explicit Sha256(Sha256Engine engine = Sha256Engine::Automatic);
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, size_t length);
  // The digest of everything fed since the start; then Restart before feeding more.
  void Finish(unsigned char digest[kDigestBytes]);
  // The digest text of everything fed so far; call once per message.
  std::string FinishHex();
  // Forgets what was fed and starts a new message on the same code.
  void Restart();

  bool UsesShaInstructions() const { return instructions_; }

  // Feeds `length` bytes to each of two hashes: the same as first.Update(firstData, length) and
  // second.Update(secondData, length), with the whole blocks of both folded side by side when both
  // run on the SHA instructions and hold no incomplete block.
  friend void UpdateSideBySide(Sha256& first, const void* firstData, Sha256& second, const void* secondData,
                               size_t length);

 private:
  bool instructions_;
  mbedtls_sha256_context context_;
  // For the SHA instructions: the state words, the bytes of an incomplete block and the total.
  uint32_t state_[8];
  unsigned char pending_[64];
  size_t pendingLength_ = 0;
  uint64_t totalLength_ = 0;
};

void UpdateSideBySide(Sha256& first, const void* firstData, Sha256& second, const void* secondData, size_t length);

// The digest of bytes held whole in memory, in the one text form (support/digest_text.h).
std::string Sha256Hex(std::string_view bytes);
