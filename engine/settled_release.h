// What a session that ended up to date leaves for the next one, ".launcher\win7_verified.txt":
// the manifest it verified the folder against (by size and SHA-256), that manifest's version and
// number of elements, the cache file it saved (by size and write time) with exactly one record per
// listed path, and the paths the manifest retires. Older launchers do not know the file and never
// read it; whatever they do to the folder rewrites the cache file, which ends the file's word.
//
// When the next release record names the same manifest, the session need not read the manifest
// at all: the cache file already holds every listed path with the size, write time and digest the
// manifest gives it, so each file is only compared with its record, as the verification pass would
// compare it. Any doubt goes the whole way (CheckSettledFolder): another cache file, a record count
// that is not the listed count, a file of another size or write time, a session mark that leaves
// records in doubt (checked by the caller), or a retired path that is there again (the whole
// session deletes it, as it deleted it the first time).
//
//   <manifest sha256>\t<manifest size>\t<version>\t<elements>\t<records>\t<cache size>\t<cache write time>\n
//   <retired path>\n     one line per path of the manifest's "delete" list that it does not list
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/status_board.h"

struct SettledRelease {
  std::string manifestSha256;
  int64_t manifestSize = 0;
  int32_t version = 0;     // the manifest's
  size_t elements = 0;     // elements of its "files", entries and those left out, for the log
  size_t records = 0;      // records of the cache file, one per listed path
  uint64_t cacheSize = 0;
  uint64_t cacheWriteTime = 0;
  std::vector<std::string> retired;
};

// False when there is no such file or it does not read as one.
bool ReadSettledRelease(const std::u16string& installDir, SettledRelease* out);

// Written whole (support/replace_file.h); silent on failure, which only costs the next session
// the whole way.
void KeepSettledRelease(const std::u16string& installDir, const SettledRelease& settled);

// Before a session changes anything that the file vouches for.
void ForgetSettledRelease(const std::u16string& installDir);

enum class SettledCheck {
  Intact,     // every listed file is as its record says and no retired path is there
  Doubtful,   // the session must go the whole way
  Cancelled,  // a cancel came during the check
};

// Compares every record of the cache file with its file, in the file's order (the byte order of
// the paths, close to the order of the folders), and looks for every retired path. Moves the
// board to Verifying with filesTotal and filesDone, as the verification pass does.
SettledCheck CheckSettledFolder(const std::u16string& installDir, const SettledRelease& settled, StatusBoard& board);
