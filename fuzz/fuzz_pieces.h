// Cuts a fuzz input into pieces of varied lengths, the same way for the same input: the first
// bytes of the input seed the cuts, the rest is the data. Each reader that gets its data in
// pieces is fed through it, so that every boundary a network could put falls somewhere.
#pragma once
#include <cstddef>
#include <cstdint>

struct FuzzPieces {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;
  uint32_t state = 1;
};

// Takes up to 4 seed bytes from the front of the input.
inline FuzzPieces SplitFuzzInput(const uint8_t* input, size_t size) {
  FuzzPieces pieces;
  size_t seedBytes = size < 4 ? size : 4;
  for (size_t i = 0; i < seedBytes; ++i) pieces.state = pieces.state * 257 + input[i];
  pieces.data = input + seedBytes;
  pieces.size = size - seedBytes;
  return pieces;
}

// The next piece's length, 1 to limit (0 once the data is used up). Mostly short pieces, now and
// then a long one.
inline size_t NextPieceLength(FuzzPieces* pieces, size_t limit) {
  size_t left = pieces->size - pieces->offset;
  if (left == 0) return 0;
  pieces->state = pieces->state * 1103515245u + 12345u;
  uint32_t r = pieces->state >> 16;
  size_t length = (r & 3) == 0 ? limit : 1 + (r >> 2) % 7;
  if (length > limit) length = limit;
  return length < left ? length : left;
}
