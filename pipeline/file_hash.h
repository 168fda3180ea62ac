// The SHA-256 digest text of a whole file on disk, read in 1 MiB blocks with a look at the cancel
// flag after each. The verification pass keeps one read buffer and hash for all its files
// (HashScratch), as each download worker keeps one decoder and hash (FetchScratch in
// pipeline/file_fetch.h), so no file allocates them anew.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pipeline/sha256.h"

// Bytes read and hashed per block; the cancel flag is looked at after each one.
inline constexpr size_t kHashBlockBytes = 1048576;

// True when the file was opened, a read buffer was had and no cancel came; then *digestText holds
// the lowercase digest, otherwise it is untouched. The file is opened with read and write sharing,
// so a file another program holds without read sharing fails here. A read error ends the file
// early like its end would, and the caller's comparison with the expected digest rejects it.
// A non-zero *cancelFlag (the status board's cancelRequested) stops the hash after the block in
// hand; cancelFlag is null for a caller that cannot be cancelled.
bool HashFileSha256(const std::u16string& path, std::string* digestText, const std::atomic<bool>* cancelFlag);

// What a pass that hashes many files keeps from one to the next: the read buffer (allocated by the
// first call that needs it) and the running hash.
struct HashScratch {
  std::unique_ptr<unsigned char[]> buffer;
  Sha256 hash;
};

// The same, with the caller's buffer and hash: nothing is allocated per file.
bool HashFileSha256(const std::u16string& path, std::string* digestText, const std::atomic<bool>* cancelFlag,
                    HashScratch& scratch);
