#include "engine/release_step.h"

#include "engine/manifest_fetch.h"
#include "engine/messages.h"
#include "pipeline/file_fetch.h"
#include "pipeline/self_update.h"
#include "pipeline/sha256.h"
#include "platform/files.h"
#include "support/document_cap.h"
#include "support/format.h"
#include "support/log.h"
#include "support/outcome.h"
#include "support/read_small_file.h"
#include "support/replace_file.h"
#include "support/text.h"
#include "support/work_folder.h"

namespace {

// A document fetched into memory up to its cap; a closing window does not wait for it.
struct CappedFetch {
  std::string body;
  StatusBoard* board = nullptr;
  size_t cap = kMaxDocumentBytes;
};

bool CappedSink(void* context, const char* data, size_t length) {
  auto* fetch = static_cast<CappedFetch*>(context);
  if (CancelRequested(*fetch->board)) return false;
  if (length > fetch->cap || fetch->body.size() > fetch->cap - length) return false;
  return AppendWithinDocumentCap(&fetch->body, data, length);
}

// What one GET of a small document came to.
enum class Fetched { Body, Missing, Stopped, TooLarge, Failed };

// The document at path, into fetch->body. Failed has been reported as a failed manifest fetch
// (the transport's words or the server's status); the others are the caller's to judge.
Fetched FetchDocument(HttpsConnection& connection, const ParsedUrl& url, const char* path, CappedFetch* fetch) {
  std::string error;
  int status = connection.Get(url, path, CappedSink, fetch, &error);
  if (status == kOutcomeStopped) return CancelRequested(*fetch->board) ? Fetched::Stopped : Fetched::TooLarge;
  if (status == 404) return Fetched::Missing;
  if (status == 200) return Fetched::Body;
  ReportError(*fetch->board,
              FormatText(kErrorManifestFetch, status < 0 ? Utf8ToWide(error) : ServerAnsweredText(status)));
  return Fetched::Failed;
}

int Refuse(StatusBoard& board, std::u16string_view reason, std::u16string_view message) {
  LogLine(reason);
  ReportError(board, message);
  return kOutcomeFailed;
}

// True when the kept manifest is the one the record names; *text then holds it. *stale says
// whether a kept copy was there but is another (or damaged).
bool ReadKeptManifest(const std::u16string& installDir, const ReleaseRecord& record, std::string* text, bool* stale) {
  std::u16string path = WorkFilePath(installDir, kKeptManifestName);
  platform::PathInfo info;
  *stale = false;
  if (!platform::GetPathInfo(path, &info) || info.isDirectory) return false;
  *stale = true;
  // The size rules out another release without reading anything.
  if (info.size != (uint64_t)record.manifestSize) return false;
  std::string error;
  if (ReadSmallFile(path, text, &error) != 1 || text->size() != info.size) return false;
  // A copy the disk damaged, or someone edited, is noticed here and fetched again.
  if (Sha256Hex(*text) != record.manifestSha256) return false;
  *stale = false;
  return true;
}

}  // namespace

bool KeptReleaseVersion(const std::u16string& installDir, int32_t* version) {
  std::u16string path = WorkFilePath(installDir, kKeptReleaseName);
  platform::PathInfo info;
  if (!platform::GetPathInfo(path, &info) || info.isDirectory || info.size > kMaxReleaseRecordBytes) return false;
  std::string text, error;
  ReleaseRecord kept;
  if (ReadSmallFile(path, &text, &error) != 1 || !ParseReleaseRecord(text, &kept)) return false;
  *version = kept.version;
  return true;
}

int ReadReleaseStep(HttpsConnection& connection, const ParsedUrl& url, const UpdateSessionParams& params,
                    ReleaseStep* out) {
  StatusBoard& board = *params.board;
  const ReleaseKey& key = params.releaseKey;
  CappedFetch record;
  record.board = &board;
  record.cap = kMaxReleaseRecordBytes;
  switch (FetchDocument(connection, url, kReleaseRecordPath, &record)) {
    case Fetched::Body:
      break;
    case Fetched::Missing:
      if (key.present) return Refuse(board, kLogRefusedNoRecord, kErrorReleaseNotSigned);
      LogLine(kLogNoReleaseRecord);
      return kOutcomeDone;
    case Fetched::Stopped:
      return kOutcomeStopped;
    case Fetched::TooLarge:
      return Refuse(board, kLogRefusedRecordDamaged, kErrorReleaseDamaged);
    case Fetched::Failed:
      return kOutcomeFailed;
  }

  // Without a key nobody could tell a signature from noise, so none is asked for.
  if (key.present) {
    CappedFetch signature;
    signature.board = &board;
    signature.cap = kMaxReleaseSignatureBytes;
    switch (FetchDocument(connection, url, kReleaseSignaturePath, &signature)) {
      case Fetched::Body:
        break;
      case Fetched::Missing:
        return Refuse(board, kLogRefusedNoSignature, kErrorReleaseNotSigned);
      case Fetched::Stopped:
        return kOutcomeStopped;
      case Fetched::TooLarge:  // no signature of this curve is that long
        return Refuse(board, kLogRefusedBadSignature, kErrorReleaseNotSigned);
      case Fetched::Failed:
        return kOutcomeFailed;
    }
    if (!VerifyReleaseSignature(key, record.body, signature.body)) {
      return Refuse(board, kLogRefusedBadSignature, kErrorReleaseNotSigned);
    }
    LogLine(kLogReleaseSigned);
  }

  ReleaseRecord parsed;
  if (!ParseReleaseRecord(record.body, &parsed)) return Refuse(board, kLogRefusedRecordDamaged, kErrorReleaseDamaged);
  LogLine(FormatText(kLogReleaseRecord, parsed.version, parsed.manifestSize));
  // Only a signed record can be held to the floor: without a key, anyone who can answer for the
  // server can write any version anyway.
  int32_t floor = 0;
  if (key.present && KeptReleaseVersion(params.installDir, &floor) && parsed.version < floor) {
    ReportError(board, FormatText(kErrorReleaseRollback, parsed.version, floor));
    return kOutcomeFailed;
  }
  out->found = true;
  out->record = std::move(parsed);
  out->recordText = std::move(record.body);
  return kOutcomeDone;
}

bool UpdateLauncherForRelease(HttpsConnection& connection, const ParsedUrl& url, const UpdateSessionParams& params,
                              const ReleaseStep& release) {
  if (!release.found) return CheckSelfUpdate(connection, url, params);
  // The record speaks for the whole release: a record without a launcher announces none, whatever
  // an older "launcher/legacy.json" beside it says.
  return release.record.hasLauncher && UpdateLauncherFrom(release.record.launcher, connection, url, params);
}

int ObtainManifestText(HttpsConnection& connection, const ParsedUrl& url, const UpdateSessionParams& params,
                       const ReleaseStep& release, std::string* text) {
  StatusBoard& board = *params.board;
  if (release.found) {
    bool stale = false;
    if (ReadKeptManifest(params.installDir, release.record, text, &stale)) {
      LogLine(kLogManifestKept);
      return kOutcomeDone;
    }
    if (stale) LogLine(kLogKeptManifestStale);
    if (release.record.manifestGzipSize > 0) {
      int fetched = FetchCompressedManifest(connection, url, release.record, board, text);
      if (fetched == kOutcomeStopped) return kOutcomeStopped;
      if (fetched == kOutcomeDone) {
        ReplaceFileWhole(WorkFilePath(params.installDir, kKeptManifestName), *text);
        return kOutcomeDone;
      }
    }
  }
  CappedFetch manifest;
  manifest.board = &board;
  switch (FetchDocument(connection, url, "manifest.json", &manifest)) {
    case Fetched::Body:
      break;
    case Fetched::Missing:
      ReportError(board, FormatText(kErrorManifestFetch, ServerAnsweredText(404)));
      return kOutcomeFailed;
    case Fetched::Stopped:
      return kOutcomeStopped;
    case Fetched::TooLarge:
      // Said aloud rather than left in Connecting.
      ReportError(board, FormatText(kErrorManifestFetch, kManifestTooLarge));
      return kOutcomeFailed;
    case Fetched::Failed:
      return kOutcomeFailed;
  }
  // The text grew by doubling; its spare room would sit beside the whole tree while it is built.
  manifest.body.shrink_to_fit();
  if (release.found) {
    LogLine(kLogManifestFromServer);
    std::string digest = Sha256Hex(manifest.body);
    if (manifest.body.size() != (uint64_t)release.record.manifestSize || digest != release.record.manifestSha256) {
      LogLine(FormatText(kLogRefusedManifest, manifest.body.size(), digest, release.record.manifestSize,
                         release.record.manifestSha256));
      ReportError(board, kErrorManifestDamaged);
      return kOutcomeFailed;
    }
    // Kept before it is parsed: it is the release's own, whatever the parse makes of it.
    ReplaceFileWhole(WorkFilePath(params.installDir, kKeptManifestName), manifest.body);
  }
  *text = std::move(manifest.body);
  return kOutcomeDone;
}

void KeepReleaseRecord(const std::u16string& installDir, const ReleaseStep& release) {
  if (!release.found) return;
  int32_t kept = 0;
  if (KeptReleaseVersion(installDir, &kept) && kept > release.record.version) return;
  // The usual start finds the same record kept: nothing to write.
  std::string keptText, error;
  std::u16string path = WorkFilePath(installDir, kKeptReleaseName);
  if (ReadSmallFile(path, &keptText, &error) == 1 && keptText == release.recordText) return;
  ReplaceFileWhole(path, release.recordText);
}
