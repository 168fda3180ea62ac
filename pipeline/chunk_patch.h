// Bringing a file into place from what the installation already holds, with only the missing
// chunks fetched from the release's chunk store (pipeline/chunk_store.h), instead of its whole
// gzip. Two local sources can serve:
//   - an installed file whose digest is the listed one (the release moved or copied a file), for a
//     file of any size: it is copied whole and nothing is fetched, not even the index;
//   - the older version at the target's own path, of any size: the file's index is fetched, the
//     old bytes are cut with the index's parameters (pipeline/chunker.h), and every chunk the
//     index names is then either copied from the old bytes or fetched from the store.
// The new file is written into "<target>.crvdl" in the index's order, every chunk checked against
// its digest and length as it is written: a local chunk is read and hashed again while it is
// copied, so a source that changed after it was cut fails the attempt rather than going in
// unchecked. The whole file's size and digest are then checked, and it is renamed over the target
// as a whole download is (pipeline/file_fetch.h). Memory stays bounded by one chunk, the index and
// the map of the old file's chunks (about 3,000 entries for 200 MB), never the file.
//
// Resuming a cut download. Both ways of bringing a large file write "<target>.crvdl" strictly from
// its start: the whole gzip's decoded bytes in order, or the chunks in the index's order. A
// download cut by a kill, a power loss, a cancel or a lost connection therefore leaves the new
// file's first bytes, and that leftover is the third source: with the index fetched, the leftover
// is read from its start and compared, chunk by chunk in the index's order, with the chunks'
// lengths and digests. The longest run that matches is kept in place, the file is cut right after
// it (bytes past it, a torn last chunk, whatever a power loss left, go), those bytes go into the
// whole file's digest as they are checked, and the remaining chunks are appended as usual: from
// the old version when it has them, from the store otherwise. No second temporary file and no
// room beyond the file's own are needed. A leftover that does not match even its first chunk is
// of no use: the attempt starts the file afresh from the old version, or fails (and the caller
// fetches the whole gzip) when there is none. The kept bytes count as copied from the folder: they
// did not travel in this session.
#pragma once
#include <cstdint>
#include <string>

#include "net/https_connection.h"
#include "net/url.h"
#include "pipeline/file_fetch.h"
#include "records/manifest.h"
#include "records/status_board.h"

struct PatchSources {
  std::u16string sameDigest;  // an installed file listed with the entry's digest; empty: none
  std::u16string oldVersion;  // the file at the entry's own path; empty: none
  bool leftover = false;      // "<target>.crvdl" exists, left by a cut download
};

// What brought the installed file: received from the server (the index and the chunks' gzips),
// and copied from the local sources.
struct PatchResult {
  uint64_t fetchedBytes = 0;
  uint64_t copiedBytes = 0;
  // The attempt failed because a transfer was cut (no whole answer from the server): what it wrote
  // stays in "<target>.crvdl" and another attempt resumes from it.
  bool cut = false;
  // A cut attempt that still added chunks to what it resumed from.
  bool advanced = false;
};

// storePath is the store's folder below baseUrl ("store/"), entry one whose digest is a digest
// text. The bytes received count in the board's bytesDone as they arrive and stay counted when the
// file is installed (*result then says how many); they are taken back when the attempt fails or
// is stopped. Returns kOutcomeDone when the file is installed, kOutcomeFailed with *reason set when
// this way cannot install it (the target untouched; the caller fetches the whole gzip, or tries
// this way again when result->cut says the transfer was cut), kOutcomeStopped when the board's
// cancel request stopped it. The temporary file is deleted when the attempt fails, unless it was
// stopped or cut: then it stays, holding the new file's first bytes, for the next attempt or the
// next session to resume from.
int32_t PatchFile(HttpsConnection& connection, const ParsedUrl& baseUrl, const std::string& storePath,
                  const ManifestEntry& entry, const PatchSources& sources, StatusBoard* board, FetchScratch& scratch,
                  PatchResult* result, std::u16string* reason);
