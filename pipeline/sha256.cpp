#include "pipeline/sha256.h"

std::string DigestToHex(const unsigned char* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

Sha256::Sha256() {
  mbedtls_sha256_init(&context_);
  mbedtls_sha256_starts(&context_, 0);  // 0 selects SHA-256, not SHA-224
}

Sha256::~Sha256() { mbedtls_sha256_free(&context_); }

void Sha256::Update(const void* data, size_t length) {
  mbedtls_sha256_update(&context_, static_cast<const unsigned char*>(data), length);
}

std::string Sha256::FinishHex() {
  unsigned char digest[kDigestBytes];
  mbedtls_sha256_finish(&context_, digest);
  return DigestToHex(digest, sizeof digest);
}
