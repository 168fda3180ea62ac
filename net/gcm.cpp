// mbedTLS's GCM interface (mbedtls/gcm.h), for the launcher's build of mbedTLS. mbedTLS's own GCM
// makes one block call and one carry-less multiply per 16 bytes, which holds a TLS connection to a
// fraction of what AES-NI can do; a context whose key runs on the instructions here is encrypted
// eight counter blocks at a time with one GHASH reduction per eight blocks. Every other context
// passes straight to mbedTLS's own code. The rules of each call (limits, errors, the order of the
// partial blocks) are mbedTLS's, so the two can replace each other at any call.
#include "net/gcm.h"

#include <atomic>
#include <cstring>

#include <mbedtls/gcm_portable.h>
#include <mbedtls/platform_util.h>
// mbedTLS declares this one without C linkage for C++.
extern "C" {
#include <mbedtls/constant_time.h>
}

#include "net/gcm_instructions.h"
#include "support/cpu_features.h"

// The context must be the one this file lays out, or mbedTLS and this code would disagree about it.
#if !defined(MBEDTLS_GCM_ALT) || !defined(CORVANE_GCM_ALT_H)
#error "mbedTLS must be built with MBEDTLS_GCM_ALT and net/mbedtls/gcm_alt.h (scripts/build-deps.sh)"
#endif

namespace {

constexpr size_t kBlockBytes = 16;

std::atomic<uint64_t> messagesOnInstructions{0};
std::atomic<uint64_t> messagesOnPortable{0};

corvane_portable_gcm_context* Portable(mbedtls_gcm_context* context) {
  return reinterpret_cast<corvane_portable_gcm_context*>(context->portable.bytes);
}

bool TakesInstructions(GcmEngine engine) {
  switch (engine) {
    case GcmEngine::Portable:
      return false;
    case GcmEngine::Instructions:
      return ProcessorHasGcmInstructions();
    case GcmEngine::Automatic:
      break;
  }
  return GcmRunsOnInstructions();
}

// hash := hash times H: an unfinished block of additional data or text, its bytes already xored
// in, ends here.
void MultiplyHash(mbedtls_gcm_context* context) {
  static const unsigned char zero[kBlockBytes] = {};
  GcmHashWithInstructions(*context, context->hash, zero, 1);
}

// GCM's inc32: the last four bytes, big-endian, wrapping within them.
void NextCounter(unsigned char counter[kBlockBytes]) {
  for (int i = 15; i >= 12; --i) {
    if (++counter[i] != 0) break;
  }
}

void PutBigEndian64(uint64_t value, unsigned char* out) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
}

}  // namespace

bool ProcessorHasGcmInstructions() {
  const CpuFeatures& cpu = ProcessorFeatures();
  return cpu.aes && cpu.pclmul;
}

bool PortableGcmForced() {
  // Read once: every context of the process takes the same road.
  static const bool forced = PortableCodeForced(kForcePortableGcmVariable);
  return forced;
}

bool GcmRunsOnInstructions() { return ProcessorHasGcmInstructions() && !PortableGcmForced(); }

void GcmInitWithEngine(mbedtls_gcm_context* context, GcmEngine engine) {
  std::memset(context, 0, sizeof *context);
  context->engine = static_cast<unsigned char>(engine);
  corvane_portable_gcm_init(Portable(context));
}

bool GcmUsesInstructions(const mbedtls_gcm_context& context) { return context.instructions != 0; }

GcmMessageCounts GcmMessagesSoFar() {
  GcmMessageCounts counts;
  counts.instructions = messagesOnInstructions.load(std::memory_order_relaxed);
  counts.portable = messagesOnPortable.load(std::memory_order_relaxed);
  return counts;
}

void mbedtls_gcm_init(mbedtls_gcm_context* ctx) { GcmInitWithEngine(ctx, GcmEngine::Automatic); }

int mbedtls_gcm_setkey(mbedtls_gcm_context* ctx, mbedtls_cipher_id_t cipher, const unsigned char* key,
                       unsigned int keybits) {
  if (keybits != 128 && keybits != 192 && keybits != 256) return MBEDTLS_ERR_GCM_BAD_INPUT;
  // Whatever key the context held goes, on either side.
  mbedtls_platform_zeroize(ctx->roundKeys, sizeof ctx->roundKeys);
  mbedtls_platform_zeroize(ctx->hashKeys, sizeof ctx->hashKeys);
  corvane_portable_gcm_free(Portable(ctx));
  corvane_portable_gcm_init(Portable(ctx));
  ctx->instructions = 0;
  if (cipher != MBEDTLS_CIPHER_ID_AES || !TakesInstructions(static_cast<GcmEngine>(ctx->engine))) {
    return corvane_portable_gcm_setkey(Portable(ctx), cipher, key, keybits);
  }
  GcmSetKeyWithInstructions(ctx, key, keybits);
  ctx->instructions = 1;
  return 0;
}

int mbedtls_gcm_starts(mbedtls_gcm_context* ctx, int mode, const unsigned char* iv, size_t iv_len) {
  if (!ctx->instructions) {
    messagesOnPortable.fetch_add(1, std::memory_order_relaxed);
    return corvane_portable_gcm_starts(Portable(ctx), mode, iv, iv_len);
  }
  // The IV is limited to 2^64 bits and may not be empty.
  if (iv_len == 0 || static_cast<uint64_t>(iv_len) >> 61 != 0) return MBEDTLS_ERR_GCM_BAD_INPUT;
  messagesOnInstructions.fetch_add(1, std::memory_order_relaxed);

  std::memset(ctx->hash, 0, sizeof ctx->hash);
  std::memset(ctx->keystream, 0, sizeof ctx->keystream);
  ctx->mode = static_cast<unsigned char>(mode);
  ctx->len = 0;
  ctx->addLen = 0;
  if (iv_len == 12) {
    std::memcpy(ctx->counter, iv, 12);
    std::memset(ctx->counter + 12, 0, 3);
    ctx->counter[15] = 1;
  } else {
    // Any other length: the first counter block is GHASH of the IV, zero-padded, and its length.
    unsigned char first[kBlockBytes] = {};
    const size_t whole = iv_len / kBlockBytes;
    GcmHashWithInstructions(*ctx, first, iv, whole);
    unsigned char last[kBlockBytes] = {};
    if (iv_len % kBlockBytes != 0) {
      std::memcpy(last, iv + whole * kBlockBytes, iv_len % kBlockBytes);
      GcmHashWithInstructions(*ctx, first, last, 1);
    }
    unsigned char lengths[kBlockBytes] = {};
    PutBigEndian64(static_cast<uint64_t>(iv_len) * 8, lengths + 8);
    GcmHashWithInstructions(*ctx, first, lengths, 1);
    std::memcpy(ctx->counter, first, kBlockBytes);
  }
  GcmEncryptBlockWithInstructions(*ctx, ctx->counter, ctx->tagMask);
  return 0;
}

int mbedtls_gcm_update_ad(mbedtls_gcm_context* ctx, const unsigned char* add, size_t add_len) {
  if (!ctx->instructions) return corvane_portable_gcm_update_ad(Portable(ctx), add, add_len);
  // Additional data is limited to 2^64 bits.
  const uint64_t total = ctx->addLen + static_cast<uint64_t>(add_len);
  if (total < ctx->addLen || total >> 61 != 0) return MBEDTLS_ERR_GCM_BAD_INPUT;
  if (add_len == 0) return 0;

  const size_t offset = ctx->addLen % kBlockBytes;
  if (offset != 0) {
    size_t use = kBlockBytes - offset;
    if (use > add_len) use = add_len;
    for (size_t i = 0; i < use; ++i) ctx->hash[offset + i] ^= add[i];
    if (offset + use == kBlockBytes) MultiplyHash(ctx);
    add += use;
    add_len -= use;
  }
  const size_t whole = add_len / kBlockBytes;
  GcmHashWithInstructions(*ctx, ctx->hash, add, whole);
  for (size_t i = 0; i < add_len % kBlockBytes; ++i) ctx->hash[i] ^= add[whole * kBlockBytes + i];
  ctx->addLen = total;
  return 0;
}

int mbedtls_gcm_update(mbedtls_gcm_context* ctx, const unsigned char* input, size_t input_length,
                       unsigned char* output, size_t output_size, size_t* output_length) {
  if (!ctx->instructions) {
    return corvane_portable_gcm_update(Portable(ctx), input, input_length, output, output_size, output_length);
  }
  if (output_size < input_length) return MBEDTLS_ERR_GCM_BUFFER_TOO_SMALL;
  *output_length = input_length;
  // Nothing to do, and an unfinished block of additional data stays as it is for finish.
  if (input_length == 0) return 0;
  // In place is fine; an output that starts inside the input would overwrite what is still to read.
  const uintptr_t in = reinterpret_cast<uintptr_t>(input);
  const uintptr_t out = reinterpret_cast<uintptr_t>(output);
  if (out > in && out - in < input_length) return MBEDTLS_ERR_GCM_BAD_INPUT;
  // The text is limited to 2^39 - 256 bits.
  if (ctx->len + input_length < ctx->len || ctx->len + input_length > 0xFFFFFFFE0ull) {
    return MBEDTLS_ERR_GCM_BAD_INPUT;
  }
  if (ctx->len == 0 && ctx->addLen % kBlockBytes != 0) MultiplyHash(ctx);

  const bool decrypt = ctx->mode == MBEDTLS_GCM_DECRYPT;
  // The bytes of one block: out := in xor keystream, the ciphertext side into the hash.
  auto crypt = [&](size_t at, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const unsigned char byte = input[i];
      output[i] = static_cast<unsigned char>(byte ^ ctx->keystream[at + i]);
      ctx->hash[at + i] ^= decrypt ? byte : output[i];
    }
    input += count;
    output += count;
    input_length -= count;
  };

  const size_t offset = ctx->len % kBlockBytes;
  if (offset != 0) {
    size_t use = kBlockBytes - offset;
    if (use > input_length) use = input_length;
    ctx->len += use;
    crypt(offset, use);
    if (offset + use == kBlockBytes) MultiplyHash(ctx);
  }
  ctx->len += input_length;
  const size_t whole = input_length / kBlockBytes;
  if (whole > 0) {
    GcmCryptWithInstructions(ctx, input, output, whole);
    input += whole * kBlockBytes;
    output += whole * kBlockBytes;
    input_length -= whole * kBlockBytes;
  }
  if (input_length > 0) {
    // A block begins that a later call may finish: keep its keystream.
    NextCounter(ctx->counter);
    GcmEncryptBlockWithInstructions(*ctx, ctx->counter, ctx->keystream);
    crypt(0, input_length);
  }
  return 0;
}

int mbedtls_gcm_finish(mbedtls_gcm_context* ctx, unsigned char* output, size_t output_size, size_t* output_length,
                       unsigned char* tag, size_t tag_len) {
  if (!ctx->instructions) {
    return corvane_portable_gcm_finish(Portable(ctx), output, output_size, output_length, tag, tag_len);
  }
  // GCM passes no text out at the end; the parameters are there for other implementations.
  *output_length = 0;
  const uint64_t textBits = ctx->len * 8;
  const uint64_t addBits = ctx->addLen * 8;
  if (ctx->len == 0 && ctx->addLen % kBlockBytes != 0) MultiplyHash(ctx);
  if (tag_len > 16 || tag_len < 4) return MBEDTLS_ERR_GCM_BAD_INPUT;
  if (ctx->len % kBlockBytes != 0) MultiplyHash(ctx);

  std::memcpy(tag, ctx->tagMask, tag_len);
  if (textBits != 0 || addBits != 0) {
    unsigned char lengths[kBlockBytes];
    PutBigEndian64(addBits, lengths);
    PutBigEndian64(textBits, lengths + 8);
    GcmHashWithInstructions(*ctx, ctx->hash, lengths, 1);
    for (size_t i = 0; i < tag_len; ++i) tag[i] ^= ctx->hash[i];
  }
  return 0;
}

int mbedtls_gcm_crypt_and_tag(mbedtls_gcm_context* ctx, int mode, size_t length, const unsigned char* iv,
                              size_t iv_len, const unsigned char* add, size_t add_len, const unsigned char* input,
                              unsigned char* output, size_t tag_len, unsigned char* tag) {
  size_t written = 0;
  int rc = mbedtls_gcm_starts(ctx, mode, iv, iv_len);
  if (rc == 0) rc = mbedtls_gcm_update_ad(ctx, add, add_len);
  if (rc == 0) rc = mbedtls_gcm_update(ctx, input, length, output, length, &written);
  if (rc == 0) rc = mbedtls_gcm_finish(ctx, nullptr, 0, &written, tag, tag_len);
  return rc;
}

int mbedtls_gcm_auth_decrypt(mbedtls_gcm_context* ctx, size_t length, const unsigned char* iv, size_t iv_len,
                             const unsigned char* add, size_t add_len, const unsigned char* tag, size_t tag_len,
                             const unsigned char* input, unsigned char* output) {
  unsigned char expected[16];
  int rc = mbedtls_gcm_crypt_and_tag(ctx, MBEDTLS_GCM_DECRYPT, length, iv, iv_len, add, add_len, input, output,
                                     tag_len, expected);
  if (rc != 0) return rc;
  // Compared in constant time; a forged record leaves no plaintext behind.
  if (mbedtls_ct_memcmp(tag, expected, tag_len) != 0) {
    mbedtls_platform_zeroize(output, length);
    return MBEDTLS_ERR_GCM_AUTH_FAILED;
  }
  return 0;
}

void mbedtls_gcm_free(mbedtls_gcm_context* ctx) {
  if (ctx == nullptr) return;
  corvane_portable_gcm_free(Portable(ctx));
  mbedtls_platform_zeroize(ctx, sizeof *ctx);
}
