/*
 * Checks release signatures with ECDSA over P-256 and SHA-256, and converts public keys between
 * text and point bytes. Both parsing and verifying load the point into a temporary mbedTLS key
 * pair, the curve first and then the point, so a key that is not on the curve is refused in either
 * path. Every failure comes back as a plain false, with no reason given.
 */
#include "net/release_key.h"

#include <mbedtls/ecdsa.h>
#include <mbedtls/ecp.h>
#include <mbedtls/sha256.h>

namespace {

// An mbedTLS key pair holding only the public point, released with the object.
class PublicKey {
 public:
  PublicKey() { mbedtls_ecp_keypair_init(&pair_); }
  ~PublicKey() { mbedtls_ecp_keypair_free(&pair_); }
  // A copy would share the pair's heap-held numbers, and both destructors would free them.
  PublicKey(const PublicKey&) = delete;
  PublicKey& operator=(const PublicKey&) = delete;

  // False unless the bytes are a point of P-256 that mbedTLS accepts as a public key.
  bool Load(const uint8_t* point, size_t length) {
    // Reading the bytes needs the curve from Prepare and checks only their form; the second call
    // rejects a point off the curve.
    return mbedtls_ecp_point_read_binary(&group(), &publicPoint(), point, length) == 0 &&
           mbedtls_ecp_check_pubkey(&group(), &publicPoint()) == 0;
  }
  bool Prepare() { return mbedtls_ecp_group_load(&group(), MBEDTLS_ECP_DP_SECP256R1) == 0; }
  mbedtls_ecp_keypair* pair() { return &pair_; }

 private:
  mbedtls_ecp_group& group() { return pair_.MBEDTLS_PRIVATE(grp); }
  mbedtls_ecp_point& publicPoint() { return pair_.MBEDTLS_PRIVATE(Q); }
  mbedtls_ecp_keypair pair_;
};

}  // namespace

bool ParseReleaseKeyText(std::string_view text, ReleaseKey* out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                           text.front() == '\n')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  if (!IsReleaseKeyText(text)) return false;
  ReleaseKey key = ReleaseKeyFromText(text);
  PublicKey check;
  // *out is written only after this check, so a refused text leaves the caller's key untouched.
  if (!check.Prepare() || !check.Load(key.point.data(), key.point.size())) return false;
  *out = key;
  return true;
}

std::string ReleaseKeyText(const ReleaseKey& key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(kReleaseKeyTextLength);
  for (uint8_t byte : key.point) {
    // High half first: 0x4f gives "4f".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

bool VerifyReleaseSignature(const ReleaseKey& key, std::string_view data, std::string_view signature) {
  if (!key.present || signature.empty()) return false;
  unsigned char hash[32];
  // The final 0 selects SHA-256 rather than SHA-224.
  if (mbedtls_sha256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), hash, 0) != 0) return false;
  PublicKey publicKey;
  if (!publicKey.Prepare() || !publicKey.Load(key.point.data(), key.point.size())) return false;
  // Expects the DER form, a sequence of r and s; bytes left over after it also fail.
  return mbedtls_ecdsa_read_signature(publicKey.pair(), hash, sizeof hash,
                                      reinterpret_cast<const unsigned char*>(signature.data()),
                                      signature.size()) == 0;
}
