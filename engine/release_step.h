// The release record, read first in every session: "release.json" names the manifest by size and
// SHA-256 and carries the launcher's update record, and "release.json.sig" signs its exact bytes
// (records/release_record.h, net/release_key.h).
//
// Without a key (a build without CORVANE_RELEASE_PUBLIC_KEY, and `corvane update` without
// --release-key) a server without a record gets the session it always got: the launcher's record
// from "launcher/legacy.json", then "manifest.json" taken as it comes. With a record, signed or
// not, the manifest is taken only when it is the one the record names, and the launcher only from
// the record's "launcher" member; "launcher/legacy.json" is then never read.
//
// With a key, the release must be signed by it: no record, no signature, a signature of other bytes
// or by another key fails the session before anything is deleted or installed, and so does a
// record whose version is below the highest release the folder has installed (a server replaying
// an old signed release, whose files had known faults).
//
// What a folder keeps in ".launcher" (support/work_folder.h):
//   manifest.json  the last manifest that matched a record. When the next record names the same size
//                  and SHA-256, and the kept file still hashes to it, the session reads it from
//                  disk and never asks the server for the manifest: the up-to-date session of a
//                  28,000-file release costs two small requests instead of megabytes.
//   release.json   the record of the highest release installed, written when a session ends up to
//                  date with a record at least as high. Its version is the floor a signed record
//                  may not go below. It is the folder's own memory: a folder brought up to date by
//                  an older launcher, or only without records, has no floor until its first session
//                  with one, and a key changed later keeps the floor (the kept record's signature is
//                  not asked for again).
#pragma once
#include <cstdint>
#include <string>

#include "net/https_connection.h"
#include "net/url.h"
#include "records/release_record.h"
#include "records/session_params.h"

struct ReleaseStep {
  bool found = false;  // the server has a record, readable and (with a key) signed by it
  ReleaseRecord record;
  std::string recordText;  // its exact bytes, as the signature covers them
};

// Reads the record (and, with a key, checks its signature and the rollback floor). kOutcomeDone to go
// on, with out->found saying whether there is a record; kOutcomeFailed after the session's failure
// was reported on the board (and its reason logged); kOutcomeStopped when the session was asked to
// stop.
int ReadReleaseStep(HttpsConnection& connection, const ParsedUrl& url, const UpdateSessionParams& params,
                    ReleaseStep* out);

// The launcher's own update, from the record's "launcher" member when there is a record, from
// "launcher/legacy.json" otherwise (pipeline/self_update.h). True when a new launcher was started.
bool UpdateLauncherForRelease(HttpsConnection& connection, const ParsedUrl& url, const UpdateSessionParams& params,
                              const ReleaseStep& release);

// The manifest's text: without a record, "manifest.json" as the server gives it; with one, the
// kept copy when it is the one the record names, otherwise the compressed manifest when the record
// names one (engine/manifest_fetch.h), otherwise (or when that fails) "manifest.json" accepted only
// when its size and SHA-256 are the record's; what came from the server is then kept. Outcomes as ReadReleaseStep's.
int ObtainManifestText(HttpsConnection& connection, const ParsedUrl& url, const UpdateSessionParams& params,
                       const ReleaseStep& release, std::string* text);

// After a session that ended up to date: keeps the record when it is at least as high as the kept
// one (or none is kept), so the kept one always names the highest release installed.
void KeepReleaseRecord(const std::u16string& installDir, const ReleaseStep& release);

// The version of the kept record; false when none is kept or it cannot be read.
bool KeptReleaseVersion(const std::u16string& installDir, int32_t* version);
