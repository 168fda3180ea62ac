// The server's "manifest.json" as one record: the file entries a release lists and the paths it
// retires. The launcher reads it with BuildManifest; the publisher writes it from the same record
// and reads its previous release back with the same reader, so the two never disagree on what an
// entry is.
#pragma once
#include <cstddef>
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
  // The installation folder followed by the path's segments. Made by the reader, whose check of
  // the path is this very conversion; the download workers and the verification pass use it for
  // every file, so it is made once.
  std::u16string localPath;
};

struct Manifest {
  int32_t version = 0;
  std::vector<ManifestEntry> entries;
  std::set<std::string> listedPaths;  // so that a listed file is never deleted
  std::vector<std::string> deleted;   // the "delete" list's texts, in its order
};

// Why an element of "files" was left out.
enum class ManifestDrop {
  NoPath,        // "path" missing or not a text (or the element is not an object)
  UnusablePath,  // a path ManifestPathToLocal refuses
  BadDigest,     // "sha256" is not 64 characters long
  Duplicate,     // a path an earlier element already listed
};

// An element the reader left out. keptBefore is how many entries were accepted before it, so
// that a caller can tell where it stood among them.
struct DroppedEntry {
  std::string path;
  ManifestDrop why = ManifestDrop::NoPath;
  size_t keptBefore = 0;
};

// True unless the document is damaged: not an object, or without "files".
bool IsUsableManifestRoot(const JsonValue& root);

// ParseDocument, then IsUsableManifestRoot: false when the text is not a manifest at all.
bool ParseManifestDocument(const std::string& text, JsonValue* root);

// The manifest's version cut to 32 bits, as it is logged, shown and saved.
int32_t ManifestVersion(const JsonValue& root);

// Never fails: an element whose path cannot be installed (ManifestPathToLocal) is dropped with a
// log line, one without a 64-character "sha256" silently; a later element for a path already
// listed is dropped with a log line. The text elements of "delete" go to out->deleted; others are
// ignored. The tree's "files" and "delete" elements are emptied on the way, so the caller can
// release the rest at once. dropped, when given, receives every element left out, in order.
void BuildManifest(JsonValue& root, const std::u16string& installFolder, Manifest* out,
                   std::vector<DroppedEntry>* dropped = nullptr);
