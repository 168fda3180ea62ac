// What the launcher knew about each installed file when it last established its digest: size,
// last-write time and digest text, by manifest path. An unchanged file is then accepted without
// being read. Kept in ".launcher\win7_cache.txt":
//   v<version>\n
//   <size>\t<writeTime>\t<sha256>\t<path>\n     one line per record, in byte order of the paths
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

struct CacheRecord {
  uint64_t size = 0;
  uint64_t writeTime = 0;  // 100 ns units since 1601-01-01 UTC
  std::string sha256;

  bool operator==(const CacheRecord&) const = default;
};

// By manifest path, compared byte for byte. Hashed rather than ordered: the verification pass looks
// up every entry between two file-system calls, which leave little of a tree in the processor's
// caches. Only a save needs the byte order, and sorts for it.
using VerificationCache = std::unordered_map<std::string, CacheRecord>;

// Adds the file's records to *cache, a later line for a path replacing an earlier one. A missing
// or unreadable file adds nothing; damaged lines are skipped.
void LoadCache(const std::u16string& installFolder, VerificationCache* cache);

// Writes the cache through a ".tmp" file that replaces the old one only once it is complete, so
// a failed save leaves the previous cache as it was. Failures are silent: the next session then
// hashes what it cannot vouch for. version is 0 for saves in mid-session.
void SaveCache(const std::u16string& installFolder, const VerificationCache& cache, int32_t version);

// The cache file's full path.
std::u16string CacheFilePath(const std::u16string& installFolder);
