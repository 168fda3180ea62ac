// SHA-256 digests and their one text form: 64 lowercase hex digits, compared byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <mbedtls/sha256.h>

constexpr size_t kDigestBytes = 32;
constexpr size_t kDigestTextLength = 64;

// Two lowercase hex digits per byte, high nibble first.
std::string DigestToHex(const unsigned char* bytes, size_t length);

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
