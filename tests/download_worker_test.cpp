/*
 * Runs RunDownloadWorker against local test servers and checks what a batch leaves behind:
 * installed files, log lines, the status board and the verification cache. UseInstallation has to
 * come before Entry, which builds local paths from params_.installDir. Each test then fills a
 * DownloadBatch with pointers to its own entries and cache, and runs one worker on its own thread
 * or four in parallel. The workers share the batch, the cache and the board, and the checks start
 * only after all of them have returned.
 */
#include "pipeline/download_worker.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "helpers/served_files.h"
#include "helpers/temp_folder.h"
#include "helpers/test_servers.h"
#include "support/log.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/work_folder.h"

namespace {

constexpr char kSite[] = "worker";

// Counts a line only once its "\r\n" is there, so an unfinished last line is left out. Every line
// must carry the 13 characters of the time stamp, since they are cut off without a look at them.
std::vector<std::string> LogLines(const std::u16string& installFolder) {
  std::string text = ReadTestFile(WorkFilePath(installFolder, kLogFileName));
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    // Past the "hh:mm:ss.mmm " time stamp.
    lines.push_back(text.substr(start + 13, end - start - 13));
  }
  return lines;
}

// rfind with position 0 can match only at the start, so a lead found later in a line does not
// count.
size_t CountStartingWith(const std::vector<std::string>& lines, const std::string& lead) {
  size_t n = 0;
  for (const std::string& line : lines) n += line.rfind(lead, 0) == 0 ? 1 : 0;
  return n;
}

// FileName(7) gives "f7.bin". The served path, the manifest path and the cache key are all built
// from it and have to agree.
std::string FileName(int i) {
  std::string name = "f";
  name += std::to_string(i);
  name += ".bin";
  return name;
}

class DownloadWorkerThreadsSha256 : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A skip or fatal failure in the base set-up returns only from that function, so it has to be
    // asked for here before the servers are used.
    if (IsSkipped() || HasFatalFailure()) return;
    ResetBoard(board_);
    SetPhase(board_, UpdatePhase::Downloading);
    params_.board = &board_;
    params_.anchors = anchors_;
    // A name no earlier run against the same fault server used.
    unique_ = install_.Name();
    ASSERT_TRUE(fault_.Parse("http://127.0.0.1:" + std::to_string(servers_.scripted) + "/"));
    ASSERT_TRUE(site_.Parse(SiteUrlText(true, servers_.https, kSite)));
  }

  // Points the session at a fresh installation folder with its log.
  void UseInstallation(const std::u16string& folder) {
    params_.installDir = folder;
    // The log is a work file, so the work folder has to exist before LogOpen.
    platform::CreateFolder(WorkFolderPath(folder));
    LogOpen(folder);
  }

  // Size and digest come from the plain content, while csize is whatever the test picks, so that
  // progress counted from the list can be told from bytes received. The path check is an EXPECT
  // because an ASSERT cannot be used in a function that returns a value.
  ManifestEntry Entry(const std::string& path, const std::string& plain, int64_t csize) {
    ManifestEntry entry;
    entry.path = path;
    entry.sha256 = DigestOf(plain);
    entry.size = (int64_t)plain.size();
    entry.csize = csize;
    EXPECT_TRUE(ManifestPathToLocal(params_.installDir, path, &entry.localPath));
    return entry;
  }

  // The threads hold the batch by reference. Joining them all before returning keeps it alive long
  // enough and lets the caller read the results without a lock.
  static void RunWorkers(DownloadBatch& batch, int count) {
    std::vector<std::thread> workers;
    for (int i = 0; i < count; ++i) workers.emplace_back([&batch] { RunDownloadWorker(batch); });
    for (std::thread& worker : workers) worker.join();
  }

  StatusBoard board_;
  UpdateSessionParams params_;
  TempFolder install_;
  std::string unique_;
  ParsedUrl fault_;
  ParsedUrl site_;
};

TEST_F(DownloadWorkerThreadsSha256, FileThatFailsOnceIsRetriedAndInstalled) {
  UseInstallation(install_.path());
  std::string plain = FaultPlain();
  std::string path = "Data/flaky-" + unique_ + ".bin";
  std::vector<ManifestEntry> entries = {Entry(path, plain, 12345)};
  VerificationCache cache;
  DownloadBatch batch;
  batch.session = &params_;
  batch.baseUrl = fault_;
  batch.entries = &entries;
  batch.cache = &cache;
  RunDownloadWorker(batch);

  std::vector<std::string> lines = LogLines(install_.path());
  // One retry line in total and one with this path and reason: together they rule out a retry for
  // anything else.
  EXPECT_EQ(CountStartingWith(lines, "reintento "), 1u);
  EXPECT_EQ(CountStartingWith(lines, "reintento " + path + ": el servidor respondió 503"), 1u);
  EXPECT_EQ(CountStartingWith(lines, "ERROR: "), 0u);
  EXPECT_TRUE(ReadTestFile(entries[0].localPath) == plain);
  EXPECT_EQ(board_.filesDone.load(), 1);
  EXPECT_EQ(board_.filesUpdated.load(), 1);
  // The listed compressed size, whatever the server sent.
  EXPECT_EQ(board_.bytesDone.load(), 12345);
  EXPECT_EQ(GetPhase(board_), UpdatePhase::Downloading);
  EXPECT_EQ(WideToUtf8(GetStatus(board_)), "Descargando " + path);
  EXPECT_FALSE(batch.stopFlag.load());
  uint64_t size = 0, writeTime = 0;
  ASSERT_TRUE(GetFileSizeAndTime(entries[0].localPath, &size, &writeTime));
  ASSERT_EQ(cache.count(path), 1u);
  // The record holds the size and write time of the file as it now lies on disk, with the digest
  // from the manifest.
  EXPECT_EQ(cache[path], (CacheRecord{size, writeTime, entries[0].sha256}));
}

TEST_F(DownloadWorkerThreadsSha256, FileThatFailsThreeTimesStopsTheBatch) {
  UseInstallation(install_.path());
  std::string missing = "missing-" + unique_ + ".bin";
  std::vector<ManifestEntry> entries = {Entry(missing, "never served", 10),
                                        Entry("flaky-next-" + unique_ + ".bin", FaultPlain(), 10)};
  VerificationCache cache;
  DownloadBatch batch;
  batch.session = &params_;
  batch.baseUrl = fault_;
  batch.entries = &entries;
  batch.cache = &cache;
  RunDownloadWorker(batch);

  std::string message = "No se pudo bajar " + missing + ": el servidor respondió 404";
  std::vector<std::string> lines = LogLines(install_.path());
  // The third failure is logged as a retry line too, before the error that ends the batch.
  EXPECT_EQ(CountStartingWith(lines, "reintento " + missing + ": el servidor respondió 404"), 3u);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "ERROR: " + message);
  EXPECT_EQ(WideToUtf8(GetError(board_)), message);
  EXPECT_EQ(GetPhase(board_), UpdatePhase::Failed);
  EXPECT_TRUE(batch.stopFlag.load());
  EXPECT_EQ(batch.nextIndex.load(), 1);  // the next entry was never taken
  EXPECT_FALSE(platform::PathExists(entries[1].localPath));
  EXPECT_EQ(board_.filesDone.load(), 0);
  EXPECT_EQ(board_.bytesDone.load(), 0);
  EXPECT_TRUE(cache.empty());
}

// The workers' saves add to the journal of the session's whole save before the download phase;
// without one, the first is whole. What they saved reads back as they recorded it, and the cache
// file alone, all that an older launcher reads, holds only what the whole save wrote.
TEST_F(DownloadWorkerThreadsSha256, CacheFileIsSavedAtEvery300thInstall) {
  constexpr int kMost = 301;
  std::vector<std::string> plains;
  for (int i = 0; i < kMost; ++i) {
    plains.push_back("small file " + std::to_string(i) + "\n");
    ServeGzip(servers_.www, kSite, "files/" + FileName(i), plains.back());
  }
  const CacheRecord earlier = {7, 8, "earlier"};
  // With 301 files and an earlier whole save of one record, the 300th install adds 300 records to
  // the journal: 301 are read back, 1 from the cache file alone, and the last install stays
  // unsaved. With 299 files no save is reached.
  struct Case {
    int files;
    bool wholeSaveBefore;       // of one record, as the session saves before the download phase
    size_t recordsSaved;        // 0: no cache file yet
    size_t recordsInCacheFile;  // read without the journal
    bool entriesMoveToCache;    // as the session's batch does
  } cases[] = {{299, false, 0, 0, false},   {300, false, 300, 300, false}, {301, false, 300, 300, false},
               {301, true, 301, 1, false},  {300, false, 300, 300, true},  {301, true, 301, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + (c.entriesMoveToCache ? ", entries moved into the cache" : ""));
    TempFolder install;
    UseInstallation(install.path());
    ResetBoard(board_);
    std::vector<ManifestEntry> entries;
    int64_t csizeSum = 0;
    for (int i = 0; i < c.files; ++i) {
      // Each listed size differs, so a file skipped or counted twice shows in the sum: 300 files
      // give 300000 + 44850 = 344850.
      entries.push_back(Entry(FileName(i), plains[(size_t)i], 1000 + i));
      csizeSum += 1000 + i;
    }
    VerificationCache cache;
    DownloadBatch batch;
    batch.session = &params_;
    batch.baseUrl = site_;
    batch.entries = &entries;
    batch.entriesMoveToCache = c.entriesMoveToCache;
    batch.cache = &cache;
    if (c.wholeSaveBefore) {
      cache["earlier.bin"] = earlier;
      // Has to happen before the workers start: the batch carries the result, and their first save
      // then extends this one instead of writing a whole file.
      batch.savedCache = SaveCache(install.path(), cache, 0);
    }
    RunWorkers(batch, 4);

    EXPECT_EQ(board_.filesDone.load(), c.files);
    EXPECT_EQ(board_.filesUpdated.load(), c.files);
    EXPECT_EQ(board_.bytesDone.load(), csizeSum);
    EXPECT_EQ(batch.installsSinceSave, c.files % 300);
    EXPECT_EQ(batch.unsavedPaths.size(), (size_t)(c.files % 300));
    EXPECT_EQ(cache.size(), (size_t)c.files + (c.wholeSaveBefore ? 1 : 0));
    EXPECT_EQ(batch.installsRecorded, c.files);
    for (int i = 0; i < c.files; ++i) {
      auto found = cache.find(FileName(i));
      ASSERT_TRUE(found != cache.end()) << FileName(i);
      EXPECT_EQ(found->second.sha256, DigestOf(plains[(size_t)i]));
      EXPECT_LE(batch.earliestInstall, found->second.writeTime);
      // A moved entry keeps neither: the cache holds the one copy.
      EXPECT_EQ(entries[(size_t)i].path.empty(), c.entriesMoveToCache);
    }
    // The index comes from the entry's address because its path may have been moved into the
    // cache; localPath stays in place.
    for (const ManifestEntry& entry : entries) EXPECT_EQ(ReadTestFile(entry.localPath), plains[&entry - &entries[0]]);
    std::u16string cacheFile = CacheFilePath(install.path());
    EXPECT_EQ(platform::PathExists(cacheFile), c.recordsSaved != 0);
    if (c.recordsSaved != 0) {
      EXPECT_EQ(ReadTestFile(cacheFile).substr(0, 3), "v0\n");
      VerificationCache saved;
      LoadCache(install.path(), &saved);
      EXPECT_EQ(saved.size(), c.recordsSaved);
      // Looking up an unknown path here would add an empty record to the cache, so its size is
      // checked earlier.
      for (const auto& [path, record] : saved) EXPECT_EQ(cache[path], record) << path;
      // Only the cache file is copied to this folder, so the load finds no journal beside it.
      TempFolder older;
      WriteTestFile(CacheFilePath(older.path()), ReadTestFile(cacheFile));
      VerificationCache alone;
      LoadCache(older.path(), &alone);
      EXPECT_EQ(alone.size(), c.recordsInCacheFile);
      for (const auto& [path, record] : alone) EXPECT_EQ(cache[path], record) << path;
    }
  }
}

TEST_F(DownloadWorkerThreadsSha256, EndsAtOnceWhenThereIsNothingToTake) {
  UseInstallation(install_.path());
  struct Case {
    const char* name;
    bool cancel;
    bool stop;
    bool noEntries;
  } cases[] = {
      {"cancel requested", true, false, false},
      {"another worker gave up", false, true, false},
      {"no entry left", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetBoard(board_);
    SetStatus(board_, u"before");
    board_.cancelRequested = c.cancel;
    std::vector<ManifestEntry> entries;
    if (!c.noEntries) entries.push_back(Entry("one.bin", "one", 3));
    VerificationCache cache;
    DownloadBatch batch;
    batch.session = &params_;
    batch.baseUrl = site_;
    batch.entries = &entries;
    batch.cache = &cache;
    batch.stopFlag = c.stop;
    RunDownloadWorker(batch);
    // The untouched status shows that the worker checks for a reason to end before it announces a
    // file.
    EXPECT_EQ(WideToUtf8(GetStatus(board_)), "before");
    EXPECT_EQ(board_.filesDone.load(), 0);
    EXPECT_EQ(board_.bytesDone.load(), 0);
    EXPECT_EQ(GetPhase(board_), UpdatePhase::Connecting);
    // Finding the list empty may itself advance the index by one; after a cancel or a stop no
    // index may be taken.
    EXPECT_LE(batch.nextIndex.load(), c.noEntries ? 1 : 0);
    EXPECT_TRUE(cache.empty());
  }
}

}  // namespace
