// "release.json", the small record a release is known by, and "release.json.sig", the detached
// signature of its exact bytes (net/release_key.h). The record names the manifest by size and
// SHA-256 and carries the launcher's update record, so that one signature covers everything a
// session installs or runs. Unknown members are ignored, so later releases can add to it; a
// "format" other than kReleaseRecordFormat is a record this launcher cannot read.
//
//   {"format":1,"version":42,
//    "manifest":{"sha256":"<64 hex digits>","size":4194304},
//    "launcher":{"version":3,"sha256":"<64 hex digits>","size":1504256,"file":"corvane-launcher.exe"}}
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/json.h"

inline constexpr char kReleaseRecordPath[] = "release.json";
inline constexpr char kReleaseSignaturePath[] = "release.json.sig";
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

struct ReleaseRecord {
  int32_t version = 0;  // cut to 32 bits as the manifest's version is
  std::string manifestSha256;
  int64_t manifestSize = 0;
  bool hasLauncher = false;
  LauncherRecord launcher;
};

// The members of a launcher record; missing or mistyped ones stay empty or 0.
void ReadLauncherRecord(const JsonValue& object, LauncherRecord* out);

// True when the record names a file that could be installed: a 64-digit digest, a size above 0
// and a name.
bool IsCompleteLauncherRecord(const LauncherRecord& record);

// False when the text is not a record this launcher can use: not JSON, not an object, another
// format, a manifest without a 64-digit lowercase digest or a size above 0. A "launcher" member
// that is not an object is ignored.
bool ParseReleaseRecord(std::string_view text, ReleaseRecord* out);
