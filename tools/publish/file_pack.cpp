#include "tools/publish/file_pack.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pipeline/gzip_decoder.h"
#include "pipeline/sha256.h"
#include "platform/files.h"
#include "support/format.h"
#include "support/paths.h"
#include "support/text.h"
#include "tools/publish/gzip_format.h"
#include "tools/publish/publish_messages.h"

namespace {

constexpr size_t kReadBlock = 256 * 1024;
// Compressed output is collected up to this size before one write.
constexpr size_t kWriteBlock = 1024 * 1024;

std::string Failure(const char* form, const std::string& label) { return FormatText(form, label, LastSystemError()); }

// Writes the pending bytes and empties the buffer.
bool Flush(platform::OutputFile* file, std::string* pending) {
  bool ok = file->Write(pending->data(), pending->size());
  pending->clear();
  return ok;
}

}  // namespace

std::string LastSystemError() { return WideToUtf8(SystemErrorText(platform::LastErrorCode())); }

bool CompressFile(const std::u16string& source, const std::u16string& gzPath, const std::string& label,
                  PackScratch& scratch, FileDigest* out, std::string* error, bool (*stopRequested)()) {
  platform::InputFile input;
  if (!input.Open(source)) {
    *error = Failure(publish_text::kCannotRead, label);
    return false;
  }
  std::u16string part = gzPath + kPartSuffix;
  CreateParentDirectories(part);
  platform::OutputFile output;
  if (!output.Create(part)) {
    *error = Failure(publish_text::kCannotCreate, label + ".gz");
    return false;
  }
  Sha256& hash = scratch.hash;
  hash.Restart();
  GzipWriter& gzip = scratch.gzip;
  gzip.Restart();
  std::vector<unsigned char>& block = scratch.block;
  block.resize(kReadBlock);
  std::string& pending = scratch.pending;
  pending.clear();
  uint64_t size = 0;
  uint64_t csize = 0;
  bool ok = true;
  for (;;) {
    size_t got = 0;
    if (!input.Read(block.data(), block.size(), &got)) {
      *error = Failure(publish_text::kCannotRead, label);
      ok = false;
      break;
    }
    if (got == 0) break;
    if (stopRequested && stopRequested()) {
      *error = publish_text::kInterrupted;
      ok = false;
      break;
    }
    size += got;
    hash.Update(block.data(), got);
    if (!gzip.Add(block.data(), got, &pending)) {
      ok = false;
      break;
    }
    if (pending.size() >= kWriteBlock) {
      csize += pending.size();
      if (!Flush(&output, &pending)) {
        *error = Failure(publish_text::kCannotWrite, label + ".gz");
        ok = false;
        break;
      }
    }
  }
  if (ok && !gzip.Finish(&pending)) ok = false;
  if (ok) {
    csize += pending.size();
    if (!Flush(&output, &pending)) {
      *error = Failure(publish_text::kCannotWrite, label + ".gz");
      ok = false;
    }
  }
  if (!output.Close() && ok) {
    *error = Failure(publish_text::kCannotWrite, label + ".gz");
    ok = false;
  }
  if (ok) {
    platform::ClearReadOnly(gzPath);
    if (!platform::MoveReplacing(part, gzPath)) {
      *error = Failure(publish_text::kCannotReplace, label + ".gz");
      ok = false;
    }
  }
  if (!ok) {
    if (error->empty()) *error = FormatText(publish_text::kCannotWriteNoReason, label + ".gz");
    platform::DeleteRegularFile(part);
    return false;
  }
  out->sha256 = hash.FinishHex();
  out->size = size;
  out->csize = csize;
  return true;
}

bool HashFile(const std::u16string& source, const std::string& label, PackScratch& scratch, FileDigest* out,
              std::string* error) {
  platform::InputFile input;
  if (!input.Open(source)) {
    *error = Failure(publish_text::kCannotRead, label);
    return false;
  }
  Sha256& hash = scratch.hash;
  hash.Restart();
  std::vector<unsigned char>& block = scratch.block;
  block.resize(kReadBlock);
  uint64_t size = 0;
  for (;;) {
    size_t got = 0;
    if (!input.Read(block.data(), block.size(), &got)) {
      *error = Failure(publish_text::kCannotRead, label);
      return false;
    }
    if (got == 0) break;
    size += got;
    hash.Update(block.data(), got);
  }
  out->sha256 = hash.FinishHex();
  out->size = size;
  out->csize = 0;
  return true;
}

void ReadGzipFile(const std::u16string& path, GzipContents* out) {
  *out = GzipContents();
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
  GzipTrailerCheck trailerCheck;
  DecodeOutput decoded;
  decoded.hash = &hash;
  decoded.byteLimit = UINT64_MAX;
  decoded.blockTap = GzipTrailerCheck::Tap;
  decoded.blockTapContext = &trailerCheck;
  std::vector<unsigned char> block(kReadBlock);
  std::string trailer;  // the 8 bytes after the deflate stream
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
    if (!decoder.ended()) decoder.Feed(reinterpret_cast<const char*>(block.data()), got, &decoded);
    if (decoder.failed()) {
      verdict = decoder.headerDone() ? GzipVerdict::Corrupt : GzipVerdict::BadHeader;
      break;
    }
    if (!decoder.ended()) continue;
    // The trailer's file offsets that fall in this block, in order.
    uint64_t trailerEnd = decoder.bytesUsed() + 8;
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
    if (trailer.size() < 8 || !trailerCheck.Matches(reinterpret_cast<const unsigned char*>(trailer.data()))) {
      verdict = GzipVerdict::BadTrailer;
    }
  }
  out->verdict = verdict;
}

bool WriteFileAtomically(const std::u16string& path, const std::string& text, const std::string& label,
                         std::string* error) {
  std::u16string part = path + kPartSuffix;
  CreateParentDirectories(part);
  platform::OutputFile output;
  if (!output.Create(part)) {
    *error = Failure(publish_text::kCannotCreate, label);
    return false;
  }
  bool written = output.Write(text.data(), text.size());
  bool closed = output.Close();
  if (!written || !closed) {
    *error = Failure(publish_text::kCannotWrite, label);
    platform::DeleteRegularFile(part);
    return false;
  }
  platform::ClearReadOnly(path);
  if (!platform::MoveReplacing(part, path)) {
    *error = Failure(publish_text::kCannotReplace, label);
    platform::DeleteRegularFile(part);
    return false;
  }
  return true;
}
