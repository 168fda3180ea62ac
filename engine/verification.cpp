#include "engine/verification.h"

#include "engine/messages.h"
#include "pipeline/file_hash.h"
#include "platform/files.h"
#include "platform/folder_lookup.h"
#include "support/format.h"
#include "support/paths.h"
#include "support/run_catching.h"
#include "support/text.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace {

// The status line is set once per this many entries (and for every hashed file), not per entry.
constexpr size_t kStatusEvery = 64;
// Threads that hash at once. A release verified without its cache is bound by hashing, and every
// core hashes; more than this gains nothing on the disks of the machines the launcher runs on.
constexpr unsigned kMaxHashThreads = 4;

enum class Outcome : unsigned char { Unjudged, Correct, Hashed, Wrong };
// What a look at an entry's file found: its size and write time are then in the pass's lists.
enum class Look : unsigned char { Pending, Found, Missing };

// One verification pass shared by its threads. Each thread claims the next entry in manifest
// order and looks its file up (size and write time) outside the lock: that system call is most of
// what an up-to-date folder costs, and the threads make theirs side by side. Whatever needs no
// reading (the size, the cache) is decided under the lock, entry after entry in manifest order,
// by whichever thread finds the next entry looked at, so the status line changes in exactly the
// order a single thread would give; the hashing runs outside the lock, two files at a time on each
// thread. The cache is only read here: the calling thread applies every change after the others
// have ended.
struct SharedPass {
  SharedPass(const std::vector<ManifestEntry>& e, const std::u16string& f, const VerificationCache& c, StatusBoard& b)
      : entries(e), installFolder(f), cache(c), board(b), outcomes(e.size(), Outcome::Unjudged),
        looks(e.size(), Look::Pending), sizes(e.size(), 0), writeTimes(e.size(), 0), digests(e.size()) {}

  const std::vector<ManifestEntry>& entries;
  const std::u16string& installFolder;  // for entries whose local path the reader did not keep
  const VerificationCache& cache;
  StatusBoard& board;
  std::mutex lock;
  size_t nextLook = 0;   // the next entry whose file a thread looks up
  size_t nextJudge = 0;  // the next entry judged; those before it all are, or are being hashed
  bool cancelled = false;
  std::vector<Outcome> outcomes;
  std::vector<Look> looks;
  std::vector<uint64_t> sizes;         // as looked up
  std::vector<uint64_t> writeTimes;    // as looked up, which a hashed entry is recorded with
  std::vector<std::string> digests;    // of the entries hashed
};

// Under the pass's lock, once the entry's file was looked up: true when it must be hashed;
// otherwise its outcome is set.
bool NeedsHashing(SharedPass& pass, size_t i) {
  const ManifestEntry& entry = pass.entries[i];
  if (i % kStatusEvery == 0) SetStatus(pass.board, kStatusCheckingFiles);
  if (pass.looks[i] != Look::Found || pass.sizes[i] != (uint64_t)entry.size) {
    pass.outcomes[i] = Outcome::Wrong;
    return false;
  }
  auto found = pass.cache.find(entry.path);
  if (found != pass.cache.end() && found->second.size == pass.sizes[i] && found->second.writeTime == pass.writeTimes[i] &&
      found->second.sha256 == entry.sha256) {
    pass.outcomes[i] = Outcome::Correct;
    return false;
  }
  SetStatus(pass.board, FormatText(kStatusCheckingFile, entry.path));
  return true;
}

// Under the pass's lock: judges the entries looked up so far, in order, up to the first that must
// be hashed, whose index it returns (the caller hashes it); entries.size() when there was none.
size_t JudgeLookedUp(SharedPass& pass) {
  while (pass.nextJudge < pass.nextLook && pass.looks[pass.nextJudge] != Look::Pending) {
    size_t i = pass.nextJudge++;
    if (NeedsHashing(pass, i)) return i;
    pass.board.filesDone.fetch_add(1);
  }
  return pass.entries.size();
}

// The pass's entries as the files a thread hashes, two at a time (HashFilesInPairs): each claim
// judges what the threads have looked up, in order, and looks up the next file itself when nothing
// judged needs hashing.
class PassQueue final : public FileHashQueue {
 public:
  explicit PassQueue(SharedPass& pass) : pass_(pass) {}

  const std::u16string* Next(size_t* id, std::u16string* scratch) override {
    const size_t none = pass_.entries.size();
    std::unique_lock<std::mutex> held(pass_.lock);
    for (;;) {
      if (pass_.cancelled) return nullptr;
      if (CancelRequested(pass_.board)) {
        pass_.cancelled = true;
        return nullptr;
      }
      // Judging comes first: a thread that ends leaves no entry looked up and unjudged unless
      // another thread is still looking up an earlier one, and that thread judges it on its return.
      if (size_t i = JudgeLookedUp(pass_); i != none) {
        *id = i;
        return &EntryLocalPath(pass_.entries[i], pass_.installFolder, scratch);
      }
      if (pass_.nextLook == none) return nullptr;
      size_t i = pass_.nextLook++;
      held.unlock();
      uint64_t size = 0;
      uint64_t writeTime = 0;
      bool found =
          GetFileSizeAndTime(lookup_, EntryLocalPath(pass_.entries[i], pass_.installFolder, scratch), &size, &writeTime);
      held.lock();
      pass_.sizes[i] = size;
      pass_.writeTimes[i] = writeTime;
      pass_.looks[i] = found ? Look::Found : Look::Missing;
    }
  }

  void Done(size_t i, bool hashed, std::string digest) override {
    std::lock_guard<std::mutex> held(pass_.lock);
    if (hashed && digest == pass_.entries[i].sha256) {
      pass_.outcomes[i] = Outcome::Hashed;
      pass_.digests[i] = std::move(digest);
    } else {
      pass_.outcomes[i] = Outcome::Wrong;
    }
    pass_.board.filesDone.fetch_add(1);
  }

 private:
  SharedPass& pass_;
  platform::FolderLookup lookup_;  // the thread's own: the entries it takes are mostly in one folder
};

void JudgeEntries(SharedPass& pass) {
  HashPairScratch scratch;  // the read buffers and hashes of this thread, for the whole pass
  PassQueue queue(pass);
  HashFilesInPairs(queue, &pass.board.cancelRequested, scratch);
}

// One per core (the system may not know: then one), at most kMaxHashThreads, never more than entries.
unsigned HashThreadCount(size_t entryCount) {
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxHashThreads);
  return (unsigned)std::clamp<size_t>(entryCount, 1, threads);
}

}  // namespace

namespace {

// One retired path: the file deleted (read-only too) and counted, its cache record forgotten
// whenever something was there.
void DeleteRetired(const std::string& path, const std::u16string& installFolder, VerificationCache& cache,
                   StatusBoard& board) {
  std::u16string localPath;
  if (!ManifestPathToLocal(installFolder, path, &localPath)) return;
  platform::PathInfo info;
  if (!platform::GetPathInfo(localPath, &info)) return;
  if (!info.isDirectory) {
    platform::ClearReadOnly(localPath);
    if (platform::DeleteRegularFile(localPath)) board.filesDeleted.fetch_add(1);
  }
  cache.erase(path);
}

}  // namespace

void DeleteObsoleteFiles(const std::vector<std::string>& deleted, const std::set<std::string>& listedPaths,
                         const std::u16string& installFolder, VerificationCache& cache, StatusBoard& board,
                         const std::set<std::string>& keep) {
  for (const std::string& path : deleted) {
    if (listedPaths.count(path) || keep.count(path)) continue;
    DeleteRetired(path, installFolder, cache, board);
  }
}

std::set<std::string> RetiredCopySources(const std::vector<std::string>& deleted,
                                         const std::set<std::string>& listedPaths,
                                         const std::vector<ManifestEntry>& entries, const std::u16string& installFolder,
                                         const VerificationCache& cache) {
  // The digests the cache records for the retired paths first: usually a handful, so the scan of
  // every entry that follows looks each digest up in a small set.
  std::unordered_map<std::string_view, std::vector<const std::string*>> byDigest;
  for (const std::string& path : deleted) {
    if (listedPaths.count(path)) continue;
    auto record = cache.find(path);
    if (record != cache.end()) byDigest[record->second.sha256].push_back(&path);
  }
  std::set<std::string> sources;
  if (byDigest.empty()) return sources;
  std::u16string localPath;
  for (const ManifestEntry& entry : entries) {
    auto found = byDigest.find(entry.sha256);
    if (found == byDigest.end()) continue;
    for (const std::string* path : found->second) {
      platform::PathInfo info;
      if (ManifestPathToLocal(installFolder, *path, &localPath) && platform::GetPathInfo(localPath, &info) &&
          !info.isDirectory) {
        sources.insert(*path);
      }
    }
    byDigest.erase(found);
  }
  return sources;
}

void DeleteRetiredFiles(const std::set<std::string>& paths, const std::u16string& installFolder,
                        VerificationCache& cache, StatusBoard& board) {
  for (const std::string& path : paths) DeleteRetired(path, installFolder, cache, board);
}

VerificationResult VerifyInstallation(std::vector<ManifestEntry> entries, VerificationCache& cache,
                                      StatusBoard& board, const std::u16string& installFolder) {
  SetPhase(board, UpdatePhase::Verifying);
  board.filesTotal.exchange((int32_t)entries.size());
  board.filesDone.exchange(0);
  SharedPass pass(entries, installFolder, cache, board);

  // What each thread threw; rethrown here once all have ended, so it reaches the session's own
  // guard instead of ending the process on a helper thread.
  std::vector<std::exception_ptr> thrown(HashThreadCount(entries.size()));
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < thrown.size(); ++t) {
    try {
      helpers.emplace_back([&pass, &caught = thrown[t]] { caught = RunCatching([&pass] { JudgeEntries(pass); }); });
    } catch (...) {
      break;  // fewer threads hash; this one always does
    }
  }
  thrown[0] = RunCatching([&pass] { JudgeEntries(pass); });
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& caught : thrown) {
    if (caught) std::rethrow_exception(caught);
  }

  VerificationResult result;
  // A thread looks at the flag only before it takes an entry, and ends when none is left: a cancel
  // that came while the last files were being hashed is seen by no one but this check. Those
  // hashes were cut short and judged wrong, so the pass must not count as complete.
  result.cancelled = pass.cancelled || CancelRequested(board);
  // The entries to download are moved to the front of the list they came in, which then becomes
  // toDownload: a fresh install downloads every entry, and a second list of them all would
  // double what the release's entries take, for the whole download phase.
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    ManifestEntry& entry = entries[i];
    switch (pass.outcomes[i]) {
      case Outcome::Unjudged:
        continue;  // the pass was cancelled before this entry
      case Outcome::Correct:
        continue;
      case Outcome::Hashed:
        cache.insert_or_assign(entry.path, CacheRecord{(uint64_t)entry.size, pass.writeTimes[i], std::move(pass.digests[i])});
        ++result.hashed;
        continue;
      case Outcome::Wrong:
        cache.erase(entry.path);
        result.sizeSum += (uint64_t)entry.size;
        result.csizeSum += (uint64_t)entry.csize;
        if (kept != i) entries[kept] = std::move(entry);
        ++kept;
        continue;
    }
  }
  entries.erase(entries.begin() + (ptrdiff_t)kept, entries.end());
  result.toDownload = std::move(entries);
  return result;
}
