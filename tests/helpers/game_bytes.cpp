#include "helpers/game_bytes.h"

#include "pipeline/sha256.h"

std::string Digest(const std::string& bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinishHex();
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
