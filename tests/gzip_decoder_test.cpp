/*
 * Checks the streaming gzip decoder on good, damaged, cut and oversized input, comparing its
 * output with the plain text, with zlib or with a new decoder. Inputs are built in memory from
 * repeatable text, then edited byte by byte where a case needs a broken header or stream. Most
 * tests go through Decode or DecodeWith, which cut the body into pieces, feed them in order and
 * gather the decoder's state, the output and its digest in one Decoded. Tests that need a real
 * file, no tap or a call to Flush set up their own DecodeOutput.
 */
#include "pipeline/gzip_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpers/gunzip.h"
#include "helpers/temp_folder.h"
#include "pipeline/gzip_header.h"
#include "pipeline/sha256.h"
#include "platform/files.h"

namespace {

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back((char)b);
  return s;
}

// Text-like with some noise: several 64 KiB output blocks from a much smaller input.
std::string Plain(size_t size) {
  // The generator has a fixed start, so a shorter text is a prefix of a longer one. Bytes at
  // indexes 0, 5, 10 and so on can take any value; the others are letters from a to f. The
  // unsigned state wraps on overflow by design.
  std::string plain;
  uint32_t state = 7;
  while (plain.size() < size) {
    state = state * 1103515245u + 12345u;
    plain.push_back(plain.size() % 5 ? (char)('a' + (state >> 24) % 6) : (char)(state >> 16));
  }
  return plain;
}

std::string RawDeflate(const std::string& plain) {
  // Drops the 10-byte header and the 8-byte trailer, hence 18 bytes in all. This holds only while
  // Gzip writes a header without optional fields.
  std::string gz = Gzip(plain);
  return gz.substr(10, gz.size() - 18);
}

std::string DigestOf(const std::string& bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinishHex();
}

// The context must point to a std::string. Blocks are appended as they come, so a lost, repeated
// or swapped block shows up when the text is compared.
void Collect(void* context, const unsigned char* data, size_t length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), length);
}

struct Decoded {
  // Starts as true because an empty body leads to no Feed call at all, and that must not read as a
  // refusal.
  bool lastFeed = true;
  bool ended = false;
  bool failed = false;
  uint64_t bytesWritten = 0;
  uint64_t bytesUsed = 0;
  std::string plain;
  std::string digest;
};

// Feeds the body in pieces that end at the given offsets (the rest follows as one last piece)
// and stops at the first refusal, as the HTTP exchange does.
Decoded DecodeWith(GzipDecoder& decoder, const std::string& body, const std::vector<size_t>& cuts,
                   uint64_t byteLimit) {
  Sha256 hash;
  Decoded result;
  // A new output and hash for every call, so counts and digests of a reused decoder's transfers do
  // not mix. No file is set; the tap collects the text instead.
  DecodeOutput out;
  out.hash = &hash;
  out.byteLimit = byteLimit;
  out.blockTap = Collect;
  out.blockTapContext = &result.plain;
  size_t at = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(body.size());
  for (size_t end : ends) {
    // Cuts past the end are clamped and pieces that would be empty are skipped. A 20000-byte body
    // with cuts 16384 and 32768 is fed as 16384 and 3616 bytes, and the appended final end then
    // adds nothing.
    end = std::min(end, body.size());
    if (end <= at) continue;
    result.lastFeed = decoder.Feed(body.data() + at, end - at, &out);
    at = end;
    if (!result.lastFeed) break;
  }
  result.ended = decoder.ended();
  result.failed = decoder.failed();
  result.bytesWritten = out.bytesWritten;
  result.bytesUsed = decoder.bytesUsed();
  result.digest = hash.FinishHex();
  return result;
}

Decoded Decode(const std::string& body, const std::vector<size_t>& cuts, uint64_t byteLimit) {
  GzipDecoder decoder;
  return DecodeWith(decoder, body, cuts, byteLimit);
}

// Only the inner cuts are listed, since DecodeWith adds the last end itself: size 3 gives cuts 1
// and 2, so three pieces of one byte. Sizes 0 and 1 give no cuts.
std::vector<size_t> EveryByte(size_t size) {
  std::vector<size_t> cuts;
  for (size_t i = 1; i < size; ++i) cuts.push_back(i);
  return cuts;
}

constexpr uint64_t kNoLimit = UINT64_MAX;

TEST(GzipDecoderSha256, AnyPieceLayoutGivesTheSameFile) {
  std::string plain = Plain(300000);
  std::string gz = Gzip(plain);
  std::vector<size_t> growing;
  // Cuts fall at 1, 5, 18, 58 and so on: the step goes 1, 4, 13, 40, and the remainder keeps it at
  // 20011 or less, so small and large pieces mix.
  for (size_t at = 1, step = 1; at < gz.size(); step = step * 3 % 20011 + 1, at += step) growing.push_back(at);
  struct Case {
    const char* name;
    std::vector<size_t> cuts;
  } cases[] = {
      {"whole", {}},
      {"one byte per piece", EveryByte(gz.size())},
      {"header split", {1, 3, 9}},
      {"network-sized pieces", {16384, 32768, 49152, 65536}},
      {"growing pieces", growing},
  };
  for (const Case& c : cases) {
    // The limit is the exact plain size, so output that just reaches the limit must pass.
    Decoded d = Decode(gz, c.cuts, plain.size());
    EXPECT_TRUE(d.lastFeed) << c.name;
    EXPECT_TRUE(d.ended) << c.name;
    EXPECT_FALSE(d.failed) << c.name;
    EXPECT_EQ(d.bytesWritten, plain.size()) << c.name;
    EXPECT_TRUE(d.plain == plain) << c.name;
    EXPECT_EQ(d.digest, DigestOf(plain)) << c.name;
    EXPECT_EQ(d.bytesUsed, gz.size() - 8) << c.name;  // where the trailer starts
  }
}

TEST(GzipDecoderSha256, OptionalHeaderFieldsSplitAcrossPieces) {
  std::string plain = "a file behind every optional header field";
  // FHCRC, FEXTRA (5 bytes), FNAME and FCOMMENT: 10 + 2 + 5 + 9 + 8 + 2 header bytes.
  std::string header = Bytes({0x1F, 0x8B, 8, 0x1E, 0, 0, 0, 0, 0, 3, 5, 0}) + "EXTRA" + std::string("name.bin\0", 9) +
                       std::string("comment\0", 8) + Bytes({0xAB, 0xCD});
  // The last eight bytes are no real CRC and length; they only show that bytesUsed stops before
  // them. The header CRC bytes are likewise fixed values, not computed from the header.
  std::string body = header + RawDeflate(plain) + "trailer!";
  // The header has 36 bytes: extra length at 10 and 11, extra field from 12, name from 17, comment
  // from 26, CRC at 34 and 35. Cut 11 therefore splits the length and cut 35 splits the CRC.
  struct Case {
    const char* name;
    std::vector<size_t> cuts;
  } cases[] = {
      {"whole", {}},
      {"inside the extra length", {11}},
      {"inside the extra field and inside the name", {14, 19}},
      {"inside the comment and the header CRC", {30, 35}},
      {"just before the data", {header.size()}},
      {"one byte per piece", EveryByte(body.size())},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(body, c.cuts, plain.size());
    EXPECT_TRUE(d.ended) << c.name;
    EXPECT_FALSE(d.failed) << c.name;
    EXPECT_EQ(d.plain, plain) << c.name;
    EXPECT_EQ(d.bytesUsed, body.size() - 8) << c.name;
  }
}

TEST(GzipDecoderSha256, HeaderBytesDecideAfterTenBytes) {
  std::string gz = Gzip("x");
  // The wrong byte is already there at index 2, or at index 1 for the magic, yet the decoder must
  // accept nine bytes and refuse only when the tenth arrives.
  std::string wrongMethod = Bytes({0x1F, 0x8B, 9}) + gz.substr(3);
  std::string wrongMagic = Bytes({0x1F, 0x8C}) + gz.substr(2);
  struct Case {
    const char* name;
    std::string body;
    bool feed;
    bool failed;
  } cases[] = {
      {"nine good bytes wait", gz.substr(0, 9), true, false},
      {"method 9: nine bytes wait", wrongMethod.substr(0, 9), true, false},
      {"method 9 fails at ten", wrongMethod.substr(0, 10), false, true},
      {"method 9, whole file", wrongMethod, false, true},
      {"wrong magic fails at ten", wrongMagic.substr(0, 10), false, true},
      {"flag bits beyond the known ones are ignored", Bytes({0x1F, 0x8B, 8, 0xE1}) + gz.substr(4), true, false},
  };
  for (const Case& c : cases) {
    // Both layouts must give the same verdict. In the flags case 0xE1 sets none of the bits 0x02
    // to 0x10 that announce optional fields, so the DEFLATE data still starts at byte 10.
    for (bool pieces : {false, true}) {
      Decoded d = Decode(c.body, pieces ? EveryByte(c.body.size()) : std::vector<size_t>{}, kNoLimit);
      EXPECT_EQ(d.lastFeed, c.feed) << c.name;
      EXPECT_EQ(d.failed, c.failed) << c.name;
      // An accepted body may be ended or still waiting, so only the mix of ended and failed is
      // ruled out here.
      EXPECT_FALSE(d.ended && c.failed) << c.name;
      if (c.failed) {
        EXPECT_EQ(d.bytesWritten, 0u) << c.name;
      }
    }
  }
}

TEST(GzipDecoderSha256, HeaderLongerThanTheCapFails) {
  // FNAME makes the header as long as wanted: 10 bytes, the name, its zero byte.
  auto withName = [](size_t headerLength) {
    // The 11 bytes taken off are the fixed 10 and the name's closing zero, so the header comes out
    // at exactly headerLength.
    return Bytes({0x1F, 0x8B, 8, 0x08, 0, 0, 0, 0, 0, 3}) + std::string(headerLength - 11, 'n') + std::string(1, '\0') +
           RawDeflate("after a long name");
  };
  struct Case {
    size_t headerLength;
    // The cap is inclusive: a header of exactly that size decodes, one byte more fails.
    bool ended;
  } cases[] = {{kMaxGzipHeaderBytes, true}, {kMaxGzipHeaderBytes + 1, false}};
  std::vector<size_t> smallPieces;
  // The cuts run past the cap, so the end of the header also arrives in a small piece and not in
  // one large remainder.
  for (size_t at = 97; at < kMaxGzipHeaderBytes + 100; at += 97) smallPieces.push_back(at);
  for (const Case& c : cases) {
    std::string body = withName(c.headerLength);
    for (const std::vector<size_t>& cuts :
         {std::vector<size_t>{}, std::vector<size_t>{5000, 30000, 65535, 65536}, smallPieces}) {
      Decoded d = Decode(body, cuts, kNoLimit);
      EXPECT_EQ(d.ended, c.ended) << c.headerLength << " in " << cuts.size() + 1 << " pieces";
      EXPECT_EQ(d.failed, !c.ended) << c.headerLength << " in " << cuts.size() + 1 << " pieces";
    }
  }
  // A name that never ends is refused once the cap's worth has come, not collected further.
  std::string endless = Bytes({0x1F, 0x8B, 8, 0x08, 0, 0, 0, 0, 0, 3}) + std::string(kMaxGzipHeaderBytes, 'n');
  // The body is 10 bytes longer than the cap: the first piece stops one byte short of it and the
  // second brings the other 11.
  Decoded d = Decode(endless, {kMaxGzipHeaderBytes - 1}, kNoLimit);
  EXPECT_FALSE(d.lastFeed);
  EXPECT_TRUE(d.failed);
}

TEST(GzipDecoderSha256, ByteLimitStopsBeforeTheBlockThatCrossesIt) {
  TempFolder folder;
  // Three full blocks and a short one of 1000 bytes. A limit one byte under the size is crossed by
  // the short block, and half the size by the second block.
  std::string plain = Plain(3 * kDecodeBlockBytes + 1000);
  std::string gz = Gzip(plain);
  struct Case {
    const char* name;
    uint64_t limit;
    bool ended;
  } cases[] = {
      {"exact size", plain.size(), true},
      {"one byte less", plain.size() - 1, false},
      {"half", plain.size() / 2, false},
  };
  for (const Case& c : cases) {
    std::u16string path = folder.Child(u"out.bin");
    platform::OutputFile file;
    // All cases share one path, so Create must start the file anew; bytes left from the exact-size
    // case would break the limits of the next two.
    ASSERT_TRUE(file.Create(path));
    Sha256 hash;
    DecodeOutput out;
    out.file = &file;
    out.hash = &hash;
    out.byteLimit = c.limit;
    GzipDecoder decoder;
    bool fed = decoder.Feed(gz.data(), gz.size(), &out);
    // Closed before it is read back, so that the comparison sees everything the decoder wrote.
    ASSERT_TRUE(file.Close());
    std::string written = ReadTestFile(path);
    EXPECT_EQ(fed, c.ended) << c.name;
    EXPECT_EQ(decoder.ended(), c.ended) << c.name;
    EXPECT_EQ(decoder.failed(), !c.ended) << c.name;
    // Reaching the limit must not be reported as a failed write, or a caller could not tell the
    // two apart.
    EXPECT_FALSE(out.writeFailed) << c.name;
    EXPECT_LE(written.size(), c.limit) << c.name;
    EXPECT_TRUE(written == plain.substr(0, written.size())) << c.name;
    if (c.ended) {
      EXPECT_EQ(written.size(), plain.size()) << c.name;
      EXPECT_EQ(hash.FinishHex(), DigestOf(plain)) << c.name;
    } else {
      // The counter took the crossing block; the file and the hash did not.
      EXPECT_GT(out.bytesWritten, c.limit) << c.name;
      EXPECT_LT(written.size(), out.bytesWritten) << c.name;
      EXPECT_EQ(hash.FinishHex(), DigestOf(written)) << c.name;
    }
  }
}

TEST(GzipDecoderSha256, WhatFollowsTheStreamIsIgnored) {
  std::string plain = "first member";
  std::string gz = Gzip(plain);
  std::string badTrailer = gz;
  badTrailer[badTrailer.size() - 1] ^= 0x55;  // length field
  badTrailer[badTrailer.size() - 8] ^= 0x55;  // CRC field
  struct Case {
    const char* name;
    std::string body;
    std::string plain;
  } cases[] = {
      {"empty file", Gzip(""), ""},
      {"trailing garbage", gz + "garbage after the trailer", plain},
      {"second member", gz + Gzip("second member"), plain},
      {"no trailer at all", gz.substr(0, gz.size() - 8), plain},
      {"wrong trailer", badTrailer, plain},
  };
  for (const Case& c : cases) {
    for (bool pieces : {false, true}) {
      // The limit is the first member's size, here 12 bytes, so decoding on into a second member
      // would cross it and fail. In pieces, Feed must also keep accepting bytes after the end.
      Decoded d = Decode(c.body, pieces ? EveryByte(c.body.size()) : std::vector<size_t>{}, c.plain.size());
      EXPECT_TRUE(d.lastFeed) << c.name;
      EXPECT_TRUE(d.ended) << c.name;
      EXPECT_FALSE(d.failed) << c.name;
      EXPECT_EQ(d.plain, c.plain) << c.name;
      EXPECT_EQ(d.bytesWritten, c.plain.size()) << c.name;
    }
  }
}

TEST(GzipDecoderSha256, CorruptOrUnfinishedDataIsNotEnded) {
  std::string plain = Plain(200000);
  std::string gz = Gzip(plain);
  std::string flipped = gz;
  // In 0x07 the lowest bit marks the last block and the next two bits give type 3, which DEFLATE
  // does not allow.
  flipped[10] = 0x07;  // first DEFLATE block of the reserved type
  struct Case {
    const char* name;
    std::string body;
    // Cut data is not a failure, because more bytes could still complete it. A caller therefore
    // has to check ended() as well as the result of Feed.
    bool failed;
  } cases[] = {
      {"reserved block type", flipped, true},
      {"half the data", gz.substr(0, gz.size() / 2), false},
      {"header only", gz.substr(0, 10), false},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.body, {}, kNoLimit);
    EXPECT_FALSE(d.ended) << c.name;
    EXPECT_EQ(d.failed, c.failed) << c.name;
    EXPECT_EQ(d.lastFeed, !c.failed) << c.name;
  }
}

TEST(GzipDecoderSha256, WithoutAFileItOnlyCountsAndHashes) {
  std::string plain = Plain(100000);
  Sha256 hash;
  DecodeOutput out;
  // Neither file nor tap is set, so the count and the digest are the only results.
  out.hash = &hash;
  out.byteLimit = plain.size();
  GzipDecoder decoder;
  std::string gz = Gzip(plain);
  EXPECT_TRUE(decoder.Feed(gz.data(), gz.size(), &out));
  EXPECT_TRUE(decoder.ended());
  EXPECT_EQ(out.bytesWritten, plain.size());
  EXPECT_EQ(hash.FinishHex(), DigestOf(plain));
  EXPECT_FALSE(out.writeFailed);
}

// A gzip file whose DEFLATE data refers back into a preset dictionary: only a decoder that still
// held those bytes in its window could decode it.
std::string GzipReferringTo(const std::string& dictionary, const std::string& plain) {
  z_stream z{};
  // Negative window bits make zlib write raw DEFLATE with a 32 KiB window; the gzip header and
  // trailer are added by hand below.
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  EXPECT_EQ(deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), (uInt)dictionary.size()), Z_OK);
  // The bound makes the buffer large enough for a single deflate call with Z_FINISH to complete
  // the stream.
  std::string raw(deflateBound(&z, (uLong)plain.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = (uInt)plain.size();
  z.next_out = reinterpret_cast<Bytef*>(raw.data());
  z.avail_out = (uInt)raw.size();
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  raw.resize(z.total_out);
  deflateEnd(&z);
  return Bytes({0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3}) + raw + std::string(8, '\0');
}

// What zlib alone makes of a gzip body that may stop anywhere: every byte it can decode.
std::string ZlibPrefix(const std::string& body) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 16 + 15), Z_OK);
  // One inflate call has to fit all output, so this assumes the data grows less than about four
  // times. Text from Plain holds roughly 18 bits of content in 40 and stays well below that.
  std::string out(body.size() * 4 + 1024, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = (uInt)body.size();
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = (uInt)out.size();
  // The result is not checked, since a cut body cannot reach the stream's end; total_out tells how
  // much was decoded.
  inflate(&z, Z_NO_FLUSH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// The decoder hands a block on once it is full; a transfer cut before its stream ended flushes
// what is held, and then has written everything its bytes decode to, whatever the pieces.
TEST(GzipDecoderSha256, FlushHandsOnWhatACutTransferDecoded) {
  std::string plain = Plain(3 * kDecodeBlockBytes + 5000);
  std::string gz = Gzip(plain);
  struct Case {
    const char* name;
    std::string body;
    std::vector<size_t> cuts;
    bool flushes;
  } cases[] = {
      {"cut in half", gz.substr(0, gz.size() / 2), {}, true},
      {"cut in half, network-sized pieces", gz.substr(0, gz.size() / 2), {16384, 32768}, true},
      {"cut early, small pieces", gz.substr(0, 3000), {100, 1000, 2000}, true},
      {"whole: nothing left to hand on", gz, {16384}, true},
      {"corrupt: nothing more once failed", gz.substr(0, 10) + std::string(500, '\xff'), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GzipDecoder decoder;
    Decoded before = DecodeWith(decoder, c.body, c.cuts, kNoLimit);
    Sha256 hash;
    DecodeOutput out;
    out.hash = &hash;
    out.byteLimit = kNoLimit;
    // Carries the count on from the feeds, so that after Flush it covers the whole transfer and
    // can be compared with all the text written.
    out.bytesWritten = before.bytesWritten;
    out.blockTap = Collect;
    std::string rest;
    out.blockTapContext = &rest;
    EXPECT_EQ(decoder.Flush(&out), c.flushes);
    if (!c.flushes) {
      EXPECT_TRUE(rest.empty());
      continue;
    }
    std::string written = before.plain + rest;
    EXPECT_EQ(out.bytesWritten, written.size());
    // Equality with zlib shows that no decodable byte is missing; the prefix check after it shows
    // that the bytes are the right ones.
    EXPECT_TRUE(written == ZlibPrefix(c.body));
    EXPECT_TRUE(written == plain.substr(0, written.size()));
  }
}

// A download worker keeps one decoder for all its files; after Reset it must behave exactly like a
// new one, whatever the previous transfer left behind.
TEST(GzipDecoderSha256, ResetServesTheNextFileLikeANewDecoder) {
  std::string plainA = Plain(150000);
  // Without the cut, text B would be a prefix of text A, and output left over from A could pass
  // for B.
  std::string plainB = Plain(70000).substr(1000);
  std::string gzA = Gzip(plainA);
  std::string gzB = Gzip(plainB);
  std::string corrupt = gzA;
  corrupt[10] = 0x07;
  // Dictionary and text are the same last 20000 bytes of A, so the stream starts with references
  // 20000 bytes back, within the 32 KiB window.
  std::string referring = GzipReferringTo(plainA.substr(plainA.size() - 20000), plainA.substr(plainA.size() - 20000));
  // The order matters: each step leaves the decoder ended, failed, or stopped in the data or
  // header, and the next must not notice. The referring stream has to come right after a whole
  // file A.
  struct Step {
    const char* name;
    std::string body;
    std::vector<size_t> cuts;
    bool ended;
    bool failed;
    const std::string* plain;  // what a good file decodes to
  } steps[] = {
      {"a whole file", gzA, {}, true, false, &plainA},
      {"corrupt data", corrupt, {}, false, true, nullptr},
      {"the next file after a failure", gzB, {5, 9, 4000}, true, false, &plainB},
      {"a file cut in half", gzA.substr(0, gzA.size() / 2), {}, false, false, nullptr},
      {"a header cut short", gzB.substr(0, 6), {}, false, false, nullptr},
      {"the next file after an unfinished one", gzA, {16384, 32768}, true, false, &plainA},
      // The window still holds the end of file A, which this stream refers to; a fresh decoder
      // refuses it, and so must a reset one.
      {"data that refers to the previous file", referring, {}, false, true, nullptr},
      {"one byte at a time", gzB, EveryByte(gzB.size()), true, false, &plainB},
  };
  GzipDecoder reused;
  for (const Step& step : steps) {
    reused.Reset();
    Decoded d = DecodeWith(reused, step.body, step.cuts, kNoLimit);
    // The same bytes and cuts through a new decoder give the reference, also for cut and corrupt
    // bodies whose partial output has no expected text.
    Decoded fresh = Decode(step.body, step.cuts, kNoLimit);
    EXPECT_EQ(d.ended, step.ended) << step.name;
    EXPECT_EQ(d.failed, step.failed) << step.name;
    EXPECT_EQ(d.ended, fresh.ended) << step.name;
    EXPECT_EQ(d.failed, fresh.failed) << step.name;
    EXPECT_EQ(d.bytesWritten, fresh.bytesWritten) << step.name;
    EXPECT_EQ(d.bytesUsed, fresh.bytesUsed) << step.name;
    EXPECT_EQ(d.digest, fresh.digest) << step.name;
    if (step.plain) {
      EXPECT_TRUE(d.plain == *step.plain) << step.name;
      EXPECT_EQ(d.digest, DigestOf(*step.plain)) << step.name;
    }
  }
}

}  // namespace
