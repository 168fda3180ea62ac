/*
 * Makes repeatable test data from a seed, optionally with the header fields of a 32-bit Windows
 * program written over it, and computes SHA-256 digests.
 */
#include "helpers/game_bytes.h"

#include "pipeline/sha256.h"

std::string Digest(const std::string& bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinishHex();
}

std::string WindowsProgramBytes(size_t size, uint32_t seed, const ProgramHeader& header) {
  // At least 512 bytes, so that the furthest write, at 152 + 68 = 220, stays inside.
  std::string bytes = GameBytes(size < 512 ? 512 : size, seed);
  auto put16 = [&](size_t at, uint16_t value) {
    bytes[at] = (char)(value & 0xFF);
    bytes[at + 1] = (char)(value >> 8);
  };
  constexpr size_t kPe = 0x80;             // where the DOS header says "PE\0\0" is
  constexpr size_t kOptional = kPe + 24;   // the optional header, 224 bytes in PE32
  bytes.replace(0, 2, "MZ");
  put16(0x3C, kPe);
  // The PE offset has 32 bits; its upper half would otherwise keep random bytes.
  put16(0x3E, 0);
  bytes.replace(kPe, 4, std::string("PE\0\0", 4));
  put16(kPe + 4, header.machine);
  put16(kPe + 20, 224);
  put16(kPe + 22, header.characteristics);
  put16(kOptional, header.magic);
  put16(kOptional + 68, header.subsystem);
  return bytes;
}

std::string GameBytes(size_t size, uint32_t seed) {
  std::string bytes;
  bytes.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes.push_back(i % 4 ? (char)(seed >> 16) : 'Q');
  }
  return bytes;
}
