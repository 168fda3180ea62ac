// Reading back one published gzip file: decoded whole by the launcher's header rules, then the
// trailer checked, which the launcher never looks at.
#pragma once
#include <cstdint>
#include <string>

enum class GzipVerdict { Good, Missing, Unreadable, BadHeader, Corrupt, Truncated, BadTrailer };

struct GzipContents {
  GzipVerdict verdict = GzipVerdict::Good;
  uint64_t csize = 0;  // bytes of the gzip file
  uint64_t size = 0;   // bytes it decodes to
  std::string sha256;  // of the decoded bytes; set when the deflate stream ended
  std::string detail;  // the system's reason for Unreadable
};

// What --check says of a gzip with this verdict: one of the texts of tools/publish/publish_messages.h
// for a gzip that is there but does not decode right; null for Good, Missing and Unreadable, which
// a check words with the file's name.
const char* GzipVerdictProblem(GzipVerdict verdict);

// Bytes after the trailer are ignored, as the launcher ignores them.
void ReadGzipFile(const std::u16string& path, GzipContents* out);
