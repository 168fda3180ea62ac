// The content-defined chunker: its cuts depend on the bytes only (not on how they are fed, nor on
// the build), an edit moves only the chunks around it, and every chunk keeps to its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "helpers/game_bytes.h"
#include "pipeline/chunker.h"

namespace {

// Bytes from a fixed generator written out here, so the golden cuts below do not move when a test
// helper changes.
std::string FixedRandomBytes(size_t size, uint64_t seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    bytes[i] = (char)(seed >> 24);
  }
  return bytes;
}

// Chunk lengths of the bytes fed in blocks of block bytes (0: all at once).
std::vector<uint32_t> Cut(const std::string& bytes, const ChunkerParams& params, size_t block = 0) {
  Chunker chunker(params);
  std::vector<uint32_t> lengths;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t at = 0;
  while (at < bytes.size()) {
    size_t piece = block == 0 ? bytes.size() - at : std::min(block, bytes.size() - at);
    size_t left = piece;
    while (left > 0) {
      uint32_t before = chunker.pending();
      bool ended = false;
      size_t taken = chunker.Scan(data + at, left, &ended);
      EXPECT_TRUE(ended || taken == left) << "bytes left over without a chunk end";
      if (ended) lengths.push_back(before + (uint32_t)taken);
      at += taken;
      left -= taken;
    }
  }
  if (chunker.pending() > 0) lengths.push_back(chunker.pending());
  return lengths;
}

// Where each chunk ends, from the start of the bytes.
std::vector<uint64_t> Ends(const std::vector<uint32_t>& lengths) {
  std::vector<uint64_t> ends;
  uint64_t at = 0;
  for (uint32_t length : lengths) ends.push_back(at += length);
  return ends;
}

constexpr ChunkerParams kSmall = {4096, 16384, 65536};

// Bytes to cut, and how.
struct CutCase {
  const char* name;
  ChunkerParams params;
  std::string bytes;
};

TEST(Chunker, SameCutsWhateverTheFeedBlocks) {
  const CutCase cases[] = {
      {"random, small chunks", kSmall, FixedRandomBytes(1 << 20, 7)},
      {"random, the store's chunks", kStoreChunkerParams, FixedRandomBytes(3 << 20, 8)},
      {"game-like", kSmall, GameBytes(700000, 3)},
      // Long runs of one byte reach the maximum.
      {"zeros", kSmall, std::string(300000, '\0')},
  };
  const size_t blocks[] = {1, 7, 4095, 4096, 65537, 1 << 20};
  for (const CutCase& c : cases) {
    std::vector<uint32_t> whole = Cut(c.bytes, c.params);
    ASSERT_GT(whole.size(), 3u) << c.name;
    for (size_t block : blocks) EXPECT_EQ(Cut(c.bytes, c.params, block), whole) << c.name << ", blocks of " << block;
  }
}

TEST(Chunker, EveryChunkButTheLastKeepsToTheLimits) {
  const CutCase cases[] = {
      {"random", kSmall, FixedRandomBytes(2 << 20, 1)},
      {"random, tight limits", {4096, 8192, 16384}, FixedRandomBytes(1 << 20, 2)},
      {"the store's", kStoreChunkerParams, FixedRandomBytes(4 << 20, 3)},
      {"zeros", kSmall, std::string(1 << 20, '\0')},
      {"a short pattern", kSmall, [] {
         std::string s;
         while (s.size() < (1 << 20)) s += "QELD-0123456789";
         return s;
       }()},
      {"game-like", kStoreChunkerParams, GameBytes(3 << 20, 9)},
  };
  for (const CutCase& c : cases) {
    std::vector<uint32_t> lengths = Cut(c.bytes, c.params);
    uint64_t sum = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
      sum += lengths[i];
      EXPECT_LE(lengths[i], c.params.maxSize) << c.name << ", chunk " << i;
      if (i + 1 < lengths.size()) {
        EXPECT_GT(lengths[i], c.params.minSize) << c.name << ", chunk " << i;
      }
      EXPECT_GT(lengths[i], 0u) << c.name << ", chunk " << i;
    }
    EXPECT_EQ(sum, c.bytes.size()) << c.name;
  }
  // Random bytes are cut near the average, not at the limits: the normalized masks at work.
  std::vector<uint32_t> lengths = Cut(FixedRandomBytes(8 << 20, 4), kStoreChunkerParams);
  double mean = (8 << 20) / (double)lengths.size();
  EXPECT_GT(mean, kStoreChunkerParams.avgSize * 0.6);
  EXPECT_LT(mean, kStoreChunkerParams.avgSize * 1.6);
  size_t atMax = (size_t)std::count(lengths.begin(), lengths.end(), kStoreChunkerParams.maxSize);
  EXPECT_LT(atMax * 20, lengths.size()) << atMax << " of " << lengths.size() << " chunks reached the maximum";
}

TEST(Chunker, EmptyAndTinyInputs) {
  struct Case {
    size_t size;
    std::vector<uint32_t> lengths;
  };
  // Nothing below the minimum is ever cut: up to minSize + 1 bytes are one chunk.
  const Case cases[] = {
      {0, {}}, {1, {1}}, {4095, {4095}}, {4096, {4096}}, {4097, {4097}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cut(FixedRandomBytes(c.size, 5), kSmall), c.lengths) << c.size << " bytes";
    std::vector<ChunkRef> refs;
    ChunkHasher hasher(kSmall);
    std::string bytes = FixedRandomBytes(c.size, 5);
    hasher.Feed(bytes.data(), bytes.size(), &refs);
    hasher.Finish(&refs);
    ASSERT_EQ(refs.size(), c.lengths.size()) << c.size << " bytes";
    if (!refs.empty()) {
      EXPECT_EQ(refs[0].sha256, Digest(bytes));
    }
  }
}

TEST(Chunker, AnEditMovesOnlyTheChunksAroundIt) {
  const std::string original = FixedRandomBytes(6 << 20, 11);
  struct Case {
    const char* name;
    size_t at;
    size_t removed;
    std::string inserted;
  };
  const Case cases[] = {
      {"4 KiB inserted near the start", 200000, 0, FixedRandomBytes(4096, 12)},
      {"1 byte inserted in the middle", 3 << 20, 0, "x"},
      {"1 byte removed in the middle", 3 << 20, 1, ""},
      {"1 MB overwritten in the middle", 2 << 20, 1000000, FixedRandomBytes(1000000, 13)},
      {"64 KiB removed near the end", (6 << 20) - 200000, 65536, ""},
  };
  std::vector<uint64_t> before = Ends(Cut(original, kStoreChunkerParams));
  for (const Case& c : cases) {
    std::string edited = original;
    edited.replace(c.at, c.removed, c.inserted);
    int64_t shift = (int64_t)c.inserted.size() - (int64_t)c.removed;
    std::vector<uint64_t> after = Ends(Cut(edited, kStoreChunkerParams));
    // Every cut before the edit stays.
    size_t kept = 0;
    for (uint64_t end : before) {
      if (end > c.at) break;
      EXPECT_TRUE(std::binary_search(after.begin(), after.end(), end)) << c.name << ": cut at " << end << " lost";
      ++kept;
    }
    // After it, the cuts meet an old one again (shifted by the edit) within a few chunks, and from
    // there on they are the old ones shifted, every one: where a chunk starts no longer differs.
    size_t editEnd = c.at + c.inserted.size();
    auto moved = [&](uint64_t end) { return (uint64_t)((int64_t)end - shift); };
    size_t met = 0;
    while (met < after.size() &&
           !(after[met] >= editEnd && std::binary_search(before.begin(), before.end(), moved(after[met])))) {
      ++met;
    }
    ASSERT_LT(met, after.size()) << c.name << ": the cuts never met the old ones again";
    size_t old = (size_t)(std::lower_bound(before.begin(), before.end(), moved(after[met])) - before.begin());
    EXPECT_EQ(after.size() - met, before.size() - old) << c.name;
    for (size_t i = met, j = old; i < after.size() && j < before.size(); ++i, ++j) {
      ASSERT_EQ(moved(after[i]), before[j]) << c.name << ": cut " << i;
    }
    // The new cuts: those among the edited bytes, and a few around them. Normalized chunking takes
    // a few chunks to meet the old cuts again, since where a chunk starts decides which of the two
    // masks a position is tested with.
    size_t newCuts = met - kept;
    size_t editChunks = c.inserted.size() / kStoreChunkerParams.minSize;
    EXPECT_LE(newCuts, editChunks + 10) << c.name;
    EXPECT_GT(kept, 0u) << c.name;
  }
}

// The cuts of fixed bytes, written down once: a 32-bit build under Wine must find the very same,
// or the publisher and a player's launcher would disagree on every chunk.
TEST(Chunker, GoldenCuts) {
  std::vector<uint32_t> store = Cut(FixedRandomBytes(2 << 20, 0x5EED), kStoreChunkerParams);
  const std::vector<uint32_t> goldenStore = {
      35148, 103560, 68908, 52250, 68669, 82331, 92553,  108387, 44173, 63075, 117016, 71712, 84718, 83041,
      75669, 108224, 78166, 114393, 43557, 19546, 78629, 80908, 91189,  87397, 85980, 74874,  19275, 63804,
  };
  EXPECT_EQ(store, goldenStore);
  std::vector<uint32_t> small = Cut(FixedRandomBytes(256 << 10, 0xC0DE), kSmall);
  const std::vector<uint32_t> goldenSmall = {
      17242, 16824, 19376, 11426, 5603, 18112, 19694, 19921, 32264, 21646, 16930, 16660, 19495, 19941, 7010,
  };
  EXPECT_EQ(small, goldenSmall);
}

TEST(Chunker, HasherNamesEachChunkByItsBytes) {
  std::string bytes = FixedRandomBytes(1 << 20, 21);
  std::vector<uint32_t> lengths = Cut(bytes, kSmall);
  for (size_t block : {size_t(1000), size_t(1) << 20}) {
    ChunkHasher hasher(kSmall);
    std::vector<ChunkRef> refs;
    for (size_t at = 0; at < bytes.size(); at += block) {
      hasher.Feed(bytes.data() + at, std::min(block, bytes.size() - at), &refs);
    }
    hasher.Finish(&refs);
    ASSERT_EQ(refs.size(), lengths.size()) << block;
    size_t at = 0;
    for (size_t i = 0; i < refs.size(); ++i) {
      EXPECT_EQ(refs[i].length, lengths[i]);
      EXPECT_EQ(refs[i].sha256, Digest(bytes.substr(at, lengths[i]))) << "chunk " << i << ", blocks of " << block;
      at += lengths[i];
    }
  }
}

TEST(Chunker, UsableParams) {
  struct Case {
    ChunkerParams params;
    bool usable;
  };
  const Case cases[] = {
      {kStoreChunkerParams, true},
      {{4096, 8192, 16384}, true},
      {{1 << 20, 2 << 20, 4 << 20}, true},
      {{2048, 8192, 65536}, false},        // minimum below the floor
      {{4096, 16384, 8 << 20}, false},     // maximum above the ceiling
      {{16384, 16384, 65536}, false},      // minimum not below the average
      {{4096, 65536, 65536}, false},       // maximum not above the average
      {{4096, 20000, 65536}, false},       // not a power of two
      {{0, 0, 0}, false},
      {{65536, 16384, 4096}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUsableChunkerParams(c.params), c.usable)
        << c.params.minSize << "/" << c.params.avgSize << "/" << c.params.maxSize;
  }
}

}  // namespace
