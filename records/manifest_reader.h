// The manifest read straight from its text into the record, element by element, without the
// document's tree. A release of 28,000 files is a text of some 4 MB, whose tree of 140,000 values
// would take four times as much again; read this way, the entries are all that grows with the
// release. The verdict, the record and the elements left out are those of ParseManifestDocument
// and BuildManifest (records/manifest.h) on every text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "records/manifest.h"

// False when the text is not a manifest: not one JSON document (with the reader's caps,
// support/json.h), not an object, or without "files"; out and dropped are then left empty. The
// first "files", "version" and "delete" members count, wherever they stand. dropped, when given,
// receives every element of "files" left out, in order, so that entries plus dropped is the
// number of elements; nothing is logged here, for the text is judged only once it is read whole:
// the caller logs them with LogDroppedEntries.
// localPaths: LocalPaths::Checked leaves every entry's localPath empty (records/manifest.h).
bool ReadManifest(std::string_view text, const std::u16string& installFolder, Manifest* out,
                  std::vector<DroppedEntry>* dropped = nullptr, LocalPaths localPaths = LocalPaths::Kept);
