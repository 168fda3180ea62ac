// The private half of the release key, which only the game team's publisher ever holds: making a
// key pair, reading the key file back and signing a release record. The key file is PEM (an EC
// private key on P-256); the public half goes into the launcher's build (net/release_key.h).
// Signatures are deterministic (the nonce comes from the key and the message), so publishing the
// same release twice gives the same bytes, and no weak random generator on the team's machine can
// leak the key through them.
#pragma once
#include <string>
#include <string_view>

#include "net/release_key.h"

// A private key read from its file, released with the object.
class SigningKey {
 public:
  SigningKey();
  ~SigningKey();
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  // False unless the text is a PEM private key of P-256.
  bool Read(std::string_view pemText);
  // A new random key; false when the system's random source failed.
  bool Generate();
  // The key as the PEM text of its file; empty on failure.
  std::string PemText() const;
  ReleaseKey PublicKey() const;
  // The DER signature of exactly these bytes; false when the key is not loaded or mbedTLS fails.
  bool Sign(std::string_view data, std::string* signature) const;

 private:
  struct State;
  State* state_;
};
