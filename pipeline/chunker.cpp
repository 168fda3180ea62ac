#include "pipeline/chunker.h"

#include <array>

namespace {

// splitmix64: a short generator whose output is the same wherever 64-bit unsigned arithmetic is.
constexpr uint64_t NextGear(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The seed is part of the store's format: another seed cuts other chunks, and every index written
// with the old table would name chunks a new launcher could not find in its local files.
constexpr uint64_t kGearSeed = 0x51454C44u;  // "QELD"

constexpr std::array<uint64_t, 256> MakeGearTable() {
  std::array<uint64_t, 256> table{};
  uint64_t state = kGearSeed;
  for (uint64_t& value : table) value = NextGear(&state);
  return table;
}

constexpr std::array<uint64_t, 256> kGear = MakeGearTable();

// A mask of the hash's top bits: those that depend on the most bytes.
constexpr uint64_t TopBits(int bits) { return bits <= 0 ? 0 : ~0ull << (64 - bits); }

int Log2(uint32_t value) {
  int bits = 0;
  while (value > 1) {
    value >>= 1;
    ++bits;
  }
  return bits;
}

bool IsPowerOfTwoWithin(uint32_t value) {
  return value >= kChunkSizeFloor && value <= kChunkSizeCeiling && (value & (value - 1)) == 0;
}

// Normalization level: how many bits the masks before and after the average differ from log2 of
// the average.
constexpr int kNormalization = 2;

}  // namespace

bool IsUsableChunkerParams(const ChunkerParams& params) {
  return IsPowerOfTwoWithin(params.minSize) && IsPowerOfTwoWithin(params.avgSize) &&
         IsPowerOfTwoWithin(params.maxSize) && params.minSize < params.avgSize && params.avgSize < params.maxSize;
}

Chunker::Chunker(const ChunkerParams& params)
    : min_(params.minSize),
      avg_(params.avgSize),
      max_(params.maxSize),
      hardMask_(TopBits(Log2(params.avgSize) + kNormalization)),
      easyMask_(TopBits(Log2(params.avgSize) - kNormalization)) {}

size_t Chunker::EndChunk(size_t taken, bool* chunkEnded) {
  *chunkEnded = true;
  taken_ = 0;
  hash_ = 0;
  return taken;
}

size_t Chunker::Scan(const unsigned char* data, size_t length, bool* chunkEnded) {
  *chunkEnded = false;
  size_t i = 0;
  uint32_t taken = taken_;
  // No chunk ends within its first min_ bytes, so they are not even hashed.
  if (taken < min_) {
    size_t skip = min_ - taken < length ? min_ - taken : length;
    taken += (uint32_t)skip;
    i = skip;
  }
  uint64_t hash = hash_;
  // Up to the average the harder mask, then the easier one up to the maximum.
  const uint32_t limits[2] = {avg_, max_};
  const uint64_t masks[2] = {hardMask_, easyMask_};
  for (int phase = 0; phase < 2 && taken >= min_ && i < length; ++phase) {
    if (taken >= limits[phase]) continue;
    size_t stop = i + (limits[phase] - taken < length - i ? limits[phase] - taken : length - i);
    const uint64_t mask = masks[phase];
    size_t start = i;
    // Two bytes a round, each tested as if they came one at a time: both hashes are computed from
    // the one before them, so the second need not wait for the first.
    for (; i + 1 < stop; i += 2) {
      uint64_t first = kGear[data[i]];
      uint64_t one = (hash << 1) + first;
      uint64_t two = (hash << 2) + ((first << 1) + kGear[data[i + 1]]);
      if ((one & mask) == 0) return EndChunk(i + 1, chunkEnded);
      hash = two;
      if ((two & mask) == 0) return EndChunk(i + 2, chunkEnded);
    }
    if (i < stop) {
      hash = (hash << 1) + kGear[data[i]];
      if ((hash & mask) == 0) return EndChunk(i + 1, chunkEnded);
      ++i;
    }
    taken += (uint32_t)(stop - start);
  }
  if (taken == max_) return EndChunk(i, chunkEnded);
  taken_ = taken;
  hash_ = hash;
  return i;
}

ChunkHasher::ChunkHasher(const ChunkerParams& params, Sha256Engine engine) : chunker_(params), hash_(engine) {}

void ChunkHasher::Feed(const void* data, size_t length, std::vector<ChunkRef>* out) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  while (length > 0) {
    uint32_t before = chunker_.pending();
    bool ended = false;
    size_t taken = chunker_.Scan(bytes, length, &ended);
    hash_.Update(bytes, taken);
    if (ended) {
      out->push_back({hash_.FinishHex(), before + (uint32_t)taken});
      hash_.Restart();
    }
    bytes += taken;
    length -= taken;
  }
}

void ChunkHasher::Finish(std::vector<ChunkRef>* out) {
  if (chunker_.pending() > 0) {
    out->push_back({hash_.FinishHex(), chunker_.pending()});
  }
  hash_.Restart();
  chunker_.Restart();
}
