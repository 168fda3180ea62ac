// The downloads a session may leave cut in the folder: "<target>.crvdl" of a large file of a
// session with a chunk store, holding the new file's first bytes for the next session to resume
// from (pipeline/chunk_patch.h). Their manifest paths are listed in ".launcher\win7_partial.txt",
// one a line, written before the downloads start, so a session killed in the middle of one leaves
// the list beside it. The next session reads the list instead of walking the folder, which keeps
// an up-to-date start as cheap as it was: a leftover whose file is to be downloaded again and
// resumed stays; every other listed one (its file is up to date, left the manifest, is no longer
// a store file, or the session has no store) is deleted. A session that ends up to date has
// installed, by renaming it, every leftover it kept, and removes the list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "records/manifest.h"

// Reads the list and deletes the leftovers that this session will not resume. Returns the bytes
// the leftovers it resumes already hold on the disk, each counted up to its entry's size.
uint64_t SettleCutDownloads(const std::u16string& installDir, const std::vector<ManifestEntry>& toDownload,
                            bool sessionHasStore);

// Writes the list of toDownload's entries whose downloads may be left cut (none: the list is
// removed). Called before the first download starts.
void ListCutDownloads(const std::u16string& installDir, const std::vector<ManifestEntry>& toDownload,
                      bool sessionHasStore);

// Removes the list, once every file it may name is installed.
void ForgetCutDownloads(const std::u16string& installDir);
