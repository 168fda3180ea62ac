// The SHA-256 digest text of a whole file on disk, read in blocks with a look at the cancel flag
// after each. The verification pass hashes its files two at a time on each thread
// (HashFilesInPairs) and keeps the read buffers and hashes for all of them (HashPairScratch), as
// each download worker keeps one decoder and hash (FetchScratch in pipeline/file_fetch.h), so no
// file allocates them anew.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pipeline/sha256.h"

// Bytes read and hashed per block; the cancel flag is looked at after each one. The two blocks of
// a pair stay in a core's second-level cache (512 KiB on the smallest of today's), where the
// system's copy puts them and the hash then reads them; larger ones go out to memory and back.
inline constexpr size_t kHashBlockBytes = 128 * 1024;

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

// Where HashFilesInPairs takes its files from and gives their digests to. Both are called on the
// hashing thread, one call at a time.
class FileHashQueue {
 public:
  // The next file to hash, or null when none is left. *id names it to Done; the path stays valid
  // until then (it may be kept in *scratch, which is the caller's for that one file).
  virtual const std::u16string* Next(size_t* id, std::u16string* scratch) = 0;
  // hashed and digestText as HashFileSha256 would give them for that file.
  virtual void Done(size_t id, bool hashed, std::string digestText) = 0;

 protected:
  ~FileHashQueue() = default;
};

// The two read buffers (allocated by the first call that needs them) and hashes of a thread that
// hashes files two at a time.
struct HashPairScratch {
  std::unique_ptr<unsigned char[]> buffers;
  Sha256 hashes[2];
};

// Hashes every file the queue gives, two at a time: whole blocks of both are folded side by side
// (Sha256's UpdateSideBySide), which on the SHA instructions gets about 1.4 times the bytes through
// one core that one file at a time does. When one file ends the next one takes its place, so a large
// file is paired with a run of small ones. Each file's result is what HashFileSha256 gives it; a
// cancel fails both files in hand, and the queue decides whether to give more.
void HashFilesInPairs(FileHashQueue& queue, const std::atomic<bool>* cancelFlag, HashPairScratch& scratch);
