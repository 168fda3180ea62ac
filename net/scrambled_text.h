// Build-time texts the program must carry but should not show as plain bytes in the executable
// (the server's access token). Scrambled by the compiler, unscrambled only when used. This keeps
// the text out of a casual look at the file; it is not encryption.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace scrambled_text_detail {

constexpr uint32_t kSeed = 0x5EED1234u;

// A byte stream from a fixed linear congruential generator; the same stream scrambles and
// unscrambles.
constexpr uint8_t KeyByte(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return static_cast<uint8_t>(*state >> 24);
}

}  // namespace scrambled_text_detail

template <size_t N>
using ScrambledText = std::array<uint8_t, N>;

// From a string literal of N - 1 characters. consteval: the literal itself never reaches the
// program's data.
template <size_t N>
consteval ScrambledText<N - 1> Scramble(const char (&plain)[N]) {
  ScrambledText<N - 1> out{};
  uint32_t state = scrambled_text_detail::kSeed;
  for (size_t i = 0; i + 1 < N; ++i) {
    out[i] = static_cast<uint8_t>(static_cast<uint8_t>(plain[i]) ^ scrambled_text_detail::KeyByte(&state));
  }
  return out;
}

template <size_t N>
std::string Unscramble(const ScrambledText<N>& scrambled) {
  std::string plain(N, '\0');
  uint32_t state = scrambled_text_detail::kSeed;
  for (size_t i = 0; i < N; ++i) {
    plain[i] = static_cast<char>(scrambled[i] ^ scrambled_text_detail::KeyByte(&state));
  }
  return plain;
}
