/*
 * Holds one P-256 private key in an mbedTLS context, along with the random generator its
 * operations draw on, and turns it into PEM text, a public point or DER signatures. The
 * constructor seeds the generator; Read or Generate then fills the key, once per object, and both
 * refuse if the seeding failed. PemText, PublicKey and Sign work on the loaded key and give an
 * empty or false result before that.
 */
#include "tools/publish/release_signing.h"

#include <mbedtls/build_info.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecdsa.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/sha256.h>

#if !defined(MBEDTLS_ECDSA_DETERMINISTIC)
#error "release signatures must be deterministic: mbedTLS needs MBEDTLS_ECDSA_DETERMINISTIC"
#endif

namespace {

// Large enough for a P-256 key in PEM (about 230 bytes).
constexpr size_t kPemCapacity = 1024;
constexpr char kPersonalization[] = "release-key";

}  // namespace

struct SigningKey::State {
  mbedtls_pk_context pk;
  mbedtls_entropy_context entropy;
  // Once seeded, the generator keeps a pointer to entropy, so the two must stay at one address
  // together.
  mbedtls_ctr_drbg_context drbg;
  bool loaded = false;
  // A constructor cannot return a failure, so Read and Generate test this instead.
  bool seeded = false;
};

SigningKey::SigningKey() : state_(new State) {
  mbedtls_pk_init(&state_->pk);
  mbedtls_entropy_init(&state_->entropy);
  mbedtls_ctr_drbg_init(&state_->drbg);
  // The generator only blinds the arithmetic while signing and makes new keys; the signature's
  // nonce does not come from it.
  state_->seeded = mbedtls_ctr_drbg_seed(&state_->drbg, mbedtls_entropy_func, &state_->entropy,
                                         reinterpret_cast<const unsigned char*>(kPersonalization),
                                         sizeof kPersonalization - 1) == 0;
}

SigningKey::~SigningKey() {
  mbedtls_pk_free(&state_->pk);
  // The generator goes before the entropy source it points to.
  mbedtls_ctr_drbg_free(&state_->drbg);
  mbedtls_entropy_free(&state_->entropy);
  delete state_;
}

bool SigningKey::Read(std::string_view pemText) {
  if (!state_->seeded || state_->loaded) return false;
  // mbedTLS wants a PEM text with its terminating NUL counted.
  std::string text(pemText);
  // No password is passed, so an encrypted PEM fails to parse.
  int rc = mbedtls_pk_parse_key(&state_->pk, reinterpret_cast<const unsigned char*>(text.c_str()), text.size() + 1,
                                nullptr, 0, mbedtls_ctr_drbg_random, &state_->drbg);
  // Wiped before rc is looked at, so the copy goes on failure too.
  mbedtls_platform_zeroize(text.data(), text.size());
  // The type is tested first because the group can be asked only of an EC key. An RSA or P-384 key
  // parses but is refused here.
  if (rc != 0 || mbedtls_pk_get_type(&state_->pk) != MBEDTLS_PK_ECKEY ||
      mbedtls_ecp_keypair_get_group_id(mbedtls_pk_ec(state_->pk)) != MBEDTLS_ECP_DP_SECP256R1) {
    // Back to an empty context, so that a later Read or Generate can fill it and the destructor
    // can free it.
    mbedtls_pk_free(&state_->pk);
    mbedtls_pk_init(&state_->pk);
    return false;
  }
  state_->loaded = true;
  return true;
}

bool SigningKey::Generate() {
  if (!state_->seeded || state_->loaded) return false;
  if (mbedtls_pk_setup(&state_->pk, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY)) != 0 ||
      mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(state_->pk), mbedtls_ctr_drbg_random,
                          &state_->drbg) != 0) {
    mbedtls_pk_free(&state_->pk);
    mbedtls_pk_init(&state_->pk);
    return false;
  }
  state_->loaded = true;
  return true;
}

std::string SigningKey::PemText() const {
  if (!state_->loaded) return {};
  unsigned char buffer[kPemCapacity];
  std::string text;
  if (mbedtls_pk_write_key_pem(&state_->pk, buffer, sizeof buffer) == 0) {
    text = reinterpret_cast<const char*>(buffer);
  }
  // The caller's copy in text is not covered by this; wiping that one is up to the caller.
  mbedtls_platform_zeroize(buffer, sizeof buffer);
  return text;
}

ReleaseKey SigningKey::PublicKey() const {
  ReleaseKey key;
  if (!state_->loaded) return key;
  size_t length = 0;
  // An uncompressed P-256 point is 1 + 32 + 32 = 65 bytes, and it must fill key.point exactly to
  // count as present.
  if (mbedtls_ecp_write_public_key(mbedtls_pk_ec(state_->pk), MBEDTLS_ECP_PF_UNCOMPRESSED, &length, key.point.data(),
                                   key.point.size()) == 0 &&
      length == key.point.size()) {
    key.present = true;
  }
  return key;
}

bool SigningKey::Sign(std::string_view data, std::string* signature) const {
  if (!state_->loaded) return false;
  unsigned char hash[32];
  if (mbedtls_sha256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), hash, 0) != 0) return false;
  unsigned char der[MBEDTLS_ECDSA_MAX_LEN];
  size_t length = 0;
  // Deterministic with MBEDTLS_ECDSA_DETERMINISTIC, which the project's mbedTLS keeps on.
  if (mbedtls_ecdsa_write_signature(mbedtls_pk_ec(state_->pk), MBEDTLS_MD_SHA256, hash, sizeof hash, der, sizeof der,
                                    &length, mbedtls_ctr_drbg_random, &state_->drbg) != 0) {
    return false;
  }
  // A DER signature varies in length, so only the bytes written are copied. On failure *signature
  // is left as it was.
  signature->assign(reinterpret_cast<const char*>(der), length);
  return true;
}
