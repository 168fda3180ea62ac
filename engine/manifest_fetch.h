// The manifest fetched compressed. A record whose manifest member has "gzip"
// (records/release_record.h) says the server also offers the manifest as kManifestGzipPath; the
// session asks for that file first and decodes it while it arrives, into memory, never past the
// decoded size the record names. What it decodes to must be the manifest the record names, size and
// SHA-256: the gzip is only a cheaper way to carry the same bytes, so a missing or damaged one (or
// one that decodes to anything else) costs one request and a log line, and the session fetches
// "manifest.json" as it would have without it.
#pragma once
#include <string>

#include "net/https_connection.h"
#include "net/url.h"
#include "records/release_record.h"
#include "records/status_board.h"

// For a record with record.manifestGzipSize above 0. kOutcomeDone with *text holding the record's
// manifest; kOutcomeStopped when the session was asked to stop; kOutcomeFailed, with the reason
// logged and nothing reported on the board, when "manifest.json" should be fetched instead.
int FetchCompressedManifest(HttpsConnection& connection, const ParsedUrl& url, const ReleaseRecord& record,
                            StatusBoard& board, std::string* text);
