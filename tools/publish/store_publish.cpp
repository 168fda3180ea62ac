/*
 * Puts the large files of a release into a store of chunks named by their digest: a file is cut,
 * the chunks the store lacks are written gzipped, and an index naming its chunks in order follows.
 * PublishStore picks the files, runs StoreOne on several threads and writes the release's list
 * last, once every file succeeded. StoreOne leaves a file alone when its index and chunks are
 * there already; otherwise it goes through CutFile, EndChunk and WriteChunk. Each thread has its
 * own StoreScratch and each file its own StoreResult, while ChunkClaims is shared under a lock.
 */
#include "tools/publish/store_publish.h"

#include <map>
#include <mutex>
#include <set>

#include "pipeline/chunk_index.h"
#include "pipeline/chunk_store.h"
#include "pipeline/chunker.h"
#include "pipeline/gzip_whole.h"
#include "pipeline/sha256.h"
#include "platform/files.h"
#include "support/text.h"
#include "support/format.h"
#include "support/paths.h"
#include "support/read_small_file.h"
#include "tools/publish/atomic_write.h"
#include "tools/publish/json_writer.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/store_release_list.h"
#include "tools/publish/system_error.h"

namespace {

// Only the size of one read: a chunk may span several blocks, since scratch.chunk carries over
// from one to the next.
constexpr size_t kReadBlock = 256 * 1024;

// One file of the release that goes into the store.
struct StoreFile {
  std::string path;
  std::u16string localPath;
  std::string sha256;
  uint64_t size = 0;
};

// The chunks some thread has set out to write, so that a chunk two files share is written once
// and never by two threads into the same temporary.
class ChunkClaims {
 public:
  bool Claim(const std::string& digest) {
    std::lock_guard<std::mutex> hold(lock_);
    // insert reports true only for the first caller with a digest. A claim is never given back, so
    // a chunk is tried once in a publish.
    return claimed_.insert(digest).second;
  }

 private:
  std::mutex lock_;
  std::set<std::string> claimed_;
};

// What one thread keeps from one file to the next.
struct StoreScratch {
  std::vector<unsigned char> block;
  std::string chunk;
  std::string gzipped;
  WholeGzipCompressor gzip;  // a chunk is whole in memory: compressed at once
  Sha256 fileHash;
  Sha256 chunkHash;
};

// Written by the one thread that handles the file and read after all jobs are done. An empty error
// does not prove success, since a stopped file has none either.
struct StoreResult {
  bool cut = false;
  size_t chunksWritten = 0;
  uint64_t chunkBytesWritten = 0;
  std::string error;
};

// The index already in the store for a file, when it reads and describes a file of that size.
bool ReadStoredIndex(const std::u16string& path, uint64_t size, ChunkIndex* index) {
  std::string bytes;
  std::string error;
  // A missing, damaged or wrongly sized index all count as no index; StoreOne then cuts the file
  // afresh and writes a new one.
  return ReadSmallFile(path, &bytes, &error) == 1 && ParseChunkIndex(bytes, index) && index->fileSize == size;
}

// Looks only for the chunk files' presence; their content is not read here.
bool AllChunksStored(const std::u16string& outFolder, const ChunkIndex& index) {
  for (const ChunkRef& chunk : index.chunks) {
    if (!platform::PathExists(StoreLocalPath(outFolder, ChunkObjectPath(chunk.sha256)))) return false;
  }
  return true;
}

bool WriteChunk(const std::u16string& outFolder, const std::string& digest, StoreScratch& scratch,
                StoreResult* result) {
  std::string objectPath = ChunkObjectPath(digest);
  // The buffer still holds the previous chunk's output.
  scratch.gzipped.clear();
  if (!scratch.gzip.Compress(scratch.chunk.data(), scratch.chunk.size(), &scratch.gzipped)) {
    result->error = FormatText(publish_text::kCannotWriteNoReason, StoreLabel(objectPath));
    return false;
  }
  if (!WriteFileAtomically(StoreLocalPath(outFolder, objectPath), scratch.gzipped, StoreLabel(objectPath),
                           &result->error)) {
    return false;
  }
  ++result->chunksWritten;
  // Counts the gzipped bytes, not the chunk's own length.
  result->chunkBytesWritten += scratch.gzipped.size();
  return true;
}

// The chunk in scratch.chunk has ended: it joins the index, and the store when it lacks it.
bool EndChunk(const std::u16string& outFolder, StoreScratch& scratch, ChunkClaims& claims,
              std::vector<ChunkRef>* chunks, StoreResult* result) {
  scratch.chunkHash.Restart();
  scratch.chunkHash.Update(scratch.chunk.data(), scratch.chunk.size());
  // The chunk joins the index whether or not it must be written: the index needs every piece of
  // the file in order, repeats included.
  ChunkRef& chunk = chunks->emplace_back();
  chunk.sha256 = scratch.chunkHash.FinishHex();
  chunk.length = (uint32_t)scratch.chunk.size();
  bool stored = platform::PathExists(StoreLocalPath(outFolder, ChunkObjectPath(chunk.sha256)));
  // The order matters: a chunk already stored is not claimed, and one that another thread claimed
  // is passed over without waiting. If that thread's write fails, the error is in its own file's
  // result, and PublishStore then writes no release list.
  if (!stored && claims.Claim(chunk.sha256) && !WriteChunk(outFolder, chunk.sha256, scratch, result)) return false;
  scratch.chunk.clear();
  return true;
}

// Reads the file once, cutting it with params and hashing it whole; the chunks the store lacks go
// in as they end. False with result->error set, or with nothing set when stopped.
bool CutFile(const std::u16string& outFolder, const StoreFile& file, const ChunkerParams& params,
             StoreScratch& scratch, ChunkClaims& claims, bool (*stopRequested)(), std::vector<ChunkRef>* chunks,
             StoreResult* result) {
  platform::InputFile input;
  if (!input.Open(file.localPath)) {
    result->error = SystemFailure(publish_text::kCannotRead, file.path);
    return false;
  }
  // A new chunker for each file, so that no state from the previous one can move the cuts.
  Chunker chunker(params);
  scratch.block.resize(kReadBlock);
  // A file that failed or was stopped midway can leave part of a chunk and a half-fed hash in the
  // scratch.
  scratch.chunk.clear();
  scratch.fileHash.Restart();
  uint64_t size = 0;
  for (;;) {
    size_t got = 0;
    if (!input.Read(scratch.block.data(), scratch.block.size(), &got)) {
      result->error = SystemFailure(publish_text::kCannotRead, file.path);
      return false;
    }
    // A successful read of zero bytes is the end of the file.
    if (got == 0) break;
    if (stopRequested && stopRequested()) return false;
    size += got;
    scratch.fileHash.Update(scratch.block.data(), got);
    const unsigned char* at = scratch.block.data();
    while (got > 0) {
      bool ended = false;
      // Scan takes bytes up to the end of the chunk, or all of them if it does not end here. If a
      // chunk ends after 100000 of 262144 bytes, EndChunk runs and the other 162144 go to the next
      // Scan; what has no end yet waits in scratch.chunk for the next block.
      size_t taken = chunker.Scan(at, got, &ended);
      scratch.chunk.append(reinterpret_cast<const char*>(at), taken);
      if (ended && !EndChunk(outFolder, scratch, claims, chunks, result)) return false;
      at += taken;
      got -= taken;
    }
  }
  // The last chunk is ended by the file, not by the chunker. When the file stops exactly on a cut,
  // scratch.chunk is empty and no empty chunk is added.
  if (!scratch.chunk.empty() && !EndChunk(outFolder, scratch, claims, chunks, result)) return false;
  // The index is named by the digest the manifest lists: the bytes cut must be those.
  if (size != file.size || scratch.fileHash.FinishHex() != file.sha256) {
    result->error = FormatText(publish_text::kStoreFileChanged, file.path);
    return false;
  }
  return true;
}

void StoreOne(const std::u16string& outFolder, const StoreFile& file, StoreScratch& scratch, ChunkClaims& claims,
              bool (*stopRequested)(), StoreResult* result) {
  std::string indexPath = IndexObjectPath(file.sha256);
  std::u16string indexLocal = StoreLocalPath(outFolder, indexPath);
  ChunkIndex stored;
  bool haveIndex = ReadStoredIndex(indexLocal, file.size, &stored);
  if (haveIndex && AllChunksStored(outFolder, stored)) return;
  result->cut = true;
  ChunkIndex index;
  // An index that only lacks chunks is repaired with its own parameters, so that the same cuts
  // come out and the chunks it already names are the ones restored.
  index.params = haveIndex ? stored.params : kStoreChunkerParams;
  index.fileSize = file.size;
  if (!CutFile(outFolder, file, index.params, scratch, claims, stopRequested, &index.chunks, result)) return;
  // The stored index is already right, so only its missing chunks had to be written.
  if (haveIndex && ChunkIndexToBytes(index) == ChunkIndexToBytes(stored)) return;
  // The result is not tested here: a failure sets result->error, which PublishStore collects.
  WriteFileAtomically(indexLocal, ChunkIndexToBytes(index), StoreLabel(indexPath), &result->error);
}

}  // namespace

StoreRecord PublishedStoreRecord() { return {kChunkStoreFormat, kChunkStorePath}; }

std::string StoreRecordToJson(const StoreRecord& record) {
  std::string out = "{\"format\":" + std::to_string(record.format) + ",\"path\":";
  AppendJsonString(&out, record.path);
  out.push_back('}');
  return out;
}

std::u16string StoreLocalPath(const std::u16string& outFolder, const std::string& objectPath) {
  std::u16string local;
  // An empty path comes back for an empty objectPath or one that ManifestPathToLocal refuses.
  if (objectPath.empty() || !ManifestPathToLocal(outFolder, kChunkStorePath + objectPath, &local)) return std::u16string();
  return local;
}

std::u16string StoreFolderPath(const std::u16string& outFolder) {
  std::string folder = kChunkStorePath;
  folder.pop_back();  // without its closing "/"
  return outFolder + u"\\" + Utf8ToWide(folder);
}

std::string StoreLabel(const std::string& objectPath) { return kChunkStorePath + objectPath; }

bool PublishStore(const std::u16string& outFolder, const std::vector<GameFile>& files,
                  const std::vector<ManifestEntry>& entries, int64_t version, int jobs, bool (*stopRequested)(),
                  const std::function<void(const JobProgress&)>& progress, StoreReport* report,
                  std::vector<std::string>* failures) {
  // A file listed twice under other paths has one index: it is cut once.
  std::map<std::string, StoreFile> byDigest;
  // The two vectors run in parallel: entries[i] must describe files[i], since the digest comes
  // from one and the path to read from the other.
  for (size_t i = 0; i < files.size() && i < entries.size(); ++i) {
    if ((uint64_t)entries[i].size < kStoreFileThreshold) continue;
    byDigest.emplace(entries[i].sha256,
                     StoreFile{entries[i].path, files[i].localPath, entries[i].sha256, (uint64_t)entries[i].size});
  }
  std::vector<const StoreFile*> work;
  JobProgress counters;
  for (const auto& [digest, file] : byDigest) {
    // The pointers stay valid because byDigest is not changed after this loop.
    work.push_back(&file);
    counters.bytesTotal += file.size;
  }
  counters.filesTotal = work.size();
  int threads = UsefulJobCount(jobs);
  // One scratch for each worker number RunJobs hands out, and at least one even if the thread
  // count is below 1.
  std::vector<StoreScratch> scratches(threads < 1 ? 1 : (size_t)threads);
  std::vector<StoreResult> results(work.size());
  ChunkClaims claims;
  bool allRan = RunJobs(
      work.size(), threads,
      [&](size_t i, size_t worker) {
        if (stopRequested && stopRequested()) return;
        StoreOne(outFolder, *work[i], scratches[worker], claims, stopRequested, &results[i]);
        counters.bytesDone += work[i]->size;
        ++counters.filesDone;
      },
      [&] {
        if (progress) progress(counters);
      });
  if (!allRan) {
    failures->push_back(publish_text::kThreadStartFailed);
    return false;
  }
  // Must come before the results are judged: a file that was stopped or never begun has no error,
  // and the list would then name files without an index.
  if (stopRequested && stopRequested()) return false;
  for (const StoreResult& result : results) {
    if (!result.error.empty()) failures->push_back(result.error);
    // A file whose cutting failed still counts as cut.
    ++(result.cut ? report->filesCut : report->filesReused);
    report->chunksWritten += result.chunksWritten;
    report->chunkBytesWritten += result.chunkBytesWritten;
  }
  // Tests the whole vector, so an entry the caller had already put there holds back the list too.
  if (!failures->empty()) return false;

  std::vector<std::string> digests;
  // The map gives the digests sorted and without repeats, whatever the order of the files.
  for (const auto& [digest, file] : byDigest) digests.push_back(digest);
  std::string listPath = StoreReleaseListPath(version);
  std::string error;
  if (!WriteFileAtomically(StoreLocalPath(outFolder, listPath), StoreReleaseListText(digests), StoreLabel(listPath),
                           &error)) {
    failures->push_back(error);
    return false;
  }
  return true;
}
