// What --check asks of the chunk store (tools/publish/store_publish.h) for the release in a
// published folder: every file of the manifest at or above kStoreFileThreshold has an index that
// reads and describes a file of its size, the release's list in the store names that index (or
// --prune would take it), and every chunk an index names is there and decodes to the bytes its
// name is the digest of, with the length the index gives.
#pragma once
#include <string>

#include "tools/publish/release_check.h"

// Adds what it finds to report->problems, under the manifest path of the file concerned (the first
// such file, for a chunk several share) or under the store object itself. A folder without a
// readable manifest is left to the manifest's own check. The folder is never changed.
void CheckStore(const std::u16string& folder, int jobs, const ProgressCallback& progress, CheckReport* report);
