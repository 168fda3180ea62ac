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
// generated 2 GiB release, what a player fetches after two kinds of edit: the chunks the old copy
// lacks, as gzip, plus the new copy's index. bench/chunk_edit.py made the changed copies (12 edit
// places each; the new bytes random, so their gzip is as large as they are) and
// bench/chunk_store_bench --compare counted, with the minimum a quarter of the average and the
// maximum four times it (the 50 MB file is the first 50,000,000 bytes of a 68 MB one: the release
// has none of that size). Means, in kB of 1000 bytes:
//
//   average   mean     1 MB overwritten in a 148 MB file    4 KiB inserted in a 50 MB file
//             chunk    chunks    index    fetched           chunks   index   fetched
//    16 KiB    18.8     1025      284      1309               27       97      124
//    32 KiB    37.4     1041      142      1184               51       48       99
//    64 KiB    74.1     1164       72      1236               89       24      113
//   128 KiB   150.6     1208       35      1243              186       12      198
//   256 KiB   301.1     1536       18      1554              213        6      219
//
// 16 KiB pays more for its index than it saves in chunks; from 128 KiB a small edit costs twice as
// much. 32 KiB fetches least, but 64 KiB comes within 5% (large edit) and 14% (small edit) of it
// with half the chunks: half the requests, half the index and half the files on the server. An
// edit costs more than its own bytes mostly at its ends, where the cuts take a chunk or two to meet
// the old ones again.
//
// Cost: bench/chunk_store_bench cuts at about 0.26 s of processor time per GB (the scan rolls two
// bytes a round, see chunker.cpp) and cuts and hashes every chunk at about 0.9 s per GB, most of
// it the SHA-256, on a lightly loaded machine.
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

// What the publisher cuts the store's files with: 16 KiB, 64 KiB, 256 KiB; why, in the table
// above.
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
