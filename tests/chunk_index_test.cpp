// The chunk store's formats: a file's index read back as written, every kind of damaged index
// refused for its own reason, store names built only from digest texts, and the release record's
// "store" member.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "helpers/game_bytes.h"
#include "pipeline/chunk_index.h"
#include "pipeline/chunk_store.h"
#include "pipeline/sha256.h"
#include "records/release_record.h"
#include "tools/publish/store_publish.h"

namespace {

// Builds an index whose fileSize is the running sum of its lengths, so the two agree until a test
// damages one. Only the last chunk takes lastLength: 5 chunks with a last length of 100 are 4096,
// 5096, 6096, 7096 and 100 bytes, together 22484.
ChunkIndex SampleIndex(size_t chunks, uint32_t lastLength) {
  ChunkIndex index;
  index.params = {4096, 16384, 65536};
  for (size_t i = 0; i < chunks; ++i) {
    // The modulo keeps the inner lengths from 4096 to 65535, inside the limits set above: chunk 62
    // gives 62000 % 61440 = 560, so 4656.
    uint32_t length = i + 1 == chunks ? lastLength : (uint32_t)(4096 + i * 1000 % 61440);
    index.chunks.push_back({Digest(std::to_string(i)), length});
    index.fileSize += length;
  }
  return index;
}

// Overwrites four bytes in place, lowest byte first, so the string keeps its length: 20000
// (0x4E20) is stored as 20 4E 00 00.
void PutU32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = (char)(unsigned char)(value >> (8 * i));
}

// Recomputes the closing digest, so that a change reaches the checks behind it.
void Reseal(std::string* bytes) {
  // The digest covers everything before the trailer. The string must hold at least a trailer, or
  // this subtraction wraps; the case that empties it leaves reseal false.
  size_t body = bytes->size() - kChunkIndexTrailerBytes;
  unsigned char digest[kDigestBytes];
  Sha256 hash;
  hash.Update(bytes->data(), body);
  hash.Finish(digest);
  bytes->replace(body, kDigestBytes, reinterpret_cast<const char*>(digest), kDigestBytes);
}

// Header offsets: the magic without its terminating zero, three 4-byte chunker parameters
// (minimum, average, maximum), the 8-byte file size, then the 4-byte chunk count.
constexpr size_t kParamsAt = sizeof kChunkIndexMagic - 1;
constexpr size_t kSizeAt = kParamsAt + 12;
constexpr size_t kCountAt = kSizeAt + 8;
// The length of chunk i.
size_t LengthAt(size_t i) { return kChunkIndexHeaderBytes + i * kChunkIndexEntryBytes + 32; }

bool SameIndex(const ChunkIndex& a, const ChunkIndex& b) {
  if (!(a.params == b.params) || a.fileSize != b.fileSize || a.chunks.size() != b.chunks.size()) return false;
  for (size_t i = 0; i < a.chunks.size(); ++i) {
    if (a.chunks[i].sha256 != b.chunks[i].sha256 || a.chunks[i].length != b.chunks[i].length) return false;
  }
  return true;
}

// Each index goes to bytes, back to an index and to bytes again; comparing both forms shows that
// neither direction drops or alters a field.
TEST(ChunkIndex, RoundTrip) {
  struct Case {
    const char* name;
    ChunkIndex index;
  };
  ChunkIndex empty;
  empty.params = kStoreChunkerParams;
  const Case cases[] = {
      {"an empty file", empty},
      {"one short chunk", SampleIndex(1, 1)},
      {"one chunk of the maximum", SampleIndex(1, 65536)},
      {"many chunks", SampleIndex(300, 17)},
  };
  for (const Case& c : cases) {
    std::string bytes = ChunkIndexToBytes(c.index);
    EXPECT_EQ(bytes.size(), kChunkIndexHeaderBytes + c.index.chunks.size() * kChunkIndexEntryBytes + kChunkIndexTrailerBytes)
        << c.name;
    EXPECT_EQ(bytes.compare(0, kParamsAt, kChunkIndexMagic), 0) << c.name;
    ChunkIndex read;
    // Starts at a wrong value, so None below proves that the parser set it.
    ChunkIndexFault fault = ChunkIndexFault::Damaged;
    ASSERT_TRUE(ParseChunkIndex(bytes, &read, &fault)) << c.name;
    EXPECT_EQ(fault, ChunkIndexFault::None);
    EXPECT_TRUE(SameIndex(read, c.index)) << c.name;
    EXPECT_EQ(ChunkIndexToBytes(read), bytes) << c.name;
  }
}

// Each case breaks one thing in a good index and names the fault expected. Count and length faults
// are reported without a matching digest, so those checks come before the digest check, while
// parameter, chunk length and file size faults get the digest recomputed to be reached.
TEST(ChunkIndex, DamagedIndexesAreRefused) {
  // The last chunk, 100 bytes, is below the 4096 minimum and still valid; only the earlier chunks
  // must meet it. The lengths add up to 22484, so changing the last one to 101 gives 22485 and no
  // longer fits the stored file size.
  const std::string good = ChunkIndexToBytes(SampleIndex(5, 100));
  struct Case {
    const char* name;
    std::function<void(std::string*)> damage;
    bool reseal;  // give the damage a matching closing digest, to reach the checks behind it
    ChunkIndexFault fault;
  };
  // A count of 6 is under the cap, so it fails on length: the header promises one entry more than
  // the bytes hold.
  const Case cases[] = {
      {"empty", [](std::string* b) { b->clear(); }, false, ChunkIndexFault::NotAnIndex},
      {"shorter than an empty index", [](std::string* b) { b->resize(kChunkIndexHeaderBytes + 31); }, false,
       ChunkIndexFault::NotAnIndex},
      {"another format line", [](std::string* b) { (*b)[kParamsAt - 2] = '2'; }, true, ChunkIndexFault::NotAnIndex},
      {"a count beyond the cap", [](std::string* b) { PutU32(b, kCountAt, kMaxIndexChunks + 1); }, false,
       ChunkIndexFault::TooManyChunks},
      {"the largest count on a small index", [](std::string* b) { PutU32(b, kCountAt, 0xFFFFFFFFu); }, false,
       ChunkIndexFault::TooManyChunks},
      {"a count one too high", [](std::string* b) { PutU32(b, kCountAt, 6); }, false, ChunkIndexFault::WrongLength},
      {"cut short by one byte", [](std::string* b) { b->pop_back(); }, false, ChunkIndexFault::WrongLength},
      {"one byte too many", [](std::string* b) { b->push_back('\0'); }, false, ChunkIndexFault::WrongLength},
      {"a digest changed", [](std::string* b) { (*b)[kChunkIndexHeaderBytes + 3] ^= 1; }, false,
       ChunkIndexFault::Damaged},
      {"the closing digest changed", [](std::string* b) { b->back() ^= 0x80; }, false, ChunkIndexFault::Damaged},
      {"a minimum below the floor", [](std::string* b) { PutU32(b, kParamsAt, 2048); }, true,
       ChunkIndexFault::BadParams},
      {"an average that is not a power of two", [](std::string* b) { PutU32(b, kParamsAt + 4, 20000); }, true,
       ChunkIndexFault::BadParams},
      {"a maximum below the average", [](std::string* b) { PutU32(b, kParamsAt + 8, 8192); }, true,
       ChunkIndexFault::BadParams},
      {"a chunk below the minimum", [](std::string* b) { PutU32(b, LengthAt(1), 4095); }, true,
       ChunkIndexFault::ChunkLength},
      {"a chunk above the maximum", [](std::string* b) { PutU32(b, LengthAt(2), 65537); }, true,
       ChunkIndexFault::ChunkLength},
      {"an empty last chunk", [](std::string* b) { PutU32(b, LengthAt(4), 0); }, true, ChunkIndexFault::ChunkLength},
      {"a huge length", [](std::string* b) { PutU32(b, LengthAt(0), 0xFFFFFFFFu); }, true,
       ChunkIndexFault::ChunkLength},
      {"a file size one byte larger", [](std::string* b) { (*b)[kSizeAt] += 1; }, true, ChunkIndexFault::SizeMismatch},
      {"a file size far beyond", [](std::string* b) { (*b)[kSizeAt + 7] = 1; }, true, ChunkIndexFault::SizeMismatch},
      {"lengths that no longer add up", [](std::string* b) { PutU32(b, LengthAt(4), 101); }, true,
       ChunkIndexFault::SizeMismatch},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(&bytes);
    if (c.reseal) Reseal(&bytes);
    // Filled beforehand with a different index, so a parser that cleared or half filled its output
    // on failure would be caught below.
    ChunkIndex read = SampleIndex(1, 7);
    ChunkIndexFault fault = ChunkIndexFault::None;
    EXPECT_FALSE(ParseChunkIndex(bytes, &read, &fault)) << c.name;
    EXPECT_EQ(fault, c.fault) << c.name;
    EXPECT_TRUE(SameIndex(read, SampleIndex(1, 7))) << c.name << ": the output was changed";
  }
}

// Both path builders use the digest's first two characters as a folder, and answer an empty path
// for text that is not 64 lowercase hex digits.
TEST(ChunkIndex, NamesComeOnlyFromDigestTexts) {
  const std::string digest = Digest("chunk");
  EXPECT_EQ(ChunkObjectPath(digest), "chunks/" + digest.substr(0, 2) + "/" + digest + ".gz");
  EXPECT_EQ(IndexObjectPath(digest), "index/" + digest.substr(0, 2) + "/" + digest + ".idx");
  // The texts with dots, a slash or a zero byte are 64 characters long, like a real digest, so a
  // length check alone would let them through: "../" plus digest.substr(3) is 3 + 61.
  const std::string refused[] = {
      "",
      digest.substr(1),
      digest + "0",
      std::string(63, 'a') + "A",
      std::string(63, 'a') + "g",
      "../" + digest.substr(3),
      std::string(62, 'a') + "/a",
      std::string(63, 'a') + std::string(1, '\0'),
  };
  for (const std::string& text : refused) {
    EXPECT_FALSE(IsDigestText(text)) << text;
    EXPECT_EQ(ChunkObjectPath(text), "") << text;
    EXPECT_EQ(IndexObjectPath(text), "") << text;
  }
}

// A store member that cannot be used does not fail the record: parsing still succeeds, with
// hasStore false, format 0 and an empty path. Format 2 is passed on with its path.
TEST(ChunkIndex, ReleaseRecordStoreMember) {
  const std::string head =
      "{\"format\":1,\"version\":9,\"manifest\":{\"sha256\":\"" + Digest("m") + "\",\"size\":10}";
  struct Case {
    const char* name;
    std::string member;  // appended to the record
    bool hasStore;
    int64_t format;
    std::string path;
  };
  // The backslash case passes through two escapings: the source text gives the JSON a\\b/, which
  // decodes to the path a\b/.
  const Case cases[] = {
      {"the publisher's own", ",\"store\":" + StoreRecordToJson(PublishedStoreRecord()), true, 1, "store/"},
      {"no member", "", false, 0, ""},
      {"a later format, left to the launcher", ",\"store\":{\"format\":2,\"path\":\"cas/v2/\"}", true, 2, "cas/v2/"},
      {"unknown members beside", ",\"store\":{\"format\":1,\"path\":\"store/\",\"more\":[1]}", true, 1, "store/"},
      {"not an object", ",\"store\":\"store/\"", false, 0, ""},
      {"no format", ",\"store\":{\"path\":\"store/\"}", false, 0, ""},
      {"format 0", ",\"store\":{\"format\":0,\"path\":\"store/\"}", false, 0, ""},
      {"no path", ",\"store\":{\"format\":1}", false, 0, ""},
      {"a path without its closing slash", ",\"store\":{\"format\":1,\"path\":\"store\"}", false, 0, ""},
      {"an absolute path", ",\"store\":{\"format\":1,\"path\":\"/store/\"}", false, 0, ""},
      {"a path that climbs out", ",\"store\":{\"format\":1,\"path\":\"../store/\"}", false, 0, ""},
      {"another server", ",\"store\":{\"format\":1,\"path\":\"https://other.example/\"}", false, 0, ""},
      {"an empty segment", ",\"store\":{\"format\":1,\"path\":\"a//\"}", false, 0, ""},
      {"a backslash", ",\"store\":{\"format\":1,\"path\":\"a\\\\b/\"}", false, 0, ""},
      {"just a slash", ",\"store\":{\"format\":1,\"path\":\"/\"}", false, 0, ""},
  };
  for (const Case& c : cases) {
    ReleaseRecord record;
    ASSERT_TRUE(ParseReleaseRecord(head + c.member + "}", &record)) << c.name;
    EXPECT_EQ(record.hasStore, c.hasStore) << c.name;
    EXPECT_EQ(record.store.format, c.format) << c.name;
    EXPECT_EQ(record.store.path, c.path) << c.name;
    EXPECT_EQ(record.version, 9) << c.name;
  }
}

}  // namespace
