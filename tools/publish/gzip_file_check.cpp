/*
 * Streams a gzip file from disk through the decoder, which hashes the output and passes the
 * decoded blocks to the trailer check. The bytes after the deflate stream are gathered separately,
 * because they may be split over two reads. The first failure settles the verdict; the size and
 * digest of the content are filled in only once the stream has ended, and the trailer is compared
 * last.
 */
#include "tools/publish/gzip_file_check.h"

#include <algorithm>
#include <vector>

#include "pipeline/gzip_decoder.h"
#include "pipeline/gzip_trailer.h"
#include "pipeline/sha256.h"
#include "platform/files.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/system_error.h"

namespace {

// Read-back blocks; each is fed to the decoder whole.
constexpr size_t kReadBackBlock = 256 * 1024;

}  // namespace

const char* GzipVerdictProblem(GzipVerdict verdict) {
  switch (verdict) {
    case GzipVerdict::BadHeader: return publish_text::kCheckBadHeader;
    case GzipVerdict::Corrupt: return publish_text::kCheckCorrupt;
    case GzipVerdict::Truncated: return publish_text::kCheckTruncated;
    case GzipVerdict::BadTrailer: return publish_text::kCheckBadTrailer;
    case GzipVerdict::Good:
    case GzipVerdict::Missing:
    case GzipVerdict::Unreadable: break;
  }
  return nullptr;
}

void ReadGzipFile(const std::u16string& path, GzipContents* out) {
  *out = GzipContents();
  // Asked before opening, so that an absent file is told apart from one that is there but cannot
  // be opened.
  if (!platform::PathExists(path)) {
    out->verdict = GzipVerdict::Missing;
    return;
  }
  platform::InputFile input;
  if (!input.Open(path)) {
    out->verdict = GzipVerdict::Unreadable;
    out->detail = LastSystemError();
    return;
  }
  GzipDecoder decoder;
  Sha256 hash;
  GzipTrailer trailerCheck;
  DecodeOutput decoded;
  decoded.hash = &hash;
  // No limit on the decoded size; the content is hashed and counted, not compared with an expected
  // length here.
  decoded.byteLimit = UINT64_MAX;
  decoded.blockTap = GzipTrailer::Tap;
  decoded.blockTapContext = &trailerCheck;
  std::vector<unsigned char> block(kReadBackBlock);
  std::string trailer;  // the bytes after the deflate stream
  GzipVerdict verdict = GzipVerdict::Good;
  for (;;) {
    size_t got = 0;
    if (!input.Read(block.data(), block.size(), &got)) {
      verdict = GzipVerdict::Unreadable;
      out->detail = LastSystemError();
      break;
    }
    if (got == 0) break;
    uint64_t blockStart = out->csize;
    out->csize += got;
    // Once the stream has ended the loop still reads to the end of the file, so that csize counts
    // trailing bytes too.
    if (!decoder.ended()) decoder.Feed(reinterpret_cast<const char*>(block.data()), got, &decoded);
    if (decoder.failed()) {
      verdict = decoder.headerDone() ? GzipVerdict::Corrupt : GzipVerdict::BadHeader;
      break;
    }
    if (!decoder.ended()) continue;
    // The trailer's file offsets that fall in this block, in order.
    uint64_t trailerEnd = decoder.bytesUsed() + kGzipTrailerBytes;
    // Resumes after the bytes already gathered. If the stream ends at offset 262140, the first
    // block of 262144 bytes gives four trailer bytes and the next block, starting at 262144, gives
    // the other four.
    for (uint64_t at = std::max(decoder.bytesUsed() + trailer.size(), blockStart); at < trailerEnd && at < out->csize;
         ++at) {
      trailer.push_back((char)block[at - blockStart]);
    }
  }
  // A body that stops before the header or the final deflate block is complete.
  if (verdict == GzipVerdict::Good && !decoder.ended()) verdict = GzipVerdict::Truncated;
  if (verdict == GzipVerdict::Good) {
    out->size = decoded.bytesWritten;
    out->sha256 = hash.FinishHex();
    // The length is tested first because Matches reads eight bytes. A bad trailer still leaves
    // size and sha256 set.
    if (trailer.size() < kGzipTrailerBytes || !trailerCheck.Matches(reinterpret_cast<const unsigned char*>(trailer.data()))) {
      verdict = GzipVerdict::BadTrailer;
    }
  }
  out->verdict = verdict;
}
