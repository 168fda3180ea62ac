#include "pipeline/gzip_whole.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "helpers/game_bytes.h"
#include "helpers/gunzip.h"
#include "pipeline/gzip_decoder.h"
#include "pipeline/gzip_header.h"

namespace {

// The streaming decoder's verdict on the same bytes with the same bound.
bool StreamingEnds(const std::string& gz, uint64_t bound) {
  GzipDecoder decoder;
  DecodeOutput out;
  out.byteLimit = bound;
  decoder.Feed(gz.data(), gz.size(), &out);
  return decoder.ended() && !decoder.failed();
}

constexpr unsigned char kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

struct Inflated {
  WholeGzipResult result;
  std::string plain;
  bool guardIntact = true;
};

// Decodes into room bytes followed by guard bytes that must stay as they were.
Inflated InflateInto(WholeGzipInflater& inflater, const std::string& gz, size_t room) {
  std::vector<unsigned char> out(room + kGuardBytes, kGuard);
  Inflated inflated;
  inflated.result = inflater.Inflate(gz.data(), gz.size(), out.data(), room);
  inflated.plain.assign(reinterpret_cast<const char*>(out.data()), inflated.result.produced);
  for (size_t i = room; i < out.size(); ++i) inflated.guardIntact = inflated.guardIntact && out[i] == kGuard;
  return inflated;
}

TEST(WholeGzipInflater, FixedInputsEndOrFailAsTheStreamingDecoderDoes) {
  const std::string plain = GameBytes(150000, 1);
  const std::string gz = Gzip(plain);
  const size_t streamEnd = gz.size() - 8;  // header, DEFLATE, then the 8-byte trailer
  auto with = [&](size_t at, char value) {
    std::string changed = gz;
    changed[at] = value;
    return changed;
  };
  // A file name in the header: the DEFLATE data starts later, and bytesUsed with it.
  std::string named = gz;
  named[3] = 0x08;
  named.insert(10, std::string("data.pak\0", 9));
  // A bomb: 8 MB of zeros in a few kilobytes.
  const std::string zeros(8 << 20, '\0');
  const std::string bomb = Gzip(zeros);
  struct Case {
    const char* name;
    std::string gz;
    size_t room;
    std::string plain;  // what it must decode to when it ends
    bool headerDone;
    bool ended;
    bool tooLong;
    size_t bytesUsed;
    bool trailerMatches;
  } cases[] = {
      {"good", gz, plain.size(), plain, true, true, false, streamEnd, true},
      {"good, room to spare", gz, plain.size() + 1000, plain, true, true, false, streamEnd, true},
      {"a name in the header", named, plain.size(), plain, true, true, false, streamEnd + 9, true},
      {"trailing garbage after the trailer", gz + "garbage", plain.size(), plain, true, true, false, streamEnd, true},
      {"a second member after the first", gz + gz, plain.size(), plain, true, true, false, streamEnd, true},
      {"no trailer", gz.substr(0, streamEnd), plain.size(), plain, true, true, false, streamEnd, false},
      {"half a trailer", gz.substr(0, streamEnd + 4), plain.size(), plain, true, true, false, streamEnd, false},
      {"wrong CRC", with(streamEnd, (char)(gz[streamEnd] ^ 1)), plain.size(), plain, true, true, false, streamEnd, false},
      {"wrong length", with(streamEnd + 4, (char)(gz[streamEnd + 4] ^ 1)), plain.size(), plain, true, true, false,
       streamEnd, false},
      {"truncated in the DEFLATE data", gz.substr(0, gz.size() / 2), plain.size(), "", true, false, false, 0, false},
      {"truncated one byte before the stream's end", gz.substr(0, streamEnd - 1), plain.size(), "", true, false, false,
       0, false},
      {"header only", gz.substr(0, 10), plain.size(), "", true, false, false, 0, false},
      {"half a header", gz.substr(0, 6), plain.size(), "", false, false, false, 0, false},
      {"empty", "", plain.size(), "", false, false, false, 0, false},
      {"not gzip", "PK\x03\x04 a zip file, not gzip", plain.size(), "", false, false, false, 0, false},
      {"reserved block type", with(10, 0x07), plain.size(), "", true, false, false, 0, false},
      {"one byte more than the room", gz, plain.size() - 1, "", true, false, true, 0, false},
      {"a bomb", bomb, 65536, "", true, false, true, 0, false},
      {"empty file", Gzip(""), 0, "", true, true, false, Gzip("").size() - 8, true},
      {"empty file, room to spare", Gzip(""), 100, "", true, true, false, Gzip("").size() - 8, true},
  };
  WholeGzipInflater inflater;  // one for every case, as a download worker keeps its one
  ASSERT_TRUE(inflater.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inflated got = InflateInto(inflater, c.gz, c.room);
    EXPECT_TRUE(got.guardIntact);
    EXPECT_EQ(got.result.headerDone, c.headerDone);
    EXPECT_EQ(got.result.ended, c.ended);
    EXPECT_EQ(got.result.tooLong, c.tooLong);
    EXPECT_EQ(got.result.ended, StreamingEnds(c.gz, c.room));
    if (c.ended) {
      EXPECT_EQ(got.result.produced, c.plain.size());
      EXPECT_TRUE(got.plain == c.plain);
      EXPECT_EQ(got.result.bytesUsed, c.bytesUsed);
      EXPECT_EQ(got.result.trailerMatches, c.trailerMatches);
    } else {
      EXPECT_EQ(got.result.produced, 0u);
      EXPECT_FALSE(got.result.trailerMatches);
    }
  }
}

// What the publisher writes for any size the launcher inflates whole: every length across the
// edges of DEFLATE's blocks and the chunk sizes.
TEST(WholeGzipInflater, ReadsEveryPublishedSize) {
  WholeGzipInflater inflater;
  for (size_t size : {1u, 2u, 258u, 32767u, 32768u, 32769u, 65535u, 65536u, 65537u, 16384u, 262144u, 300001u}) {
    SCOPED_TRACE(size);
    std::string plain = GameBytes(size, 2);
    Inflated got = InflateInto(inflater, Gzip(plain), size);
    EXPECT_TRUE(got.result.ended);
    EXPECT_TRUE(got.result.trailerMatches);
    EXPECT_TRUE(got.plain == plain);
  }
}

// zlib's own gzip reader, as in any launcher already out there: it checks the header, the CRC-32
// and the length in the trailer, and that nothing but the member is there.
bool ZlibGunzip(const std::string& gz, std::string* plain) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + 15) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  stream.avail_in = (uInt)gz.size();
  int result = Z_OK;
  char block[4096];
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(block);
    stream.avail_out = sizeof block;
    result = inflate(&stream, Z_NO_FLUSH);
    plain->append(block, sizeof block - stream.avail_out);
  }
  bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole;
}

TEST(WholeGzipCompressor, WritesTheSameGzipEveryTimeThatZlibReads) {
  std::string noise;
  uint32_t state = 3;
  for (int i = 0; i < 100000; ++i) noise.push_back((char)((state = state * 1664525u + 1013904223u) >> 24));
  struct Case {
    const char* name;
    std::string plain;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"text of a small file", GameBytes(5000, 3)},
      {"a chunk of 64 KiB", GameBytes(65536, 4)},
      {"a chunk of 256 KiB", GameBytes(262144, 5)},
      {"incompressible", noise},
      {"zeros", std::string(300000, '\0')},
  };
  WholeGzipCompressor compressor;
  ASSERT_TRUE(compressor.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string gz = "kept";  // appended to, never replaced
    ASSERT_TRUE(compressor.Compress(c.plain.data(), c.plain.size(), &gz));
    ASSERT_EQ(gz.substr(0, 4), "kept");
    gz.erase(0, 4);
    EXPECT_EQ(gz.substr(0, sizeof kGzipHeader), std::string(reinterpret_cast<const char*>(kGzipHeader), sizeof kGzipHeader));
    std::string plain;
    EXPECT_TRUE(ZlibGunzip(gz, &plain));
    EXPECT_TRUE(plain == c.plain);
    std::string again;
    ASSERT_TRUE(compressor.Compress(c.plain.data(), c.plain.size(), &again));
    EXPECT_TRUE(again == gz);
    // The launcher's own decoders read it too, with a matching trailer.
    WholeGzipInflater inflater;
    Inflated inflated = InflateInto(inflater, gz, c.plain.size());
    EXPECT_TRUE(inflated.result.ended);
    EXPECT_TRUE(inflated.result.trailerMatches);
    EXPECT_EQ(inflated.result.bytesUsed + 8, gz.size());
    EXPECT_TRUE(StreamingEnds(gz, c.plain.size()));
  }
}

}  // namespace
