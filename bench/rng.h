// The benchmarks' made-up data comes from this small fixed generator (xorshift64), so that every
// run measures the same bytes.
#pragma once
#include <cstdint>

struct Rng {
  uint64_t state = 0x9e3779b97f4a7c15ULL;
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  uint64_t Between(uint64_t low, uint64_t high) { return low + Next() % (high - low); }
};
