#include "pipeline/sha256.h"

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
