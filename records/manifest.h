// The server's "manifest.json" as the session works with it: the accepted file entries and the
// set of their paths.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/json.h"

struct ManifestEntry {
  std::string path;  // as the manifest gives it; the entry's key everywhere
  std::string sha256;
  int64_t size = 0;
  int64_t csize = 0;
  std::u16string localPath;
};

struct Manifest {
  int32_t version = 0;
  std::vector<ManifestEntry> entries;
  std::set<std::string> listedPaths;  // so that a listed file is never deleted
};

// True unless the document is damaged: not an object, or without "files".
bool IsUsableManifestRoot(const JsonValue& root);

// The manifest's version cut to 32 bits, as it is logged, shown and saved.
int32_t ManifestVersion(const JsonValue& root);

// Never fails: an element whose path cannot be installed (ManifestPathToLocal) is dropped with a
// log line, one without a 64-character "sha256" silently; a later element for a path already
// listed is dropped with a log line. The elements of root's
// "files" array are emptied on the way; the rest of root (its "delete" list) is left as it was.
void BuildManifest(JsonValue& root, const std::u16string& installFolder, Manifest* out);
