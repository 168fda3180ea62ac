// Content-defined chunking: cutting a file into chunks whose ends depend on the bytes around them,
// not on their offsets, so that an edit moves only the chunks it touches and every chunk before
// and after it keeps its bytes, and so its name in the chunk store (pipeline/chunk_store.h).
//
// The cut points come from a gear hash rolled over the bytes of the current chunk: for each byte,
// hash = (hash << 1) + kGear[byte], in 64 bits, which forgets a byte 64 steps after it came in.
// A chunk ends after a byte where the hash's top bits are all zero. Normalized chunking keeps the
// sizes close to the average: before the chunk reaches avgSize the test looks at two more bits
// than log2(avgSize) (harder to meet), after it at two fewer (easier), so few chunks end far from
// the average on either side. The first minSize bytes of a chunk are never tested or even hashed
// (which also makes the scan faster), and a chunk that reaches maxSize ends there. Every chunk but
// the last therefore holds more than minSize and at most maxSize bytes; the last may be shorter.
//
// The same bytes give the same chunks on every build: the hash is 64-bit unsigned arithmetic, the
// gear table is computed from a fixed seed (chunker.cpp) and the state between two Scan calls is a
// chunk length below 2^32 and the hash, so how the bytes are split into calls never matters.
//
// The store's parameters (kStoreChunkerParams) were chosen by measuring, on the large files of a
// generated 2 GiB release (bench/chunk_edit.py makes the changed copies, bench/chunk_store_bench
// counts), what a player fetches for two edits, chunks plus the file's index (36 bytes a chunk):
//
//   average   mean chunk   1 MB changed in a 148 MB file   4 KiB inserted in a 50 MB file
//                          chunks + index = total          chunks + index = total
//   16 KiB    (see below, filled in from the measurement)
//
// TODO-MEASURE
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/sha256.h"

// minSize < avgSize < maxSize, each a power of two between kChunkSizeFloor and kChunkSizeCeiling.
// An index names the parameters its file was cut with (pipeline/chunk_index.h), so the store can
// change them later without making its old indexes wrong.
struct ChunkerParams {
  uint32_t minSize = 0;
  uint32_t avgSize = 0;
  uint32_t maxSize = 0;
  bool operator==(const ChunkerParams&) const = default;
};

// The smallest and largest size any parameter may take. Averages from 16 KiB want a minimum a
// quarter of that; the ceiling bounds the one chunk a reader holds in memory.
inline constexpr uint32_t kChunkSizeFloor = 4096;
inline constexpr uint32_t kChunkSizeCeiling = 4 * 1024 * 1024;

// What the publisher cuts the store's files with; why these, in the table above.
inline constexpr ChunkerParams kStoreChunkerParams = {16384, 65536, 262144};

bool IsUsableChunkerParams(const ChunkerParams& params);

// Finds the ends of the chunks of one stream fed in blocks of any size.
class Chunker {
 public:
  // params must be usable (IsUsableChunkerParams).
  explicit Chunker(const ChunkerParams& params);

  // Takes the bytes of data that belong to the current chunk: all of them, or those up to and
  // including its last byte, when *chunkEnded says the chunk ended there; the next call then starts
  // a new chunk with the bytes not taken. Returns the count taken.
  size_t Scan(const unsigned char* data, size_t length, bool* chunkEnded);

  // Bytes of the current chunk taken so far: at the end of the stream, the last chunk's length
  // (0 when the stream ended with a chunk, or was empty).
  uint32_t pending() const { return taken_; }

  // Forgets the stream: the next Scan starts the first chunk of a new one.
  void Restart() {
    taken_ = 0;
    hash_ = 0;
  }

 private:
  size_t EndChunk(size_t taken, bool* chunkEnded);

  uint32_t min_;
  uint32_t avg_;
  uint32_t max_;
  uint64_t hardMask_;
  uint64_t easyMask_;
  uint32_t taken_ = 0;
  uint64_t hash_ = 0;
};

// One chunk as the index lists it.
struct ChunkRef {
  std::string sha256;  // digest text of the chunk's bytes
  uint32_t length = 0;
};

// Cuts a stream and hashes each chunk: what comparing a local file with an index needs.
class ChunkHasher {
 public:
  explicit ChunkHasher(const ChunkerParams& params, Sha256Engine engine = Sha256Engine::Automatic);

  // Appends each chunk that ends within the bytes to *out.
  void Feed(const void* data, size_t length, std::vector<ChunkRef>* out);
  // Appends the last chunk, if the stream did not end with one, and starts a new stream.
  void Finish(std::vector<ChunkRef>* out);

 private:
  Chunker chunker_;
  Sha256 hash_;
};
