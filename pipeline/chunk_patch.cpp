#include "pipeline/chunk_patch.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pipeline/chunk_index.h"
#include "pipeline/chunk_store.h"
#include "pipeline/chunker.h"
#include "pipeline/messages.h"
#include "platform/files.h"
#include "support/format.h"
#include "support/log.h"
#include "support/outcome.h"
#include "support/text.h"

namespace {

// The block read at a time when the old version is cut or a file is copied whole.
constexpr size_t kReadBlockBytes = 262144;

// Where a chunk the index names lies in the old version.
struct LocalChunk {
  uint64_t offset = 0;
  uint32_t length = 0;
};
// Keyed by views of the index's own digest texts, which outlive the map.
using LocalChunks = std::unordered_map<std::string_view, LocalChunk>;

// One attempt: what every step reads, and the bytes it has counted on the board.
struct Patch {
  HttpsConnection& connection;
  const ParsedUrl& baseUrl;
  const std::string& storePath;
  const ManifestEntry& entry;
  StatusBoard* board;
  FetchScratch& scratch;
  std::u16string* reason;
  uint64_t counted = 0;  // received by this attempt, counted in the board's bytesDone
  bool cut = false;      // a transfer ended without a whole answer

  bool Cancelled() const { return board && CancelRequested(*board); }
  int32_t Fail(std::u16string why) {
    *reason = std::move(why);
    return kOutcomeFailed;
  }
};

// The temporary file being written, and what has gone into it.
struct Output {
  platform::OutputFile file;
  uint64_t written = 0;
  PatchResult* result = nullptr;
};

// One request's body: counted on the board as it arrives, cut past maxBytes, and kept as it comes.
struct Receiving {
  explicit Receiving(Patch& owner) : patch(owner) {}
  Patch& patch;
  uint64_t maxBytes = 0;
  std::string* text = nullptr;
  uint64_t received = 0;
  bool cutLong = false;
};

bool ReceivingSink(void* context, const char* data, size_t length) {
  Receiving* in = static_cast<Receiving*>(context);
  Patch& patch = in->patch;
  if (patch.Cancelled()) return false;
  in->received += length;
  patch.counted += length;
  if (patch.board) AddBytesDone(*patch.board, (int64_t)length);
  if (in->received > in->maxBytes) {
    in->cutLong = true;
    return false;
  }
  in->text->append(data, length);
  return true;
}

std::u16string AnswerText(int status, const std::string& transportError) {
  return status < 0 ? Utf8ToWide(transportError) : ServerAnsweredText(status);
}

// The longest index a file of this size can have: every chunk as short as any parameters allow.
uint64_t MaxIndexBytes(uint64_t fileSize) {
  uint64_t chunks = fileSize / kChunkSizeFloor + 1;
  if (chunks > kMaxIndexChunks) return kMaxChunkIndexBytes;
  return kChunkIndexHeaderBytes + chunks * kChunkIndexEntryBytes + kChunkIndexTrailerBytes;
}

// Reads exactly length bytes, or fewer at the end of the file.
bool ReadFully(platform::InputFile& file, char* buffer, size_t length, size_t* got) {
  *got = 0;
  while (*got < length) {
    size_t part = 0;
    if (!file.Read(buffer + *got, length - *got, &part)) return false;
    if (part == 0) break;
    *got += part;
  }
  return true;
}

int32_t FetchIndex(Patch& patch, ChunkIndex* index) {
  std::string bytes;
  Receiving in(patch);
  in.maxBytes = MaxIndexBytes((uint64_t)patch.entry.size);
  in.text = &bytes;
  std::string transportError;
  int status = patch.connection.Get(patch.baseUrl, patch.storePath + IndexObjectPath(patch.entry.sha256),
                                    ReceivingSink, &in, &transportError);
  if (patch.Cancelled()) return kOutcomeStopped;
  patch.cut = status == kOutcomeNoAnswer;
  if (!in.cutLong && status != 200) return patch.Fail(FormatText(kPatchNoIndex, AnswerText(status, transportError)));
  // An index of another file's size could only build another file.
  if (in.cutLong || !ParseChunkIndex(bytes, index) || index->fileSize != (uint64_t)patch.entry.size) {
    return patch.Fail(std::u16string(kPatchIndexDamaged));
  }
  return kOutcomeDone;
}

// Cuts the old version as the index's file was cut and keeps where each chunk the index names
// lies; the old version's other chunks take no room.
int32_t MapOldVersion(Patch& patch, const std::u16string& path, const ChunkIndex& index, LocalChunks* found) {
  std::unordered_set<std::string_view> wanted;
  for (const ChunkRef& ref : index.chunks) wanted.insert(ref.sha256);
  platform::InputFile file;
  if (!file.Open(path)) return patch.Fail(FormatText(kPatchSourceUnreadable, path));
  ChunkHasher hasher(index.params);
  std::vector<unsigned char> block(kReadBlockBytes);
  std::vector<ChunkRef> cut;
  uint64_t offset = 0;
  auto keep = [&] {
    for (const ChunkRef& ref : cut) {
      auto name = wanted.find(ref.sha256);
      if (name != wanted.end()) found->try_emplace(*name, LocalChunk{offset, ref.length});
      offset += ref.length;
    }
    cut.clear();
  };
  for (;;) {
    if (patch.Cancelled()) return kOutcomeStopped;
    size_t got = 0;
    if (!file.Read(block.data(), block.size(), &got)) return patch.Fail(FormatText(kPatchSourceUnreadable, path));
    if (got == 0) break;
    hasher.Feed(block.data(), got, &cut);
    keep();
  }
  hasher.Finish(&cut);
  keep();
  return kOutcomeDone;
}

// One chunk from the store into *bytes, checked against its length and digest.
int32_t FetchChunk(Patch& patch, const ChunkRef& ref, std::string* bytes) {
  // A chunk is bounded by the signed index, so its body is received whole and inflated at once.
  std::string& body = patch.scratch.body;
  body.clear();
  Receiving in(patch);
  in.maxBytes = MaxBodyBytes(ref.length);
  in.text = &body;
  std::string transportError;
  int status =
      patch.connection.Get(patch.baseUrl, patch.storePath + ChunkObjectPath(ref.sha256), ReceivingSink, &in, &transportError);
  if (patch.Cancelled()) return kOutcomeStopped;
  std::u16string name = Utf8ToWide(ref.sha256);
  if (status != 200 && !in.cutLong) {
    patch.cut = status == kOutcomeNoAnswer;
    return patch.Fail(FormatText(kPatchChunkMissing, name, AnswerText(status, transportError)));
  }
  // A body cut for its length holds what came before the cut: judged by what that decodes to.
  bytes->resize(ref.length);
  WholeGzipResult decoded = patch.scratch.inflater.Inflate(body.data(), body.size(), bytes->data(), bytes->size());
  Sha256& hash = patch.scratch.partHash;
  hash.Restart();
  hash.Update(bytes->data(), decoded.produced);
  if (!decoded.ended || decoded.produced != ref.length || hash.FinishHex() != ref.sha256) {
    return patch.Fail(FormatText(kPatchChunkDamaged, name));
  }
  return kOutcomeDone;
}

// Every chunk of the index from the first one on, in order: from the old version when it has it,
// from the store otherwise.
int32_t WriteChunks(Patch& patch, const ChunkIndex& index, size_t first, const std::u16string& oldPath,
                    const LocalChunks& found, Output& out) {
  platform::InputFile source;
  if (!found.empty() && !source.Open(oldPath)) return patch.Fail(FormatText(kPatchSourceUnreadable, oldPath));
  Sha256& hash = patch.scratch.partHash;
  std::string chunk;
  for (size_t at = first; at < index.chunks.size(); ++at) {
    const ChunkRef& ref = index.chunks[at];
    if (patch.Cancelled()) return kOutcomeStopped;
    chunk.clear();
    auto local = found.find(ref.sha256);
    if (local != found.end()) {
      // Read and hashed again: the old version may have changed since it was cut.
      chunk.resize(ref.length);
      size_t got = 0;
      if (!source.Seek(local->second.offset) || !ReadFully(source, chunk.data(), chunk.size(), &got)) {
        return patch.Fail(FormatText(kPatchSourceUnreadable, oldPath));
      }
      hash.Restart();
      hash.Update(chunk.data(), got);
      if (got != ref.length || hash.FinishHex() != ref.sha256) return patch.Fail(FormatText(kPatchSourceChanged, oldPath));
      out.result->copiedBytes += got;
    } else {
      int32_t fetched = FetchChunk(patch, ref, &chunk);
      if (fetched != kOutcomeDone) return fetched;
    }
    if (!out.file.Write(chunk.data(), chunk.size())) return patch.Fail(std::u16string(kDiskWriteFailed));
    patch.scratch.hash.Update(chunk.data(), chunk.size());
    out.written += chunk.size();
  }
  return kOutcomeDone;
}

// How many of the index's chunks the leftover of a cut download holds, whole and right, from its
// start, and their bytes (*bytes). Each goes into the whole file's digest as it is checked, so the
// kept bytes are read once. A leftover that cannot be read counts as holding none.
size_t CheckLeftover(Patch& patch, const std::u16string& path, const ChunkIndex& index, uint64_t* bytes) {
  *bytes = 0;
  platform::InputFile file;
  if (!file.Open(path)) return 0;
  Sha256& hash = patch.scratch.partHash;
  std::string chunk;
  size_t count = 0;
  for (const ChunkRef& ref : index.chunks) {
    if (patch.Cancelled()) break;
    chunk.resize(ref.length);
    size_t got = 0;
    if (!ReadFully(file, chunk.data(), chunk.size(), &got) || got != ref.length) break;
    hash.Restart();
    hash.Update(chunk.data(), got);
    if (hash.FinishHex() != ref.sha256) break;
    patch.scratch.hash.Update(chunk.data(), got);
    *bytes += got;
    ++count;
  }
  return count;
}

// A file with the listed digest, copied whole; what it turns out to hold is checked afterwards.
int32_t CopyWhole(Patch& patch, const std::u16string& sourcePath, Output& out) {
  platform::InputFile source;
  if (!source.Open(sourcePath)) return patch.Fail(FormatText(kPatchSourceUnreadable, sourcePath));
  std::vector<unsigned char> block(kReadBlockBytes);
  for (;;) {
    if (patch.Cancelled()) return kOutcomeStopped;
    size_t got = 0;
    if (!source.Read(block.data(), block.size(), &got)) return patch.Fail(FormatText(kPatchSourceUnreadable, sourcePath));
    if (got == 0) break;
    out.written += got;
    if (out.written > (uint64_t)patch.entry.size) return patch.Fail(FormatText(kPatchSourceChanged, sourcePath));
    if (!out.file.Write(block.data(), got)) return patch.Fail(std::u16string(kDiskWriteFailed));
    patch.scratch.hash.Update(block.data(), got);
    out.result->copiedBytes += got;
  }
  return kOutcomeDone;
}

}  // namespace

int32_t PatchFile(HttpsConnection& connection, const ParsedUrl& baseUrl, const std::string& storePath,
                  const ManifestEntry& entry, const PatchSources& sources, StatusBoard* board, FetchScratch& scratch,
                  PatchResult* result, std::u16string* reason) {
  Patch patch{connection, baseUrl, storePath, entry, board, scratch, reason, 0};
  *result = PatchResult();
  // What was counted on the board goes back whenever the file is not installed this way: the
  // whole gzip that follows counts its own bytes.
  auto endWith = [&](int32_t outcome) {
    if (outcome != kOutcomeDone && board) AddBytesDone(*board, -(int64_t)patch.counted);
    if (outcome == kOutcomeDone) result->fetchedBytes = patch.counted;
    return outcome;
  };

  ChunkIndex index;
  LocalChunks found;
  bool copyWhole = !sources.sameDigest.empty();
  if (!copyWhole) {
    int32_t step = FetchIndex(patch, &index);
    if (step == kOutcomeDone && !sources.oldVersion.empty()) step = MapOldVersion(patch, sources.oldVersion, index, &found);
    if (step != kOutcomeDone) {
      result->cut = patch.cut;
      return endWith(step);
    }
  }

  Output out;
  out.result = result;
  std::u16string temporaryPath;
  scratch.hash.Restart();
  size_t firstChunk = 0;
  if (!copyWhole && sources.leftover) {
    temporaryPath = entry.localPath;
    temporaryPath += kDownloadSuffix;
    uint64_t kept = 0;
    firstChunk = CheckLeftover(patch, temporaryPath, index, &kept);
    // Stopped before anything was written: the leftover stays as it was.
    if (patch.Cancelled()) return endWith(kOutcomeStopped);
    // A read-only leftover is made writable, as a fresh download's would be.
    if (firstChunk > 0) platform::MakeAttributesNormal(temporaryPath);
    if (firstChunk > 0 && out.file.Resume(temporaryPath, kept)) {
      out.written = kept;
      result->copiedBytes = kept;
      LogLine(FormatText(kLogResumed, Utf8ToWide(entry.path), kept));
    } else {
      firstChunk = 0;
      scratch.hash.Restart();
      if (sources.oldVersion.empty()) return endWith(patch.Fail(FormatText(kPatchLeftoverUseless, temporaryPath)));
    }
  }
  if (!out.file.IsOpen() && !CreateDownloadFile(entry.localPath, &out.file, &temporaryPath, reason)) {
    return endWith(kOutcomeFailed);
  }
  const uint64_t startBytes = out.written;
  int32_t step = copyWhole ? CopyWhole(patch, sources.sameDigest, out)
                           : WriteChunks(patch, index, firstChunk, sources.oldVersion, found, out);
  // A file whose data could not be committed when it was closed is no better than a failed write.
  bool closed = out.file.Close();
  if (step == kOutcomeDone && !closed) step = patch.Fail(std::u16string(kDiskWriteFailed));
  if (step == kOutcomeDone && (out.written != (uint64_t)entry.size || scratch.hash.FinishHex() != entry.sha256)) {
    step = patch.Fail(std::u16string(kDownloadDamaged));
  }
  // What a stopped or cut attempt wrote is the new file's start, checked chunk by chunk: it stays
  // to be resumed. Anything else (a damaged result, a write that failed) leaves nothing to trust.
  bool keep = step != kOutcomeDone && closed && out.written > 0 && (step == kOutcomeStopped || patch.cut);
  if (step == kOutcomeDone) {
    step = InstallDownloadFile(temporaryPath, entry.localPath, reason);
  } else if (!keep) {
    platform::DeleteRegularFile(temporaryPath);
  }
  if (step != kOutcomeDone) {
    *result = PatchResult();
    result->cut = keep && step != kOutcomeStopped;
    result->advanced = result->cut && out.written > startBytes;
  }
  return endWith(step);
}
