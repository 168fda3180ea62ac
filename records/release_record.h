// "release.json", the small record a release is known by, and "release.json.sig", the detached
// signature of its exact bytes (net/release_key.h). The record names the manifest by size and
// SHA-256 and carries the launcher's update record, so that one signature covers everything a
// session installs or runs. Unknown members are ignored, so later releases can add to it; a
// "format" other than kReleaseRecordFormat is a record this launcher cannot read.
//
//   {"format":1,"version":42,
//    "manifest":{"sha256":"<64 hex digits>","size":4194304,"gzip":1529856},
//    "launcher":{"version":3,"sha256":"<64 hex digits>","size":1504256,"file":"corvane-launcher.exe"},
//    "store":{"format":1,"path":"store/"}}
//
// "gzip", when present, says the server also offers the manifest compressed, as
// kManifestGzipPath, and how many bytes that file has. A manifest of a large release is megabytes
// of repetitive text that every changed release makes each player fetch again; compressed it is
// about a third of that (the digests are what does not compress). The size and digest above are still those of the decoded manifest, so the
// file is judged by what it decodes to and "manifest.json" stays the release's manifest for every
// launcher: one that does not know the member, or finds the file missing or damaged, fetches
// "manifest.json" as before. A "gzip" that is not a number above 0 is ignored the same way.
//
// "store", when present, names the release's chunk store (pipeline/chunk_store.h): its layout's
// format number and its folder relative to the update address, "/"-separated and ending in "/".
// A launcher that does not know the format, or a record without the member, fetches whole files;
// a member that is not an object with a number and a folder a launcher could ask for is ignored
// the same way, since the release is complete without the store.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/json.h"

inline constexpr char kReleaseRecordPath[] = "release.json";
inline constexpr char kReleaseSignaturePath[] = "release.json.sig";
// The manifest compressed (gzip of its exact bytes), beside "manifest.json".
inline constexpr char kManifestGzipPath[] = "manifest.json.gz";
inline constexpr int64_t kReleaseRecordFormat = 1;
// Far above what a record holds (well under 1 KB), far below what could hurt.
inline constexpr size_t kMaxReleaseRecordBytes = 65536;
// A DER ECDSA signature on P-256 takes at most 72 bytes.
inline constexpr size_t kMaxReleaseSignatureBytes = 256;

// The launcher's update record, as "launcher/legacy.json" holds it and as release.json's
// "launcher" member repeats it.
struct LauncherRecord {
  int64_t version = 0;
  std::string sha256;
  int64_t size = 0;
  std::string file;  // below "launcher/" on the server, without ".gz"
};

// The "store" member.
struct StoreRecord {
  int64_t format = 0;
  std::string path;  // e.g. "store/"
};

struct ReleaseRecord {
  int32_t version = 0;  // cut to 32 bits as the manifest's version is
  std::string manifestSha256;
  int64_t manifestSize = 0;
  int64_t manifestGzipSize = 0;  // bytes of kManifestGzipPath; 0 when the record names none
  bool hasLauncher = false;
  LauncherRecord launcher;
  bool hasStore = false;
  StoreRecord store;
};

// The members of a launcher record; missing or mistyped ones stay empty or 0.
void ReadLauncherRecord(const JsonValue& object, LauncherRecord* out);

// True for a store folder as the record may name it: relative, "/"-separated segments a manifest
// path could hold (support/paths.h), and a closing "/".
bool IsStoreFolderPath(std::string_view path);

// True when the record names a file that could be installed: a 64-digit digest, a size above 0
// and a name.
bool IsCompleteLauncherRecord(const LauncherRecord& record);

// False when the text is not a record this launcher can use: not JSON, not an object, another
// format, a manifest without a 64-digit lowercase digest or a size above 0. A manifest "gzip" that
// is not a number above 0 is read as none. A "launcher" member that is not an object is ignored,
// and so is a "store" member that is not an object with a "format" above 0 and a "path" that
// IsStoreFolderPath takes.
bool ParseReleaseRecord(std::string_view text, ReleaseRecord* out);
