// What the launcher knew about each installed file when it last established its digest: size,
// last-write time and digest text, by manifest path. An unchanged file is then accepted without
// being read. Kept in ".launcher\win7_cache.txt":
//   v<version>\n
//   <size>\t<writeTime>\t<sha256>\t<path>\n     one line per record, in path byte order
#pragma once
#include <cstdint>
#include <map>
#include <string>

struct CacheRecord {
  uint64_t size = 0;
  uint64_t writeTime = 0;  // 100 ns units since 1601-01-01 UTC
  std::string sha256;

  bool operator==(const CacheRecord&) const = default;
};

// Ordered by the path's bytes, which is also the order of the file's lines.
using VerificationCache = std::map<std::string, CacheRecord>;

// Adds the file's records to *cache, a later line for a path replacing an earlier one. A missing
// or unreadable file adds nothing; damaged lines are skipped.
void LoadCache(const std::u16string& installFolder, VerificationCache* cache);

// Writes the cache through a ".tmp" file that replaces the old one only once it is complete, so
// a failed save leaves the previous cache as it was. Failures are silent: the next session then
// hashes what it cannot vouch for. version is 0 for saves in mid-session.
void SaveCache(const std::u16string& installFolder, const VerificationCache& cache, int32_t version);

// The cache file's full path.
std::u16string CacheFilePath(const std::u16string& installFolder);
