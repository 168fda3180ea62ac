#include "engine/verification.h"

#include "engine/messages.h"
#include "pipeline/file_hash.h"
#include "platform/files.h"
#include "support/paths.h"
#include "support/text.h"

namespace {

// The status line is set once per this many entries (and for every hashed file), not per entry.
constexpr size_t kStatusEvery = 64;

bool IsCorrect(const ManifestEntry& entry, VerificationCache& cache, StatusBoard& board, HashScratch& scratch) {
  uint64_t size = 0;
  uint64_t writeTime = 0;
  if (!GetFileSizeAndTime(entry.localPath, &size, &writeTime)) return false;
  if (size != (uint64_t)entry.size) return false;
  auto found = cache.find(entry.path);
  if (found != cache.end() && found->second.size == size && found->second.writeTime == writeTime &&
      found->second.sha256 == entry.sha256) {
    return true;
  }
  SetStatus(board, std::u16string(kStatusCheckingFile) + Utf8ToWide(entry.path));
  std::string digest;
  if (!HashFileSha256(entry.localPath, &digest, &board.cancelRequested, scratch) || digest != entry.sha256) return false;
  cache.insert_or_assign(entry.path, CacheRecord{size, writeTime, std::move(digest)});
  return true;
}

}  // namespace

void DeleteObsoleteFiles(const JsonValue& root, const std::set<std::string>& listedPaths,
                         const std::u16string& installFolder, VerificationCache& cache, StatusBoard& board) {
  const JsonValue* obsolete = root.FindMember("delete");
  if (!obsolete || obsolete->kind != JsonKind::Array) return;
  std::u16string localPath;
  for (const JsonValue& element : obsolete->elements) {
    if (element.kind != JsonKind::String) continue;
    const std::string& path = element.text;
    if (listedPaths.count(path)) continue;
    if (!ManifestPathToLocal(installFolder, path, &localPath)) continue;
    platform::PathInfo info;
    if (!platform::GetPathInfo(localPath, &info)) continue;
    if (!info.isDirectory) {
      platform::ClearReadOnly(localPath);
      if (platform::DeleteRegularFile(localPath)) board.filesDeleted.fetch_add(1);
    }
    cache.erase(path);
  }
}

VerificationResult VerifyInstallation(const std::vector<ManifestEntry>& entries, VerificationCache& cache,
                                      StatusBoard& board) {
  SetPhase(board, UpdatePhase::Verifying);
  board.filesTotal.exchange((int32_t)entries.size());
  board.filesDone.exchange(0);
  VerificationResult result;
  HashScratch scratch;  // one read buffer for the whole pass
  for (size_t i = 0; i < entries.size(); ++i) {
    if (CancelRequested(board)) {
      result.cancelled = true;
      break;
    }
    if (i % kStatusEvery == 0) SetStatus(board, kStatusCheckingFiles);
    const ManifestEntry& entry = entries[i];
    if (!IsCorrect(entry, cache, board, scratch)) {
      cache.erase(entry.path);
      result.toDownload.push_back(entry);
      result.sizeSum += (uint64_t)entry.size;
      result.csizeSum += (uint64_t)entry.csize;
    }
    board.filesDone.fetch_add(1);
  }
  return result;
}
