#include "tools/publish/file_pack.h"

#include <cstdint>
#include <vector>

#include "pipeline/sha256.h"
#include "platform/files.h"
#include "support/format.h"
#include "tools/publish/atomic_write.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/system_error.h"

namespace {

constexpr size_t kReadBlock = 256 * 1024;
// Compressed output is collected up to this size before one write.
constexpr size_t kWriteBlock = 1024 * 1024;

// Reads until the buffer is full or the file ends, so that a short block means the end and the
// way a file is compressed depends on its size alone, never on how the system split the reads.
bool ReadBlock(platform::InputFile& input, unsigned char* buffer, size_t capacity, size_t* got) {
  *got = 0;
  while (*got < capacity) {
    size_t part = 0;
    if (!input.Read(buffer + *got, capacity - *got, &part)) return false;
    if (part == 0) break;
    *got += part;
  }
  return true;
}

// Writes the pending bytes and empties the buffer.
bool Flush(ReplacingFile* file, std::string* pending, std::string* error) {
  bool ok = file->Write(pending->data(), pending->size(), error);
  pending->clear();
  return ok;
}

}  // namespace

bool CompressFile(const std::u16string& source, const std::u16string& gzPath, const std::string& label,
                  PackScratch& scratch, FileDigest* out, std::string* error, bool (*stopRequested)()) {
  platform::InputFile input;
  if (!input.Open(source)) {
    *error = SystemFailure(publish_text::kCannotRead, label);
    return false;
  }
  ReplacingFile output(gzPath, label + ".gz");
  if (!output.Create(error)) return false;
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
  bool whole = false;  // the file ended within its first block, compressed whole
  for (;;) {
    size_t got = 0;
    if (!ReadBlock(input, block.data(), block.size(), &got)) {
      *error = SystemFailure(publish_text::kCannotRead, label);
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
    if (size < block.size()) {
      // Smaller than a block: the whole file is here (most files of a release are).
      whole = true;
      if (!scratch.wholeGzip.Compress(block.data(), got, &pending)) ok = false;
      break;
    }
    if (!gzip.Add(block.data(), got, &pending)) {
      ok = false;
      break;
    }
    if (pending.size() >= kWriteBlock) {
      csize += pending.size();
      if (!Flush(&output, &pending, error)) {
        ok = false;
        break;
      }
    }
  }
  if (ok && !whole && !gzip.Finish(&pending)) ok = false;
  if (ok) {
    csize += pending.size();
    ok = Flush(&output, &pending, error) && output.Commit(error);
  }
  if (!ok) {
    // A failure of the compressor's own has no system reason to give.
    if (error->empty()) *error = FormatText(publish_text::kCannotWriteNoReason, label + ".gz");
    return false;  // the temporary goes with output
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
    *error = SystemFailure(publish_text::kCannotRead, label);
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
      *error = SystemFailure(publish_text::kCannotRead, label);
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
