// The mark of a session that installs files, ".launcher\win7_session.txt".
//
// A file renamed into place may still have its data only in the system's memory; after a power
// cut it can come back with the size and write time the cache recorded and other bytes, and the
// cache would vouch for it for ever. Putting every file on the disk before its rename would make
// a fresh install of thousands of files many times slower. Instead the mark goes on the disk
// before the first download, and while it is there the cache's records of files written since it
// was made are in doubt.
//
// Ending up to date does not clear the doubt: the last files may still be in memory when the game
// starts, and a power cut or a crash a few seconds later loses them just the same. The mark then
// records the end by the system's up time and stays until a later session finds the same run of
// the system up at least five minutes past that end: by then the system has written its memory
// back. A session that finds the system started again since, or cannot tell, reads the files in
// doubt again; once they were read again in a later run than wrote them, the mark goes.
// Runs are told apart by the up time, which never goes back within a run, and by the start time
// (the wall clock less the up time). The system's time service may set the wall clock back or
// forward at any moment; that only makes the run look like another one, and the files are read
// again: no setting of the clock can make a session trust them sooner.
//
// A mark that is already there is kept with its start: every file written since the oldest
// session that left one stays in doubt, so several sessions in a row stay covered.
//
// Linux could put everything on the disk at once (syncfs), but Windows allows a volume flush only
// to administrators: both targets keep to the mark, and one suite checks it the same way on both
// (tests/session_mark_test.cpp, with a restart simulated through the session's clock in
// tests/update_session_test.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "records/verification_cache.h"
#include "platform/clock.h"

enum class MarkDoubt {
  None,
  Unfinished,      // the session that left the mark did not end up to date
  // It ended up to date, and the system may have started again before its files reached the disk.
  EndUnconfirmed,
};

// At a session's start, before verification. When the mark leaves the cache's latest records in
// doubt, removes from *cache the records of files written since the mark was made (with a few
// seconds to spare for coarse file-system clocks), says why in *doubt and returns how many were
// removed. A mark whose files the system has surely written back by now is removed here.
size_t SettleSessionMark(const std::u16string& installDir, const platform::BootClock& now, VerificationCache* cache,
                         MarkDoubt* doubt);

// Before the first download: the mark on the disk, or an existing one turned back into the mark
// of an unfinished session. Silent on failure.
void PutSessionMark(const std::u16string& installDir, const platform::BootClock& now);

// At a session's up-to-date end. installedFiles: the session installed files, the earliest of
// them written at earliestWrite (a file time, as the cache records it). The mark then records the
// end, so that the files stay in doubt until the system has been up well past it; a mark whose
// files were all read again from the disk, in a later run of the system than wrote them, is
// removed.
void EndSessionMark(const std::u16string& installDir, const platform::BootClock& now, bool installedFiles,
                    uint64_t earliestWrite);
