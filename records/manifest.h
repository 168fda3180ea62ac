// The server's "manifest.json" as one record: the file entries a release lists and the paths it
// retires. The launcher reads it with ReadManifest (records/manifest_reader.h), straight from the
// text; the publisher writes it from the same record and reads its previous release back with the
// same reader, so the two never disagree on what an entry is. BuildManifest reads the same record
// from a document's whole tree: the plain form of the rules, which the tests and the fuzzer hold
// the text reader against.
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
  // the path is this very conversion, unless it was asked only to check (LocalPaths::Checked):
  // the session then makes it for one file at a time (EntryLocalPath), instead of holding
  // 28,000 of them through the whole download phase.
  std::u16string localPath;

  bool operator==(const ManifestEntry&) const = default;
};

struct Manifest {
  int32_t version = 0;
  std::vector<ManifestEntry> entries;
  std::set<std::string> listedPaths;  // so that a listed file is never deleted
  std::vector<std::string> deleted;   // the "delete" list's texts, in its order

  bool operator==(const Manifest&) const = default;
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

  bool operator==(const DroppedEntry&) const = default;
};

// Whether the reader keeps each entry's local path or only checks that the path has one.
enum class LocalPaths { Kept, Checked };

// The entry's local path: its own when the reader kept it, otherwise made into *scratch.
const std::u16string& EntryLocalPath(const ManifestEntry& entry, const std::u16string& installFolder,
                                     std::u16string* scratch);

// The rules every reader of the record applies, element by element.

// Judges one element of "files", given as its first "path" (hasPath: that member is a text),
// "sha256", "size" and "csize" members: added to out, or to dropped with why it is left out.
void AdmitManifestEntry(ManifestEntry&& entry, bool hasPath, const std::u16string& installFolder, Manifest* out,
                        std::vector<DroppedEntry>* dropped, LocalPaths localPaths = LocalPaths::Kept);

// The lines the launcher's log keeps for elements left out: an unusable path, a missing one and a
// repeated one are named; an element without a 64-character "sha256" is left out silently.
void LogDroppedEntries(const std::vector<DroppedEntry>& dropped);

// The value of "version" (null when missing) as the manifest's version: a number truncated toward
// zero like JsonValue::GetInteger, then cut to 32 bits, as it is logged, shown and saved.
int32_t ManifestVersionOf(const JsonValue* version);

// The manifest read through its tree.

// True unless the document is damaged: not an object, or without "files".
bool IsUsableManifestRoot(const JsonValue& root);

// ParseDocument, then IsUsableManifestRoot: false when the text is not a manifest at all.
bool ParseManifestDocument(const std::string& text, JsonValue* root);

// ManifestVersionOf the first "version" member.
int32_t ManifestVersion(const JsonValue& root);

// Never fails: an element whose path cannot be installed (ManifestPathToLocal) is dropped, as is
// one without a 64-character "sha256" and a later element for a path already listed; their lines
// go to the log (LogDroppedEntries). The text elements of "delete" go to out->deleted; others are
// ignored. The tree's "files" and "delete" elements are emptied on the way, so the caller can
// release the rest at once. dropped, when given, receives every element left out, in order.
void BuildManifest(JsonValue& root, const std::u16string& installFolder, Manifest* out,
                   std::vector<DroppedEntry>* dropped = nullptr);
