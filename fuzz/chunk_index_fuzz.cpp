// Arbitrary bytes as a file's chunk index, as they come and with a closing digest that matches
// them (so the fuzzer reaches the checks behind it): the reader must refuse or accept without
// harm, and what it accepts must keep every promise of its header and be written back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pipeline/chunk_index.h"
#include "pipeline/chunk_store.h"
#include "pipeline/sha256.h"

namespace {

void ReadOne(std::string_view bytes) {
  ChunkIndex index;
  ChunkIndexFault fault = ChunkIndexFault::None;
  if (!ParseChunkIndex(bytes, &index, &fault)) {
    if (fault == ChunkIndexFault::None) std::abort();
    return;
  }
  if (fault != ChunkIndexFault::None || !IsUsableChunkerParams(index.params)) std::abort();
  if (index.chunks.size() > kMaxIndexChunks) std::abort();
  uint64_t sum = 0;
  for (size_t i = 0; i < index.chunks.size(); ++i) {
    const ChunkRef& chunk = index.chunks[i];
    uint32_t least = i + 1 == index.chunks.size() ? 1 : index.params.minSize;
    if (chunk.length < least || chunk.length > index.params.maxSize) std::abort();
    if (ChunkObjectPath(chunk.sha256).empty()) std::abort();
    sum += chunk.length;
  }
  if (sum != index.fileSize) std::abort();
  if (ChunkIndexToBytes(index) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadOne(bytes);
  if (bytes.size() >= kChunkIndexTrailerBytes) {
    size_t body = bytes.size() - kChunkIndexTrailerBytes;
    unsigned char digest[kDigestBytes];
    Sha256 hash;
    hash.Update(bytes.data(), body);
    hash.Finish(digest);
    bytes.replace(body, kDigestBytes, reinterpret_cast<const char*>(digest), kDigestBytes);
    ReadOne(bytes);
  }
  return 0;
}
