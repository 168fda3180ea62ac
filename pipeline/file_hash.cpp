#include "pipeline/file_hash.h"

#include <new>

#include "platform/files.h"

bool HashFileSha256(const std::u16string& path, std::string* digestText, const std::atomic<bool>* cancelFlag) {
  HashScratch scratch;
  return HashFileSha256(path, digestText, cancelFlag, scratch);
}

bool HashFileSha256(const std::u16string& path, std::string* digestText, const std::atomic<bool>* cancelFlag,
                    HashScratch& scratch) {
  platform::InputFile file;
  if (!file.Open(path)) return false;
  Sha256& hash = scratch.hash;
  hash.Restart();
  if (!scratch.buffer) scratch.buffer.reset(new (std::nothrow) unsigned char[kHashBlockBytes]);
  unsigned char* buffer = scratch.buffer.get();
  bool ok = buffer != nullptr;
  size_t got = 0;
  while (ok && file.Read(buffer, kHashBlockBytes, &got) && got > 0) {
    hash.Update(buffer, got);
    // Tested only after a block, so an empty file still hashes when a cancel is pending.
    if (cancelFlag && cancelFlag->load()) ok = false;
  }
  std::string digest = hash.FinishHex();
  if (ok) *digestText = std::move(digest);
  return ok;
}
