/*
 * Packs and unpacks whole gzip members in memory. While the decoder runs, its block tap passes
 * decoded pieces to Collect, which grows the plain text and the trailer's running totals together,
 * so both are ready to compare once the deflate data has ended.
 */
#include "helpers/gunzip.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "pipeline/gzip_decoder.h"
#include "pipeline/gzip_trailer.h"
#include "pipeline/gzip_writer.h"

namespace {

struct Collected {
  std::string* plain;
  GzipTrailer trailer;
};

void Collect(void* context, const unsigned char* data, size_t length) {
  Collected* collected = static_cast<Collected*>(context);
  collected->plain->append(reinterpret_cast<const char*>(data), length);
  collected->trailer.Add(data, length);
}

}  // namespace

// Decoded bytes are appended to plain without clearing it, and a false return can leave part of
// the output there.
bool Gunzip(const std::string& gz, std::string* plain) {
  Collected collected{plain, GzipTrailer()};
  DecodeOutput out;
  out.byteLimit = UINT64_MAX;
  out.blockTap = Collect;
  out.blockTapContext = &collected;
  GzipDecoder decoder;
  if (!decoder.Feed(gz.data(), gz.size(), &out) || !decoder.ended()) return false;
  // The trailer, and nothing after it.
  size_t at = (size_t)decoder.bytesUsed();
  // The exact size also keeps the trailer read below inside gz when the input was cut short.
  if (gz.size() != at + kGzipTrailerBytes) return false;
  return collected.trailer.Matches(reinterpret_cast<const unsigned char*>(gz.data()) + at);
}

std::string Gzip(const std::string& plain) {
  std::string gz;
  GzipWriter writer;
  EXPECT_TRUE(writer.Add(plain.data(), plain.size(), &gz));
  EXPECT_TRUE(writer.Finish(&gz));
  return gz;
}
