// What the launcher knew about each installed file when it last established its digest: size,
// last-write time and digest text, by manifest path. An unchanged file is then accepted without
// being read. Kept in ".launcher\win7_cache.txt", always written whole:
//   v<version>\n
//   <size>\t<writeTime>\t<sha256>\t<path>\n     one line per record, in byte order of the paths
// During a download phase the records set since the last whole save are added to its journal,
// ".launcher\win7_cache_new.txt", so that a save costs what changed rather than the whole cache:
//   base\t<size>\t<writeTime>\n               the cache file as that whole save left it
//   <size>\t<writeTime>\t<sha256>\t<path>\n     one line per record, in the order they were set
// A program that reads only the cache file gets the records of the last whole save, each of which
// was true when it was written; the journal only brings later ones.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// The cache file as the last whole save left it, so that later saves can add to its journal.
struct SavedCache {
  bool whole = false;           // that save succeeded and removed any older journal
  bool journalStarted = false;  // records were added to its journal since
  uint64_t size = 0;
  uint64_t writeTime = 0;
};

// What LoadCache found in the files, so that a session that changed nothing can leave the cache
// file as it is instead of writing the same records again.
struct LoadedCache {
  std::string versionLine;  // the cache file's first line when it is a version line, else empty
  size_t records = 0;       // in *cache once the cache file alone was read
  bool exact = false;       // read to its end, and every other line a record of a path of its own
  bool journal = false;     // a journal naming the cache file as it is was there
};

// Adds the file's records to *cache, then those of its journal, a later line for a path replacing
// an earlier one. A missing or unreadable file adds nothing; damaged lines are skipped. The journal
// counts only when it names the cache file as it is, and only its lines that reached their line end.
// loaded, when given, says what was found; it is exact only for a cache that was empty.
void LoadCache(const std::u16string& installFolder, VerificationCache* cache, LoadedCache* loaded = nullptr);

// True when the cache file LoadCache found is what SaveCache(cache, version) would write now: the
// same version, every record of cache and nothing else (records only ever leave a loaded cache
// or get replaced, which the caller rules out), and no journal to fold into it.
bool CacheFileHolds(const LoadedCache& loaded, const VerificationCache& cache, int32_t version);

// For the end of a session that found the cache file already right (CacheFileHolds): that file
// described as SaveCache would describe it, any journal that does not belong to it removed as a
// save removes it. Nothing is written.
SavedCache KeepCacheFile(const std::u16string& installFolder);

// Hands take every record of the cache file alone (not its journal), in the file's order, with
// its path, size and write time, until take returns false. False when the file cannot be read,
// a read fails on the way, or take stopped; damaged lines are skipped as LoadCache skips them.
bool ForEachSavedRecord(const std::u16string& installFolder,
                        const std::function<bool(std::string_view path, uint64_t size, uint64_t writeTime)>& take);

// Writes the whole cache through a ".tmp" file that replaces the old one only once it is complete,
// removing the journal just before, so a failed save leaves the previous cache and its journal as
// they were. Failures are silent: the next session then hashes what it cannot vouch for. version
// is 0 for saves in mid-session.
SavedCache SaveCache(const std::u16string& installFolder, const VerificationCache& cache, int32_t version);

// A save in mid-session (version 0): the records of changedPaths, as *cache* holds them, added to
// the journal of the whole save that *saved describes. When there was none, or the journal cannot
// be written, the cache is saved whole instead, and *saved describes that save. The cache must
// not have lost a record since the whole save: a journal can only add.
void SaveCacheChanges(const std::u16string& installFolder, const VerificationCache& cache,
                      const std::vector<std::string>& changedPaths, SavedCache* saved);

// The cache file's full path, and its journal's.
std::u16string CacheFilePath(const std::u16string& installFolder);
std::u16string CacheJournalPath(const std::u16string& installFolder);
