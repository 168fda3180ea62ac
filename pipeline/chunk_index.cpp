/*
 * Writes and reads the binary form of a chunk index: magic, chunker sizes, file size and count,
 * then one digest and length per chunk, and last a SHA-256 of all the bytes before it. The parser
 * works from cheap checks to costly ones: magic and length, then the closing digest, then the
 * meaning of the fields. The writer and the parser share this layout, so a change to one needs the
 * same change in the other.
 */
#include "pipeline/chunk_index.h"

#include <cstring>

#include "pipeline/sha256.h"
#include "support/digest_text.h"

namespace {

// Least significant byte first, whatever the machine's own order: 0x00010203 is written as 03 02
// 01 00.
void PutU32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back((char)(unsigned char)(value >> (8 * i)));
}

void PutU64(std::string* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out->push_back((char)(unsigned char)(value >> (8 * i)));
}

uint32_t GetU32(const unsigned char* at) {
  return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

uint64_t GetU64(const unsigned char* at) { return (uint64_t)GetU32(at) | (uint64_t)GetU32(at + 4) << 32; }

// Takes lowercase hex digits only and checks nothing: 'c' gives 12.
int HexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

bool Refuse(ChunkIndexFault why, ChunkIndexFault* fault) {
  if (fault) *fault = why;
  return false;
}

}  // namespace

std::string ChunkIndexToBytes(const ChunkIndex& index) {
  std::string out = kChunkIndexMagic;
  out.reserve(kChunkIndexHeaderBytes + index.chunks.size() * kChunkIndexEntryBytes + kChunkIndexTrailerBytes);
  PutU32(&out, index.params.minSize);
  PutU32(&out, index.params.avgSize);
  PutU32(&out, index.params.maxSize);
  PutU64(&out, index.fileSize);
  PutU32(&out, (uint32_t)index.chunks.size());
  for (const ChunkRef& chunk : index.chunks) {
    // Two digits make one byte: "a3" becomes 10 << 4 | 3, or 0xa3.
    for (size_t i = 0; i + 1 < chunk.sha256.size(); i += 2) {
      out.push_back((char)(unsigned char)(HexValue(chunk.sha256[i]) << 4 | HexValue(chunk.sha256[i + 1])));
    }
    PutU32(&out, chunk.length);
  }
  unsigned char digest[kDigestBytes];
  Sha256 hash;
  hash.Update(out.data(), out.size());
  hash.Finish(digest);
  out.append(reinterpret_cast<const char*>(digest), sizeof digest);
  return out;
}

bool ParseChunkIndex(std::string_view bytes, ChunkIndex* out, ChunkIndexFault* fault) {
  if (fault) *fault = ChunkIndexFault::None;
  // sizeof counts the literal's closing zero, which is not part of the format.
  constexpr size_t magicLength = sizeof kChunkIndexMagic - 1;
  if (bytes.size() < kChunkIndexHeaderBytes + kChunkIndexTrailerBytes ||
      bytes.compare(0, magicLength, kChunkIndexMagic) != 0) {
    return Refuse(ChunkIndexFault::NotAnIndex, fault);
  }
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // After the magic come the three sizes at 0, 4 and 8, the file size at 12 and the count at 20.
  const unsigned char* header = data + magicLength;
  ChunkerParams params = {GetU32(header), GetU32(header + 4), GetU32(header + 8)};
  uint64_t fileSize = GetU64(header + 12);
  uint32_t count = GetU32(header + 20);
  // The count is checked against the bytes before anything is sized by it.
  if (count > kMaxIndexChunks) return Refuse(ChunkIndexFault::TooManyChunks, fault);
  if (bytes.size() != kChunkIndexHeaderBytes + (size_t)count * kChunkIndexEntryBytes + kChunkIndexTrailerBytes) {
    return Refuse(ChunkIndexFault::WrongLength, fault);
  }
  size_t bodyLength = bytes.size() - kChunkIndexTrailerBytes;
  unsigned char digest[kDigestBytes];
  Sha256 hash;
  hash.Update(data, bodyLength);
  hash.Finish(digest);
  // Tested before the fields are judged, so that a changed byte in them is reported as damage and
  // not as bad parameters.
  if (std::memcmp(digest, data + bodyLength, kDigestBytes) != 0) return Refuse(ChunkIndexFault::Damaged, fault);
  if (!IsUsableChunkerParams(params)) return Refuse(ChunkIndexFault::BadParams, fault);

  std::vector<ChunkRef> chunks;
  chunks.reserve(count);
  uint64_t sum = 0;
  const unsigned char* entry = data + kChunkIndexHeaderBytes;
  for (uint32_t i = 0; i < count; ++i, entry += kChunkIndexEntryBytes) {
    uint32_t length = GetU32(entry + kDigestBytes);
    // The last chunk ends where the file ends, so it may be shorter than minSize but not empty.
    // With a count of 3, entries 0 and 1 need minSize and entry 2 needs 1 byte.
    uint32_t least = i + 1 == count ? 1 : params.minSize;
    if (length < least || length > params.maxSize) return Refuse(ChunkIndexFault::ChunkLength, fault);
    sum += length;
    chunks.push_back({DigestToHex(entry, kDigestBytes), length});
  }
  // At most 2^20 lengths below 2^32 each: the sum cannot wrap.
  if (sum != fileSize) return Refuse(ChunkIndexFault::SizeMismatch, fault);
  // Written only once every check has passed, so a refused index leaves *out as it was.
  out->params = params;
  out->fileSize = fileSize;
  out->chunks = std::move(chunks);
  return true;
}
