// Reconciling the installation folder with the manifest, before anything is downloaded: the
// obsolete files are deleted (never a listed file, read-only ones too), then every listed file is
// judged correct (present, of the listed size and digest) or to be downloaded. A file of the
// listed size is accepted without being read when the cache records its exact size, write time
// and the listed digest; otherwise it is hashed once and recorded. Neither pass can fail the
// session.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "records/manifest.h"
#include "records/status_board.h"
#include "records/verification_cache.h"

struct VerificationResult {
  std::vector<ManifestEntry> toDownload;  // in manifest order
  uint64_t sizeSum = 0;   // installed bytes of toDownload, for the free-space check
  uint64_t csizeSum = 0;  // compressed bytes of toDownload, the download phase's total
  size_t hashed = 0;      // files read and found correct, whose records the cache now holds anew
  bool cancelled = false;
};

// Deletes each file that the manifest's "delete" list names, unless the manifest lists it or keep
// names it; read-only files too. Counts the deletions in the board's filesDeleted and forgets the
// cache record of every named path that existed, except a kept one's. Failed deletions are silent;
// the file simply stays.
void DeleteObsoleteFiles(const std::vector<std::string>& deleted, const std::set<std::string>& listedPaths,
                         const std::u16string& installFolder, VerificationCache& cache, StatusBoard& board,
                         const std::set<std::string>& keep = {});

// The retired files (named by "delete", not listed) that are installed and whose cache record
// names a digest some listed entry has. A release that moves or copies a file retires the old path
// and lists the new one with the same digest: the old file holds the new one's bytes, and is worth
// keeping until the downloads have copied it. The record is only a lead; a copy is hashed as it is
// made.
std::set<std::string> RetiredCopySources(const std::vector<std::string>& deleted,
                                         const std::set<std::string>& listedPaths,
                                         const std::vector<ManifestEntry>& entries, const std::u16string& installFolder,
                                         const VerificationCache& cache);

// Deletes retired files that were kept, as DeleteObsoleteFiles would have: counted in filesDeleted,
// their cache records forgotten.
void DeleteRetiredFiles(const std::set<std::string>& paths, const std::u16string& installFolder,
                        VerificationCache& cache, StatusBoard& board);

// Judges every entry in manifest order, trusting the cache for a file whose size and write time
// are the recorded ones and whose recorded digest is the listed one; any other file of the right
// size is hashed. Moves the board to Verifying with filesTotal and filesDone, and stops before the
// next entry once a cancel is requested; a cancel that comes before the pass returns, even after
// its last entry was taken, makes it a cancelled pass. Up to one thread per core (at most four)
// hashes at once; the status line still changes in manifest order, and the cache is changed on the
// calling thread once they have all ended.
// entries is taken by value so that a caller done with its list can move it in: the entries to
// download then move on into toDownload instead of being copied. installFolder makes the local
// path of an entry that the reader did not keep (LocalPaths::Checked).
VerificationResult VerifyInstallation(std::vector<ManifestEntry> entries, VerificationCache& cache,
                                      StatusBoard& board, const std::u16string& installFolder = std::u16string());
