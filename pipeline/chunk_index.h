// A file's chunk index ("index/xx/<file digest>.idx" in the chunk store, pipeline/chunk_store.h):
// how the file was cut (pipeline/chunker.h) and the digest and length of each of its chunks, in
// order. Binary, since it is fetched on top of the chunks: 36 bytes a chunk, half of what the
// digests would take as text. All numbers are little-endian:
//
//   "corvane-chunk-index 1\n"          the format line (kChunkIndexMagic)
//   u32 minSize, u32 avgSize, u32 maxSize  the chunker's parameters
//   u64 file size
//   u32 chunk count
//   count times: 32 bytes SHA-256 of the chunk's bytes, u32 the chunk's length
//   32 bytes SHA-256 of everything above
//
// The last digest lets a reader tell a damaged index from a file that changed, before it asks for
// chunks the index names. The reader takes nothing on trust: the byte count must be exactly what
// the chunk count says (so no count read from the index sizes an allocation beyond the bytes at
// hand), the count stays within kMaxIndexChunks, the parameters are usable, every chunk but the
// last holds minSize to maxSize bytes and the last 1 to maxSize, and the lengths add up to the file
// size. It reads bytes in memory and touches no file, so the launcher, the publisher and the
// fuzzer share it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/chunker.h"

inline constexpr char kChunkIndexMagic[] = "corvane-chunk-index 1\n";
inline constexpr size_t kChunkIndexHeaderBytes = sizeof kChunkIndexMagic - 1 + 3 * 4 + 8 + 4;
inline constexpr size_t kChunkIndexEntryBytes = 32 + 4;
inline constexpr size_t kChunkIndexTrailerBytes = 32;
// A million chunks: 64 GB of file at the store's average, an index of 36 MB.
inline constexpr uint32_t kMaxIndexChunks = 1u << 20;
inline constexpr size_t kMaxChunkIndexBytes =
    kChunkIndexHeaderBytes + (size_t)kMaxIndexChunks * kChunkIndexEntryBytes + kChunkIndexTrailerBytes;

struct ChunkIndex {
  ChunkerParams params;
  uint64_t fileSize = 0;
  std::vector<ChunkRef> chunks;
};

// Why an index was refused, in the order the reader checks.
enum class ChunkIndexFault {
  None,
  NotAnIndex,     // shorter than an empty index, or another format line
  TooManyChunks,  // a count above kMaxIndexChunks
  WrongLength,    // more or fewer bytes than the count says
  Damaged,        // the closing digest does not match
  BadParams,      // not usable chunker parameters
  ChunkLength,    // a chunk shorter than minSize (the last: empty) or longer than maxSize
  SizeMismatch,   // the lengths do not add up to the file size
};

// The index's bytes. The chunks' digests must be digest texts and the rest what the reader above
// accepts; the result is then read back the same.
std::string ChunkIndexToBytes(const ChunkIndex& index);

// True when the bytes are an index the reader accepts; *out is then the index, and untouched
// otherwise. fault, when given, says why not.
bool ParseChunkIndex(std::string_view bytes, ChunkIndex* out, ChunkIndexFault* fault = nullptr);
