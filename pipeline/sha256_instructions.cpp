#include "pipeline/sha256_instructions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Only these functions are compiled for the SHA instructions; the rest of the program stays on the
// baseline, so the same executable still runs on processors without them.
#if defined(__i386__)
// 32-bit Windows starts threads with a stack aligned to 4 bytes only; vector spills need 16.
#define CORVANE_SHA_TARGET __attribute__((target("sha,sse4.1"), force_align_arg_pointer))
#else
#define CORVANE_SHA_TARGET __attribute__((target("sha,sse4.1")))
#endif

namespace {

alignas(16) constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Folds the same number of blocks into each of Lanes messages. One message's rounds wait on each
// other (every round instruction needs the last one's result); the rounds of two independent
// messages interleave, so the core is kept busy while each one waits.
template <int Lanes>
__attribute__((target("sha,sse4.1"), always_inline)) inline void FoldBlocks(uint32_t* const state[Lanes],
                                                                            const unsigned char* const data[Lanes],
                                                                            size_t blocks) {
  // The message words are big-endian; this shuffle swaps the bytes of each 32-bit word.
  const __m128i byteSwap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);

  // The round instructions keep the state as ABEF and CDGH.
  __m128i abef[Lanes];
  __m128i cdgh[Lanes];
  const unsigned char* next[Lanes];
  for (int k = 0; k < Lanes; ++k) {
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[k][0])), 0xB1);
    cdgh[k] = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[k][4])), 0x1B);
    abef[k] = _mm_alignr_epi8(tmp, cdgh[k], 8);
    cdgh[k] = _mm_blend_epi16(cdgh[k], tmp, 0xF0);
    next[k] = data[k];
  }

  for (; blocks > 0; --blocks) {
    __m128i abefBefore[Lanes];
    __m128i cdghBefore[Lanes];
    __m128i w[Lanes][4];
    for (int k = 0; k < Lanes; ++k) {
      abefBefore[k] = abef[k];
      cdghBefore[k] = cdgh[k];
    }
    // Sixteen groups of four rounds. Group g uses schedule words w[g % 4]; while it runs, the
    // words of the next groups are extended from it (msg1 three groups ahead, msg2 one ahead).
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
#pragma GCC unroll 2
      for (int k = 0; k < Lanes; ++k) {
        if (g < 4) {
          w[k][g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(next[k] + 16 * g)), byteSwap);
        }
        __m128i rounds = _mm_add_epi32(w[k][g & 3],
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * g])));
        cdgh[k] = _mm_sha256rnds2_epu32(cdgh[k], abef[k], rounds);
        if (g >= 3 && g <= 14) {
          __m128i& ahead = w[k][(g + 1) & 3];
          ahead = _mm_add_epi32(ahead, _mm_alignr_epi8(w[k][g & 3], w[k][(g + 3) & 3], 4));
          ahead = _mm_sha256msg2_epu32(ahead, w[k][g & 3]);
        }
        rounds = _mm_shuffle_epi32(rounds, 0x0E);
        abef[k] = _mm_sha256rnds2_epu32(abef[k], cdgh[k], rounds);
        if (g >= 1 && g <= 12) {
          w[k][(g + 3) & 3] = _mm_sha256msg1_epu32(w[k][(g + 3) & 3], w[k][g & 3]);
        }
      }
    }
    for (int k = 0; k < Lanes; ++k) {
      abef[k] = _mm_add_epi32(abef[k], abefBefore[k]);
      cdgh[k] = _mm_add_epi32(cdgh[k], cdghBefore[k]);
      next[k] += 64;
    }
  }

  for (int k = 0; k < Lanes; ++k) {
    __m128i feba = _mm_shuffle_epi32(abef[k], 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh[k], 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[k][0]), _mm_blend_epi16(feba, dchg, 0xF0));  // DCBA
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[k][4]), _mm_alignr_epi8(dchg, feba, 8));     // HGFE
  }
}

}  // namespace

CORVANE_SHA_TARGET void Sha256BlocksWithInstructions(uint32_t state[8], const unsigned char* data,
                                                    size_t blocks) {
  uint32_t* const states[1] = {state};
  const unsigned char* const datas[1] = {data};
  FoldBlocks<1>(states, datas, blocks);
}

CORVANE_SHA_TARGET void Sha256BlocksSideBySideWithInstructions(uint32_t firstState[8], const unsigned char* firstData,
                                                              uint32_t secondState[8],
                                                              const unsigned char* secondData, size_t blocks) {
  uint32_t* const states[2] = {firstState, secondState};
  const unsigned char* const datas[2] = {firstData, secondData};
  FoldBlocks<2>(states, datas, blocks);
}

#else

// Never called: the processor check is false wherever these instructions do not exist.
void Sha256BlocksWithInstructions(uint32_t*, const unsigned char*, size_t) {}
void Sha256BlocksSideBySideWithInstructions(uint32_t*, const unsigned char*, uint32_t*, const unsigned char*, size_t) {}

#endif
