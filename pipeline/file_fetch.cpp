#include "pipeline/file_fetch.h"

#include <memory>

#include "pipeline/gzip_header.h"
#include "pipeline/messages.h"
#include "platform/files.h"
#include "support/format.h"
#include "support/outcome.h"
#include "support/paths.h"
#include "support/text.h"

// The longest body a gzip file of the expected size can take: DEFLATE's worst case (stored blocks,
// 5 bytes for every 65,535) with ample room, the longest header read, and room after the stream
// for the trailer, a second member or a few stray bytes. A longer body (a chunked one that never
// ends, endless bytes after the stream, empty blocks without end) is cut there rather than left
// to keep a worker forever.
uint64_t MaxBodyBytes(uint64_t expectedSize) {
  constexpr uint64_t kRoomAfterStream = 65536;
  if (expectedSize > UINT64_MAX / 2) return UINT64_MAX;
  return expectedSize + expectedSize / 2048 + kMaxGzipHeaderBytes + kRoomAfterStream;
}

namespace {

struct FetchContext {
  GzipDecoder& decoder;
  DecodeOutput output;
  std::string* body = nullptr;  // set: the body is kept whole for the inflater, not decoded

  StatusBoard* board = nullptr;
  uint64_t bytesReceived = 0;  // compressed bytes of this attempt
  uint64_t maxBytes = 0;       // MaxBodyBytes of the expected size
  bool cutLong = false;        // the sink stopped a body longer than maxBytes
};

bool FileBodySink(void* context, const char* data, size_t length) {
  FetchContext* fetch = static_cast<FetchContext*>(context);
  if (fetch->board && CancelRequested(*fetch->board)) return false;
  fetch->bytesReceived += length;
  if (fetch->board) AddBytesDone(*fetch->board, (int64_t)length);
  if (fetch->bytesReceived > fetch->maxBytes) {
    fetch->cutLong = true;
    return false;
  }
  if (fetch->body) {
    fetch->body->append(data, length);
    return true;
  }
  return fetch->decoder.Feed(data, length, &fetch->output);
}

// A small file's body, received whole, inflated at once into the decoder's idle output block,
// then counted, hashed and written as the streaming decoder's blocks are. True when its gzip data
// ended within the expected size.
bool InflateSmallFile(FetchScratch& scratch, FetchContext& fetch) {
  unsigned char* room = scratch.decoder.idleBlock();
  if (!room) return false;
  WholeGzipResult result =
      scratch.inflater.Inflate(scratch.body.data(), scratch.body.size(), room, (size_t)fetch.output.byteLimit);
  if (!result.ended) return false;
  DecodeOutput& out = fetch.output;
  out.bytesWritten = result.produced;
  out.hash->Update(room, result.produced);
  if (!out.file->Write(room, result.produced)) out.writeFailed = true;
  return true;
}

}  // namespace

std::u16string ServerAnsweredText(int32_t status) { return FormatText(kServerAnswered, status); }

bool CreateDownloadFile(const std::u16string& targetPath, platform::OutputFile* file, std::u16string* temporaryPath,
                        std::u16string* error) {
  *temporaryPath = targetPath;
  *temporaryPath += kDownloadSuffix;
  // Created new at first: nearly always the folder is there (made for an earlier file) and no
  // leftover is in the way, and a look before every file would cost each one a failing lookup or
  // two. Otherwise the folders are made, and a leftover of an interrupted run, read-only perhaps,
  // is emptied and reused.
  if (file->CreateNew(*temporaryPath)) return true;
  CreateParentDirectories(targetPath);
  platform::MakeAttributesNormal(*temporaryPath);
  if (file->Create(*temporaryPath)) return true;
  std::u16string systemError = LastSystemErrorText();
  *error = FormatText(kCannotCreate, *temporaryPath, systemError);
  return false;
}

int32_t InstallDownloadFile(const std::u16string& temporaryPath, const std::u16string& targetPath,
                            std::u16string* error) {
  // Read-only, hidden or system flags of an old file would stop the rename; cleared only then, as
  // a fresh install has no old file to look at.
  if (platform::MoveReplacing(temporaryPath, targetPath)) return kOutcomeDone;
  platform::MakeAttributesNormal(targetPath);
  if (platform::MoveReplacing(temporaryPath, targetPath)) return kOutcomeDone;
  std::u16string systemError = LastSystemErrorText();
  platform::DeleteRegularFile(temporaryPath);
  *error = FormatText(kCannotReplace, targetPath, systemError);
  return kOutcomeFailed;
}

int32_t FetchFile(HttpsConnection& connection, const ParsedUrl& baseUrl, const std::string& requestPath,
                  const std::u16string& targetPath, uint64_t expectedSize, const std::string& expectedSha256,
                  StatusBoard* board, std::u16string* error, FetchScratch* scratch, bool keepCut) {
  std::u16string temporaryPath;
  platform::OutputFile file;
  if (!CreateDownloadFile(targetPath, &file, &temporaryPath, error)) return kOutcomeFailed;

  std::unique_ptr<FetchScratch> ownScratch;
  if (!scratch) {
    ownScratch = std::make_unique<FetchScratch>();
    scratch = ownScratch.get();
  }
  // Every attempt starts from a clean decoder and hash, as if both were new.
  scratch->decoder.Reset();
  scratch->hash.Restart();
  Sha256& hash = scratch->hash;
  FetchContext fetch{scratch->decoder, {}};
  fetch.output.file = &file;
  fetch.output.hash = &hash;
  fetch.output.byteLimit = expectedSize;
  fetch.maxBytes = MaxBodyBytes(expectedSize);
  fetch.board = board;
  // Most files of a release are small: their bodies are inflated whole, a good deal faster, in
  // room the worker already has.
  bool whole = expectedSize <= kWholeFileBytes;
  if (whole) {
    scratch->body.clear();
    fetch.body = &scratch->body;
  }
  std::string transportError;
  int status = connection.Get(baseUrl, requestPath, FileBodySink, &fetch, &transportError);
  // A body cut after its gzip data ended is judged by what it decoded to, like a complete one.
  bool stoppedBySink = status == kOutcomeStopped && (fetch.decoder.failed() || fetch.cutLong);
  // The decoder holds up to a block of output until it is full; a transfer that stopped before
  // its stream ended writes it too, so a kept download holds all it decoded.
  if (!whole) fetch.decoder.Flush(&fetch.output);
  bool judgedByContent = status == 200 || stoppedBySink;
  bool ended = whole ? judgedByContent && InflateSmallFile(*scratch, fetch) : fetch.decoder.ended();
  std::string digest = hash.FinishHex();
  // A file whose data could not be committed when it was closed is no better than a failed write.
  if (!file.Close()) fetch.output.writeFailed = true;
  if (board) AddBytesDone(*board, -(int64_t)fetch.bytesReceived);

  // A cut transfer wrote only sound bytes, as far as they went; a resume checks them again.
  // An empty one is not worth keeping.
  bool cut = ((status == kOutcomeStopped && !stoppedBySink) || (!judgedByContent && status < 0)) &&
             fetch.output.bytesWritten > 0;
  if (status == kOutcomeStopped && !stoppedBySink) {
    if (!keepCut || !cut || fetch.output.writeFailed) platform::DeleteRegularFile(temporaryPath);
    return kOutcomeStopped;
  }
  std::u16string reason;
  if (!judgedByContent && status < 0) {
    reason = Utf8ToWide(transportError);
  } else if (!judgedByContent) {
    reason = ServerAnsweredText(status);
  } else if (fetch.output.writeFailed) {
    reason = std::u16string(kDiskWriteFailed);
  } else if (!ended || fetch.output.bytesWritten != expectedSize || digest != expectedSha256) {
    reason = std::u16string(kDownloadDamaged);
  }
  if (!reason.empty()) {
    if (!keepCut || !cut || fetch.output.writeFailed) platform::DeleteRegularFile(temporaryPath);
    *error = std::move(reason);
    return kOutcomeFailed;
  }

  return InstallDownloadFile(temporaryPath, targetPath, error);
}
