#include "engine/manifest_fetch.h"

#include <algorithm>

#include "engine/messages.h"
#include "pipeline/file_fetch.h"
#include "pipeline/gzip_decoder.h"
#include "pipeline/sha256.h"
#include "support/document_cap.h"
#include "support/format.h"
#include "support/log.h"
#include "support/outcome.h"
#include "support/text.h"

namespace {

struct Receiving {
  StatusBoard* board = nullptr;
  GzipDecoder decoder;
  DecodeOutput output;
  uint64_t maxBytes = 0;  // the record's size of the gzip: a longer body is not the one it names
  uint64_t received = 0;
  bool cutLong = false;
};

bool ReceivingSink(void* context, const char* data, size_t length) {
  auto* in = static_cast<Receiving*>(context);
  if (CancelRequested(*in->board)) return false;
  // Up to the record's size, so that a gzip followed by more bytes in one piece is still decoded.
  size_t take = (size_t)std::min<uint64_t>(length, in->maxBytes - in->received);
  in->received += take;
  bool more = take == 0 || in->decoder.Feed(data, take, &in->output);
  if (take < length) {
    in->cutLong = true;
    return false;
  }
  return more;
}

void AppendDecoded(void* context, const unsigned char* data, size_t length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), length);
}

int FallBack(std::u16string_view reason) {
  LogLine(FormatText(kLogManifestGzipFallback, reason));
  return kOutcomeFailed;
}

}  // namespace

int FetchCompressedManifest(HttpsConnection& connection, const ParsedUrl& url, const ReleaseRecord& record,
                            StatusBoard& board, std::string* text) {
  // "manifest.json" is held to the same cap, and says so on the board.
  if ((uint64_t)record.manifestSize > kMaxDocumentBytes) return FallBack(kManifestTooLarge);
  std::string decoded;
  // The exact size: the text then sits beside the tree it becomes without spare room.
  decoded.reserve((size_t)record.manifestSize);
  Sha256 hash;
  Receiving in;
  in.board = &board;
  in.maxBytes = (uint64_t)record.manifestGzipSize;
  in.output.hash = &hash;
  in.output.byteLimit = (uint64_t)record.manifestSize;
  in.output.blockTap = AppendDecoded;
  in.output.blockTapContext = &decoded;
  std::string error;
  int status = connection.Get(url, kManifestGzipPath, ReceivingSink, &in, &error);
  if (CancelRequested(board)) return kOutcomeStopped;
  // A body cut because its bytes were wrong or too many is judged by what it decoded to: bytes
  // past the end of the gzip data are never looked at.
  bool stoppedBySink = status == kOutcomeStopped && (in.decoder.failed() || in.cutLong);
  if (status != 200 && !stoppedBySink) return FallBack(status < 0 ? Utf8ToWide(error) : ServerAnsweredText(status));
  if (!in.decoder.ended()) {
    if (in.cutLong) return FallBack(FormatText(kManifestGzipTooLong, record.manifestGzipSize));
    return FallBack(kManifestGzipDamaged);
  }
  std::string digest = hash.FinishHex();
  if (in.output.bytesWritten != (uint64_t)record.manifestSize || digest != record.manifestSha256) {
    return FallBack(FormatText(kManifestGzipOther, in.output.bytesWritten, digest, record.manifestSize,
                               record.manifestSha256));
  }
  LogLine(FormatText(kLogManifestGzip, in.received));
  *text = std::move(decoded);
  return kOutcomeDone;
}
