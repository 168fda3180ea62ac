#include "tools/publish/file_pack.h"

#include <vector>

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
// A header this long is not one the publisher or any sane tool writes.
constexpr size_t kMaxGzipHeader = 65536;

std::string Failure(const char* lead, const std::string& label) {
  return lead + label + ": " + LastSystemError();
}

// Writes the pending bytes and empties the buffer.
bool Flush(platform::OutputFile* file, std::string* pending) {
  bool ok = file->Write(pending->data(), pending->size());
  pending->clear();
  return ok;
}

uint32_t LittleEndian32(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

}  // namespace

std::string LastSystemError() { return WideToUtf8(WindowsErrorText(platform::LastErrorCode())); }

bool CompressFile(const std::u16string& source, const std::u16string& gzPath, const std::string& label,
                  FileDigest* out, std::string* error) {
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
  Sha256 hash;
  GzipWriter gzip;
  std::vector<unsigned char> block(kReadBlock);
  std::string pending;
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
    if (error->empty()) *error = publish_text::kCannotWrite + label + ".gz";
    platform::DeleteRegularFile(part);
    return false;
  }
  out->sha256 = hash.FinishHex();
  out->size = size;
  out->csize = csize;
  return true;
}

bool HashFile(const std::u16string& source, const std::string& label, FileDigest* out, std::string* error) {
  platform::InputFile input;
  if (!input.Open(source)) {
    *error = Failure(publish_text::kCannotRead, label);
    return false;
  }
  Sha256 hash;
  std::vector<unsigned char> block(kReadBlock);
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
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) {
    out->verdict = GzipVerdict::Corrupt;
    return;
  }
  Sha256 hash;
  uint32_t crc = (uint32_t)crc32(0L, Z_NULL, 0);
  std::vector<unsigned char> block(kReadBlock);
  std::vector<unsigned char> decoded(65536);
  std::string header;       // collected until the header is complete
  std::string trailer;      // the 8 bytes after the deflate stream
  bool headerDone = false;
  bool ended = false;
  GzipVerdict verdict = GzipVerdict::Good;
  for (;;) {
    size_t got = 0;
    if (!input.Read(block.data(), block.size(), &got)) {
      verdict = GzipVerdict::Unreadable;
      out->detail = LastSystemError();
      break;
    }
    if (got == 0) break;
    out->csize += got;
    const unsigned char* data = block.data();
    size_t left = got;
    if (ended) {
      if (trailer.size() < 8) trailer.append(reinterpret_cast<const char*>(data), left < 8 ? left : 8);
      continue;
    }
    if (!headerDone) {
      header.append(reinterpret_cast<const char*>(data), left);
      size_t length = 0;
      GzipHeaderStatus status =
          ParseGzipHeader(reinterpret_cast<const unsigned char*>(header.data()), header.size(), &length);
      if (status == GzipHeaderStatus::Bad || (status == GzipHeaderStatus::NeedMore && header.size() > kMaxGzipHeader)) {
        verdict = GzipVerdict::BadHeader;
        break;
      }
      if (status == GzipHeaderStatus::NeedMore) continue;
      headerDone = true;
      // What follows the header in the collected bytes is deflate data from this block's end.
      size_t behind = header.size() - length;
      data = block.data() + got - behind;
      left = behind;
      header.clear();
    }
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = (uInt)left;
    while (!ended && (stream.avail_in > 0 || stream.avail_out == 0)) {
      stream.next_out = decoded.data();
      stream.avail_out = (uInt)decoded.size();
      int result = inflate(&stream, Z_NO_FLUSH);
      size_t produced = decoded.size() - stream.avail_out;
      out->size += produced;
      hash.Update(decoded.data(), produced);
      crc = (uint32_t)crc32(crc, decoded.data(), (uInt)produced);
      if (result == Z_STREAM_END) {
        ended = true;
      } else if (result == Z_BUF_ERROR && produced == 0) {
        break;
      } else if (result != Z_OK) {
        verdict = GzipVerdict::Corrupt;
        break;
      }
    }
    if (verdict != GzipVerdict::Good) break;
    if (ended && stream.avail_in > 0) {
      size_t rest = stream.avail_in < 8 ? stream.avail_in : 8;
      trailer.append(reinterpret_cast<const char*>(stream.next_in), rest);
    }
  }
  inflateEnd(&stream);
  // A body that stops before the header or the final deflate block is complete.
  if (verdict == GzipVerdict::Good && !ended) verdict = GzipVerdict::Truncated;
  if (verdict == GzipVerdict::Good) {
    out->sha256 = hash.FinishHex();
    const unsigned char* t = reinterpret_cast<const unsigned char*>(trailer.data());
    if (trailer.size() < 8 || LittleEndian32(t) != crc || LittleEndian32(t + 4) != (uint32_t)out->size) {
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
