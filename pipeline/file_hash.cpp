#include "pipeline/file_hash.h"

#include <memory>
#include <new>

#include "pipeline/sha256.h"
#include "platform/files.h"

bool HashFileSha256(const std::u16string& path, std::string* digestText, const std::atomic<int32_t>* cancelFlag) {
  platform::InputFile file;
  if (!file.Open(path)) return false;
  Sha256 hash;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kHashBlockBytes]);
  bool ok = buffer != nullptr;
  size_t got = 0;
  while (ok && file.Read(buffer.get(), kHashBlockBytes, &got) && got > 0) {
    hash.Update(buffer.get(), got);
    // Tested only after a block, so an empty file still hashes when a cancel is pending.
    if (cancelFlag && cancelFlag->load() != 0) ok = false;
  }
  std::string digest = hash.FinishHex();
  if (ok) *digestText = std::move(digest);
  return ok;
}
