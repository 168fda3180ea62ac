#include "net/gcm_instructions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>

// Only the functions of this file are compiled for AES, carry-less multiply and SSSE3's byte
// shuffle; the rest of the program stays on the baseline, so the same executable still runs on
// processors without them.
#if defined(__i386__)
// 32-bit Windows starts threads with a stack aligned to 4 bytes only; vector spills need 16.
#define CORVANE_GCM_TARGET __attribute__((target("aes,pclmul,ssse3"), force_align_arg_pointer))
#else
#define CORVANE_GCM_TARGET __attribute__((target("aes,pclmul,ssse3")))
#endif
#define CORVANE_GCM_INLINE __attribute__((target("aes,pclmul,ssse3"), always_inline)) inline

namespace {

using Block = __m128i;

// Counter blocks encrypted, and ciphertext blocks hashed, per step. Eight keep the AES unit busy
// (each round of a block waits for the previous one) and let eight products share one reduction.
constexpr size_t kWide = 8;

CORVANE_GCM_INLINE Block Load(const unsigned char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const Block*>(bytes));
}

CORVANE_GCM_INLINE void Store(unsigned char* bytes, Block value) {
  _mm_storeu_si128(reinterpret_cast<Block*>(bytes), value);
}

// GHASH numbers the bits of a block from the first byte's top bit, as the coefficients of x^0 to
// x^127. With the bytes in reverse order the block reads as a 128-bit integer whose bits run the
// other way round, which carry-less multiply handles with one shift (see Reduce). Reversed also
// turns a counter block's last four bytes, a big-endian number, into lane 0's 32-bit integer.
CORVANE_GCM_INLINE Block Reversed(Block value) {
  return _mm_shuffle_epi8(value, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// FIPS-197's SubWord, through the key schedule instruction: its lowest word is SubWord of the
// source's second word.
CORVANE_GCM_INLINE uint32_t SubWord(uint32_t word) {
  Block assisted = _mm_aeskeygenassist_si128(_mm_set_epi32(0, 0, static_cast<int>(word), 0), 0);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(assisted));
}

CORVANE_GCM_INLINE Block EncryptBlock(const mbedtls_gcm_context& context, Block block) {
  const int rounds = context.rounds;
  block = _mm_xor_si128(block, Load(context.roundKeys[0]));
  for (int r = 1; r < rounds; ++r) block = _mm_aesenc_si128(block, Load(context.roundKeys[r]));
  return _mm_aesenclast_si128(block, Load(context.roundKeys[rounds]));
}

// A 256-bit carry-less product, or a sum of them, not yet reduced: Karatsuba's three products, the
// middle one still holding the other two. (No member initializers: its constructor would be
// compiled for the baseline, which on 32-bit x86 has no vector registers.)
struct Product {
  Block low;
  Block middle;
  Block high;
};

// The halves of a block xored together, in both lanes: Karatsuba's middle factor.
CORVANE_GCM_INLINE Block Folded(Block value) {
  return _mm_xor_si128(value, _mm_shuffle_epi32(value, 0x4E));
}

// product := x times h; hFolded is Folded(h).
CORVANE_GCM_INLINE void MultiplyInto(Product* product, Block x, Block h, Block hFolded) {
  product->low = _mm_clmulepi64_si128(x, h, 0x00);
  product->high = _mm_clmulepi64_si128(x, h, 0x11);
  product->middle = _mm_clmulepi64_si128(Folded(x), hFolded, 0x00);
}

// product += x times h.
CORVANE_GCM_INLINE void MultiplyAdd(Product* product, Block x, Block h, Block hFolded) {
  product->low = _mm_xor_si128(product->low, _mm_clmulepi64_si128(x, h, 0x00));
  product->high = _mm_xor_si128(product->high, _mm_clmulepi64_si128(x, h, 0x11));
  product->middle = _mm_xor_si128(product->middle, _mm_clmulepi64_si128(Folded(x), hFolded, 0x00));
}

// The product modulo GCM's polynomial x^128 + x^7 + x^2 + x + 1, for reversed blocks (the method
// of Gueron and Kounavis, with 64-bit lanes). Reduction is linear, so a sum of products needs only
// one: that is what lets eight blocks share it.
CORVANE_GCM_INLINE Block Reduce(const Product& product) {
  Block middle = _mm_xor_si128(product.middle, _mm_xor_si128(product.low, product.high));
  Block low = _mm_xor_si128(product.low, _mm_slli_si128(middle, 8));
  Block high = _mm_xor_si128(product.high, _mm_srli_si128(middle, 8));

  // The product of two bit-reversed numbers is the reversed product shifted right by one bit:
  // shift the 256 bits left by one.
  Block lowCarry = _mm_srli_epi64(low, 63);
  Block highCarry = _mm_srli_epi64(high, 63);
  low = _mm_or_si128(_mm_slli_epi64(low, 1), _mm_slli_si128(lowCarry, 8));
  high = _mm_or_si128(_mm_or_si128(_mm_slli_epi64(high, 1), _mm_slli_si128(highCarry, 8)),
                      _mm_srli_si128(lowCarry, 8));

  // The low half holds the powers x^128 and up. Fold its lower word into its upper one, then the
  // whole half into the high one, by x^128 = x^7 + x^2 + x + 1 (shifts by 1, 2 and 7 one way, 63,
  // 62 and 57 the other, for bit-reversed numbers).
  Block spill = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi64(low, 63), _mm_slli_epi64(low, 62)),
                              _mm_slli_epi64(low, 57));
  low = _mm_xor_si128(low, _mm_slli_si128(spill, 8));
  Block shifted = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(low, 1), _mm_srli_epi64(low, 2)),
                                _mm_srli_epi64(low, 7));
  Block carried = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi64(low, 63), _mm_slli_epi64(low, 62)),
                                _mm_slli_epi64(low, 57));
  Block folded = _mm_xor_si128(_mm_xor_si128(low, shifted), _mm_srli_si128(carried, 8));
  return _mm_xor_si128(high, folded);
}

CORVANE_GCM_INLINE Block Multiply(Block x, Block h) {
  Product product;
  MultiplyInto(&product, x, h, Folded(h));
  return Reduce(product);
}

// H^(n) and its folded halves, n = 1 to kWide, as GcmSetKeyWithInstructions laid them out.
CORVANE_GCM_INLINE Block HashPower(const mbedtls_gcm_context& context, size_t n) {
  return Load(context.hashKeys[n - 1]);
}
CORVANE_GCM_INLINE Block HashPowerFolded(const mbedtls_gcm_context& context, size_t n) {
  return Load(context.hashKeys[kWide + n - 1]);
}

// Folds kWide reversed blocks into the reversed hash x with one reduction:
// x := (x + b0) H^8 + b1 H^7 + ... + b7 H.
CORVANE_GCM_INLINE Block HashWide(const mbedtls_gcm_context& context, Block x, const Block blocks[kWide]) {
  Product product;
  MultiplyInto(&product, _mm_xor_si128(x, blocks[0]), HashPower(context, kWide), HashPowerFolded(context, kWide));
#pragma GCC unroll 8
  for (size_t i = 1; i < kWide; ++i) {
    MultiplyAdd(&product, blocks[i], HashPower(context, kWide - i), HashPowerFolded(context, kWide - i));
  }
  return Reduce(product);
}

CORVANE_GCM_INLINE Block HashOne(const mbedtls_gcm_context& context, Block x, Block block) {
  Product product;
  MultiplyInto(&product, _mm_xor_si128(x, block), HashPower(context, 1), HashPowerFolded(context, 1));
  return Reduce(product);
}

}  // namespace

CORVANE_GCM_TARGET void GcmSetKeyWithInstructions(mbedtls_gcm_context* context, const unsigned char* key,
                                                  unsigned keyBits) {
  // FIPS-197's key expansion, one 32-bit word at a time; the words are the key's bytes in order.
  const unsigned keyWords = keyBits / 32;
  const unsigned rounds = keyWords + 6;
  const unsigned words = 4 * (rounds + 1);
  uint32_t w[60];
  for (unsigned i = 0; i < keyWords; ++i) {
    w[i] = static_cast<uint32_t>(key[4 * i]) | static_cast<uint32_t>(key[4 * i + 1]) << 8 |
           static_cast<uint32_t>(key[4 * i + 2]) << 16 | static_cast<uint32_t>(key[4 * i + 3]) << 24;
  }
  uint32_t roundConstant = 1;
  for (unsigned i = keyWords; i < words; ++i) {
    uint32_t t = w[i - 1];
    if (i % keyWords == 0) {
      t = SubWord(t >> 8 | t << 24) ^ roundConstant;  // RotWord, read in little-endian order
      roundConstant = (roundConstant << 1) ^ ((roundConstant & 0x80) != 0 ? 0x11b : 0);
    } else if (keyWords > 6 && i % keyWords == 4) {
      t = SubWord(t);
    }
    w[i] = w[i - keyWords] ^ t;
  }
  for (unsigned i = 0; i < words; ++i) {
    for (unsigned b = 0; b < 4; ++b) {
      context->roundKeys[i / 4][4 * (i % 4) + b] = static_cast<unsigned char>(w[i] >> (8 * b));
    }
  }
  context->rounds = static_cast<unsigned char>(rounds);

  // H is the encrypted zero block; the powers up to H^8 let eight blocks be hashed at once.
  const Block h = Reversed(EncryptBlock(*context, _mm_setzero_si128()));
  Block power = h;
  for (size_t n = 1; n <= kWide; ++n) {
    if (n > 1) power = Multiply(power, h);
    Store(context->hashKeys[n - 1], power);
    Store(context->hashKeys[kWide + n - 1], Folded(power));
  }
  // The expanded words are key material too.
  volatile uint32_t* wipe = w;
  for (unsigned i = 0; i < words; ++i) wipe[i] = 0;
}

CORVANE_GCM_TARGET void GcmEncryptBlockWithInstructions(const mbedtls_gcm_context& context,
                                                        const unsigned char in[16], unsigned char out[16]) {
  Store(out, EncryptBlock(context, Load(in)));
}

CORVANE_GCM_TARGET void GcmHashWithInstructions(const mbedtls_gcm_context& context, unsigned char hash[16],
                                                const unsigned char* data, size_t blocks) {
  Block x = Reversed(Load(hash));
  for (; blocks >= kWide; blocks -= kWide, data += 16 * kWide) {
    Block wide[kWide];
    for (size_t i = 0; i < kWide; ++i) wide[i] = Reversed(Load(data + 16 * i));
    x = HashWide(context, x, wide);
  }
  for (; blocks > 0; --blocks, data += 16) x = HashOne(context, x, Reversed(Load(data)));
  Store(hash, Reversed(x));
}

CORVANE_GCM_TARGET void GcmCryptWithInstructions(mbedtls_gcm_context* context, const unsigned char* input,
                                                 unsigned char* output, size_t blocks) {
  const bool decrypt = context->mode == MBEDTLS_GCM_DECRYPT;
  const int rounds = context->rounds;
  const Block one = _mm_set_epi32(0, 0, 0, 1);
  // The counter is the block's last 32 bits, big-endian, and wraps within them (GCM's inc32):
  // reversed, it is lane 0, which a 32-bit add wraps the same way.
  Block counter = Reversed(Load(context->counter));
  Block x = Reversed(Load(context->hash));

  for (; blocks >= kWide; blocks -= kWide, input += 16 * kWide, output += 16 * kWide) {
    Block stream[kWide];
    const Block first = Load(context->roundKeys[0]);
#pragma GCC unroll 8
    for (size_t i = 0; i < kWide; ++i) {
      counter = _mm_add_epi32(counter, one);
      stream[i] = _mm_xor_si128(Reversed(counter), first);
    }
    for (int r = 1; r < rounds; ++r) {
      const Block roundKey = Load(context->roundKeys[r]);
#pragma GCC unroll 8
      for (size_t i = 0; i < kWide; ++i) stream[i] = _mm_aesenc_si128(stream[i], roundKey);
    }
    const Block last = Load(context->roundKeys[rounds]);
    Block hashed[kWide];
#pragma GCC unroll 8
    for (size_t i = 0; i < kWide; ++i) {
      // Read before the write: input and output may be the same bytes.
      const Block in = Load(input + 16 * i);
      const Block out = _mm_xor_si128(_mm_aesenclast_si128(stream[i], last), in);
      Store(output + 16 * i, out);
      hashed[i] = Reversed(decrypt ? in : out);
    }
    x = HashWide(*context, x, hashed);
  }
  for (; blocks > 0; --blocks, input += 16, output += 16) {
    counter = _mm_add_epi32(counter, one);
    const Block in = Load(input);
    const Block out = _mm_xor_si128(EncryptBlock(*context, Reversed(counter)), in);
    Store(output, out);
    x = HashOne(*context, x, Reversed(decrypt ? in : out));
  }
  Store(context->counter, Reversed(counter));
  Store(context->hash, Reversed(x));
}

#else

// Never called: the processor check is false wherever these instructions do not exist.
void GcmSetKeyWithInstructions(mbedtls_gcm_context*, const unsigned char*, unsigned) {}
void GcmEncryptBlockWithInstructions(const mbedtls_gcm_context&, const unsigned char*, unsigned char*) {}
void GcmHashWithInstructions(const mbedtls_gcm_context&, unsigned char*, const unsigned char*, size_t) {}
void GcmCryptWithInstructions(mbedtls_gcm_context*, const unsigned char*, unsigned char*, size_t) {}

#endif
