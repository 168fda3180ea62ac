// Whole gzip files in memory, both ways, with libdeflate.
//
// Decoding a gzip file that is already whole in memory, into room the caller sizes: libdeflate's
// inflate, which takes the whole DEFLATE stream at once and runs well ahead of zlib's streaming
// one. It serves what is small and bounded: a chunk of a patched file, whose length the signed
// index gives, and a small file of the classic download. The header is read as the streaming
// decoder reads it (pipeline/gzip_header.h); what follows the DEFLATE stream is not part of the
// verdict, so the same bytes end, or fail, the same way on either decoder, and the caller judges
// the result by size and digest. The trailer is compared besides, for those who check it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct libdeflate_compressor;
struct libdeflate_decompressor;

struct WholeGzipResult {
  bool headerDone = false;      // a gzip header the launcher reads was there
  bool ended = false;           // the DEFLATE stream ended inside the input and fit the room
  bool tooLong = false;         // the stream decodes to more than the room (or is corrupt past it)
  size_t produced = 0;          // decoded bytes, once ended
  size_t bytesUsed = 0;         // header and DEFLATE bytes, once ended; the trailer starts here
  bool trailerMatches = false;  // the 8 bytes after the stream are the output's CRC-32 and length
};

class WholeGzipInflater {
 public:
  WholeGzipInflater();
  ~WholeGzipInflater();
  WholeGzipInflater(const WholeGzipInflater&) = delete;
  WholeGzipInflater& operator=(const WholeGzipInflater&) = delete;

  // False when its memory could not be had; Inflate then ends nothing.
  bool ready() const { return decompressor_ != nullptr; }

  // Decodes the gzip member at the start of gz into out[0, room). Nothing past room is written,
  // whatever the stream says. The inflater keeps nothing of one call for the next.
  WholeGzipResult Inflate(const void* gz, size_t length, void* out, size_t room);

 private:
  libdeflate_decompressor* decompressor_ = nullptr;
};

inline constexpr int kWholeDeflateLevel = 6;

// Compressing plain bytes that are whole in memory (a chunk, a small file) into the gzip the
// publisher writes: kGzipHeader, DEFLATE from libdeflate at kWholeDeflateLevel, and the trailer.
// libdeflate's level 6 writes files a little smaller than zlib's level 6 (GzipWriter), several
// times faster; any zlib inflates them. The same bytes always give the same gzip with the same
// libdeflate release, so published files stay reproducible.
class WholeGzipCompressor {
 public:
  // level: libdeflate's, 1 to 12; the publisher's is kWholeDeflateLevel.
  explicit WholeGzipCompressor(int level = kWholeDeflateLevel);
  ~WholeGzipCompressor();
  WholeGzipCompressor(const WholeGzipCompressor&) = delete;
  WholeGzipCompressor& operator=(const WholeGzipCompressor&) = delete;

  // False when its memory could not be had; Compress then fails.
  bool ready() const { return compressor_ != nullptr; }

  // Appends one gzip member holding data[0, length) to *out.
  bool Compress(const void* data, size_t length, std::string* out);

 private:
  libdeflate_compressor* compressor_ = nullptr;
};
