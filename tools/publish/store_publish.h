// The chunk store as the publisher writes it (its layout: pipeline/chunk_store.h). Every file of
// at least kStoreFileThreshold bytes is cut (pipeline/chunker.h, kStoreChunkerParams) and the
// store gets what it lacks of it: each chunk not there yet, gzip-compressed, and the file's index.
// What is there is never rewritten, since a name in the store never changes meaning; an index that
// does not read is the one exception, replaced by a good one. Each file goes in through a
// temporary and a rename, like every published file, and the whole store before manifest.json
// and the release record, so that nothing a release names is missing when players see it.
//
// Unchanged files cost little: a file whose index is already in the store (the name is the file's
// digest, so the same bytes as in an earlier release) and whose chunks are all there is not even
// read again. An index whose chunks are partly gone has its file cut again with the index's own
// parameters, which gives the same chunks, to put the missing ones back.
//
// Each release leaves its list of indexed files in the store (tools/publish/store_release_list.h),
// which --prune reads (tools/publish/store_prune.h) and --check compares (store_check.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/manifest.h"
#include "pipeline/chunk_store.h"
#include "records/release_record.h"
#include "tools/publish/game_scan.h"
#include "tools/publish/parallel_jobs.h"


// The record's "store" member for this publisher's store; the release record's writer appends it
// as ,"store": + this text (records/release_record.h).
StoreRecord PublishedStoreRecord();
std::string StoreRecordToJson(const StoreRecord& record);

// Where a store object ("/"-separated, below the store: ChunkObjectPath, IndexObjectPath,
// StoreReleaseListPath) lives below a published folder; empty for a path no manifest path rule
// allows.
std::u16string StoreLocalPath(const std::u16string& outFolder, const std::string& objectPath);
// The store's own folder below a published folder.
std::u16string StoreFolderPath(const std::u16string& outFolder);
// The same object as the messages name it, from the published folder.
std::string StoreLabel(const std::string& objectPath);

struct StoreReport {
  size_t filesCut = 0;       // files read and cut, with at least one chunk or their index new
  size_t filesReused = 0;    // files whose index and chunks were all there
  size_t chunksWritten = 0;
  uint64_t chunkBytesWritten = 0;  // gzip bytes of the chunks written
};

// Puts the store's part of a release in place: files and entries are the release's files and
// their manifest entries, in the same order (each entry's digest and size are those the file had
// when it was packed; a file whose bytes differ when it is cut fails the release). Ends with
// "releases/<version>.txt". False with the reasons in *failures; when stopRequested says true the
// work is given up with no reason added. progress sees the files at or above the threshold.
bool PublishStore(const std::u16string& outFolder, const std::vector<GameFile>& files,
                  const std::vector<ManifestEntry>& entries, int64_t version, int jobs, bool (*stopRequested)(),
                  const std::function<void(const JobProgress&)>& progress, StoreReport* report,
                  std::vector<std::string>* failures);
