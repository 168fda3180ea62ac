// AES-GCM on the processor's instructions and mbedTLS's portable GCM must give the same ciphertext
// and tag for every key, IV, additional data and text, fed in one call or cut into pieces anywhere,
// and both must refuse the message once one bit of it changes. The first bytes of the input choose
// the sizes, the key, the IV, the additional data and the cuts; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_pieces.h"
#include "net/gcm.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Takes `length` bytes from the front of the input; what is missing stays zero.
Bytes Take(const uint8_t** data, size_t* size, size_t length) {
  Bytes bytes(length, 0);
  size_t have = length < *size ? length : *size;
  if (have > 0) std::memcpy(bytes.data(), *data, have);
  *data += have;
  *size -= have;
  return bytes;
}

void Fail(const char* what, size_t length) {
  std::fprintf(stderr, "the two GCM codes differ: %s, %zu bytes of text\n", what, length);
  std::abort();
}

struct Message {
  unsigned keyBits = 128;
  size_t tagLength = 16;
  Bytes key, iv, aad, text;
};

struct Sealed {
  Bytes text, tag;
  bool operator==(const Sealed& other) const { return text == other.text && tag == other.tag; }
};

Sealed SealInOneCall(mbedtls_gcm_context* gcm, int mode, const Message& m) {
  Sealed sealed{Bytes(m.text.size()), Bytes(m.tagLength)};
  if (mbedtls_gcm_crypt_and_tag(gcm, mode, m.text.size(), m.iv.data(), m.iv.size(), m.aad.data(), m.aad.size(),
                                m.text.data(), sealed.text.data(), m.tagLength, sealed.tag.data()) != 0) {
    Fail("a call refused a valid message", m.text.size());
  }
  return sealed;
}

// Pieces of `bytes` cut the way FuzzPieces cuts, from the cut state given.
FuzzPieces Cut(const Bytes& bytes, uint32_t state) {
  FuzzPieces pieces;
  pieces.data = bytes.data();
  pieces.size = bytes.size();
  pieces.state = state;
  return pieces;
}

// The same through starts, update_ad and update, both cut into pieces from the cut state given, in
// place when asked.
Sealed SealInPieces(mbedtls_gcm_context* gcm, int mode, const Message& m, uint32_t cutState, bool inPlace) {
  Sealed sealed{m.text, Bytes(m.tagLength)};
  if (mbedtls_gcm_starts(gcm, mode, m.iv.data(), m.iv.size()) != 0) Fail("starts refused", m.text.size());
  FuzzPieces aad = Cut(m.aad, cutState);
  while (size_t piece = NextPieceLength(&aad, 40)) {
    if (mbedtls_gcm_update_ad(gcm, aad.data + aad.offset, piece) != 0) Fail("update_ad refused", m.text.size());
    aad.offset += piece;
  }
  Bytes out(m.text.size());
  unsigned char* target = inPlace ? sealed.text.data() : out.data();
  FuzzPieces text = Cut(sealed.text, aad.state);
  while (size_t piece = NextPieceLength(&text, 300)) {
    size_t written = 0;
    if (mbedtls_gcm_update(gcm, sealed.text.data() + text.offset, piece, target + text.offset, piece, &written) != 0 ||
        written != piece) {
      Fail("update refused", m.text.size());
    }
    text.offset += piece;
  }
  if (!inPlace) sealed.text = out;
  size_t written = 0;
  if (mbedtls_gcm_finish(gcm, nullptr, 0, &written, sealed.tag.data(), m.tagLength) != 0) {
    Fail("finish refused", m.text.size());
  }
  return sealed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Message m;
  const unsigned keyBits[] = {128, 192, 256};
  m.keyBits = keyBits[data[0] % 3];
  m.tagLength = 4 + (data[0] / 3) % 13;
  // Mostly the 12-byte IV of TLS; otherwise 1 to 64 bytes, hashed into the first counter block.
  const size_t ivLength = data[1] < 160 ? 12 : 1 + data[1] % 64;
  const size_t aadLength = data[2];
  data += 3;
  size -= 3;
  m.key = Take(&data, &size, m.keyBits / 8);
  m.iv = Take(&data, &size, ivLength);
  m.aad = Take(&data, &size, aadLength);
  const Bytes seed = Take(&data, &size, 4);
  const uint32_t cutState = SplitFuzzInput(seed.data(), seed.size()).state;
  m.text.assign(data, data + size);

  mbedtls_gcm_context portable, instructions;
  GcmInitWithEngine(&portable, GcmEngine::Portable);
  // Falls back to the portable code on a processor without the instructions.
  GcmInitWithEngine(&instructions, GcmEngine::Instructions);
  if (mbedtls_gcm_setkey(&portable, MBEDTLS_CIPHER_ID_AES, m.key.data(), m.keyBits) != 0 ||
      mbedtls_gcm_setkey(&instructions, MBEDTLS_CIPHER_ID_AES, m.key.data(), m.keyBits) != 0) {
    Fail("a key was refused", 0);
  }
  if (GcmUsesInstructions(instructions) != ProcessorHasGcmInstructions()) Fail("the code chosen", 0);

  for (int mode : {MBEDTLS_GCM_ENCRYPT, MBEDTLS_GCM_DECRYPT}) {
    const Sealed expected = SealInOneCall(&portable, mode, m);
    if (!(SealInOneCall(&instructions, mode, m) == expected)) Fail("one call", m.text.size());
    if (!(SealInPieces(&instructions, mode, m, cutState, false) == expected)) Fail("in pieces", m.text.size());
    if (!(SealInPieces(&instructions, mode, m, cutState, true) == expected)) Fail("in place", m.text.size());
    if (!(SealInPieces(&portable, mode, m, cutState, true) == expected)) Fail("portable in pieces", m.text.size());
  }

  // Opening: the sealed text gives the text back; with one bit changed (where the seed says, in
  // the text or the tag) both refuse and leave zeros.
  const Sealed sealed = SealInOneCall(&portable, MBEDTLS_GCM_ENCRYPT, m);
  Bytes changed = sealed.text, changedTag = sealed.tag;
  const size_t bit = (cutState >> 3) % (8 * (changed.size() + changedTag.size()));
  if (bit / 8 < changed.size()) {
    changed[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
  } else {
    changedTag[bit / 8 - changed.size()] ^= static_cast<unsigned char>(1u << (bit % 8));
  }
  for (mbedtls_gcm_context* gcm : {&portable, &instructions}) {
    Bytes opened(m.text.size());
    if (mbedtls_gcm_auth_decrypt(gcm, opened.size(), m.iv.data(), m.iv.size(), m.aad.data(), m.aad.size(),
                                 sealed.tag.data(), m.tagLength, sealed.text.data(), opened.data()) != 0 ||
        opened != m.text) {
      Fail("opening", m.text.size());
    }
    Bytes forged = changed;
    if (mbedtls_gcm_auth_decrypt(gcm, forged.size(), m.iv.data(), m.iv.size(), m.aad.data(), m.aad.size(),
                                 changedTag.data(), m.tagLength, forged.data(), forged.data()) !=
            MBEDTLS_ERR_GCM_AUTH_FAILED ||
        forged != Bytes(forged.size(), 0)) {
      Fail("a changed bit was accepted", m.text.size());
    }
  }
  mbedtls_gcm_free(&portable);
  mbedtls_gcm_free(&instructions);
  return 0;
}
