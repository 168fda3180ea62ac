// The mark of a session that installs files, ".launcher\win7_session.txt".
//
// A file renamed into place may still have its data only in the system's memory; after a power
// cut it can come back with the size and write time the cache recorded and other bytes, and the
// cache would vouch for it for ever. Putting every file on the disk before its rename would make
// a fresh install of thousands of files many times slower. Instead the mark goes on the disk
// before the first download and stays until a session ends up to date; while it is there, the
// cache's records of files written since it was made are not trusted, so those files are read
// again. A mark that is already there is kept: its time is that of the oldest session that did
// not finish, and every file written since then stays in doubt.
#pragma once
#include <cstddef>
#include <string>

#include "engine/verification_cache.h"

// Puts the mark on the disk unless it is already there. Silent on failure.
void PutSessionMark(const std::u16string& installDir);
void RemoveSessionMark(const std::u16string& installDir);

// When an earlier session left its mark, removes from *cache the records of files written since
// (with a few seconds to spare for coarse file-system clocks) and returns how many; 0 otherwise.
size_t ForgetUnfinishedWrites(const std::u16string& installDir, VerificationCache* cache);
