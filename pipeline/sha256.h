// SHA-256 over bytes fed in pieces, for downloads, verification and the publisher.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <mbedtls/sha256.h>

#include "support/digest_text.h"

// A running SHA-256 over bytes fed in pieces; owns the mbedTLS context.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, size_t length);
  // The digest text of everything fed so far; call once.
  std::string FinishHex();

 private:
  mbedtls_sha256_context context_;
};
