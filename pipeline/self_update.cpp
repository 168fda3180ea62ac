#include "pipeline/self_update.h"

#include "pipeline/file_fetch.h"
#include "pipeline/file_hash.h"
#include "pipeline/messages.h"
#include "pipeline/sha256.h"
#include "records/release_record.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/format.h"
#include "support/json.h"
#include "support/launcher_version.h"
#include "support/log.h"
#include "support/outcome.h"
#include "support/paths.h"

bool SwapExecutables(const std::u16string& launcherPath, FileMover move) {
  std::u16string newPath = launcherPath + kNewLauncherSuffix;
  std::u16string oldPath = launcherPath + kOldLauncherSuffix;
  // A read-only leftover could be neither deleted nor replaced.
  platform::MakeAttributesNormal(oldPath);
  platform::DeleteRegularFile(oldPath);
  if (move(launcherPath, oldPath) && move(newPath, launcherPath)) return true;
  // The running build goes back under its own name if it left it.
  if (!platform::PathExists(launcherPath)) move(oldPath, launcherPath);
  // The new build is only given up once a program answers to the launcher's name again; until
  // then it may be the one left to start, by the player or by hand.
  if (platform::PathExists(launcherPath)) platform::DeleteRegularFile(newPath);
  return false;
}

bool FetchLegacyLauncherRecord(HttpsConnection& connection, const ParsedUrl& url, LauncherRecord* record) {
  std::string body;
  std::string error;
  if (connection.Get(url, kLegacyLauncherRecordPath, DocumentBodySink, &body, &error) != 200) return false;
  JsonValue root;
  if (!ParseDocument(body.data(), body.size(), &root) || root.kind != JsonKind::Object) return false;
  ReadLauncherRecord(root, record);
  return true;
}

bool CheckSelfUpdate(HttpsConnection& connection, const ParsedUrl& url, const UpdateSessionParams& params) {
  if (!url.secure) return false;
  LauncherRecord record;
  return FetchLegacyLauncherRecord(connection, url, &record) && UpdateLauncherFrom(record, connection, url, params);
}

bool UpdateLauncherFrom(const LauncherRecord& record, HttpsConnection& connection, const ParsedUrl& url,
                        const UpdateSessionParams& params) {
  if (!url.secure) return false;
  if (record.version <= LauncherVersion || !IsCompleteLauncherRecord(record)) return false;
  std::string runningDigest;
  // The running file already is the published build, whatever number it was built with.
  if (HashFileSha256(params.launcherPath, &runningDigest, nullptr) && runningDigest == record.sha256) return false;

  LogLine(FormatText(kLogSelfUpdate, record.version));
  SetStatus(*params.board, kStatusUpdatingLauncher);
  SetPhase(*params.board, UpdatePhase::UpdatingLauncher);
  std::u16string error;
  std::string requestPath = "launcher/" + PercentEncodePath(record.file) + ".gz";
  // No board: the launcher's own download is neither shown in the progress nor cancellable.
  if (FetchFile(connection, url, requestPath, params.launcherPath + kNewLauncherSuffix, (uint64_t)record.size,
                record.sha256, nullptr, &error) != kOutcomeDone) {
    return false;
  }
  if (!SwapExecutables(params.launcherPath)) return false;
  std::u16string commandLine = u"\"" + params.launcherPath + u"\" " + kAfterUpdateSwitch;
  // When the start fails the new build stays in place for the next start of the launcher.
  return platform::StartProcess(params.launcherPath, commandLine, params.installDir);
}
