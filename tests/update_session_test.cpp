// Whole update sessions against releases made by corvane-publish: served by nginx as they are, and
// by the scripted server with faults in their framing (under "/release/MODE/...": HTTP/1.0 and
// closing, chunked, cut-off, slow or 500 answers, or every file's body sent through one line of
// 4 KiB/s that all connections share). Every session starts from a real folder on disk and is
// judged by the folder, the cache file, the log and the board. What a killed, interrupted or
// doubled `corvane update` process leaves behind is the business of the scripts beside this file
// (update_process_test.py, update_torture_test.py, same_folder_test.py, disk_full_test.py).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/messages.h"
#include "records/messages.h"
#include "engine/session_thread.h"
#include "engine/update_session.h"
#include "helpers/game_bytes.h"
#include "helpers/served_files.h"
#include "helpers/signed_release.h"
#include "helpers/temp_folder.h"
#include "helpers/test_servers.h"
#include "net/messages.h"
#include "pipeline/chunk_index.h"
#include "pipeline/chunk_store.h"
#include "pipeline/chunker.h"
#include "pipeline/file_fetch.h"
#include "pipeline/messages.h"
#include "pipeline/sha256.h"
#include "platform/clock.h"
#include "platform/file_sharing.h"
#include "platform/folders.h"
#include "support/format.h"
#include "support/json.h"
#include "support/log.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/work_folder.h"
#include "tools/publish/release_publish.h"

namespace {

std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// "0,0,...,0" with count zeros.
std::string Zeros(size_t count) {
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) text += i ? ",0" : "0";
  return text;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The system's clock for the sessions that are told to use it; tests move it to restart the system.
platform::BootClock gFakeBootClock;
platform::BootClock FakeBootClock() { return gFakeBootClock; }
constexpr uint64_t kMinuteMs = 60000;
constexpr uint64_t kHourUnits = 36000000000ULL;  // file-time units (100 ns)
constexpr uint64_t kFakeBoot = 133500000000000000ULL;

uint64_t gFakeFreeBytes = 0;
bool FakeFreeSpace(const std::u16string&, uint64_t* bytes) {
  *bytes = gFakeFreeBytes;
  return true;
}

class UpdateSessionThreadsSha256 : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // One folder of nginx's per test, named after this test's scratch folder, which is unique.
    release_ = temp_.Name();
    published_ = servers_.www + u"\\" + Utf8ToWide(release_);
  }
  void TearDown() override {
    // A session started on its own thread must not outlive the records it was given.
    WaitForUpdateSession(60000);
    if (!published_.empty()) platform::RemoveTree(published_);
  }

  std::u16string Game() const { return temp_.Child(u"game"); }
  std::u16string Install() const { return temp_.Child(u"install"); }

  void Put(const std::string& path, const std::string& bytes) {
    std::u16string local;
    ASSERT_TRUE(ManifestPathToLocal(Game(), path, &local)) << path;
    WriteTestFile(local, bytes);
    files_[path] = bytes;
  }
  void Remove(const std::string& path) {
    std::u16string local;
    ASSERT_TRUE(ManifestPathToLocal(Game(), path, &local));
    ASSERT_TRUE(platform::DeleteRegularFile(local)) << path;
    files_.erase(path);
  }
  std::u16string Installed(const std::string& path) const {
    std::u16string local;
    EXPECT_TRUE(ManifestPathToLocal(Install(), path, &local)) << path;
    return local;
  }

  void Publish(int64_t version) {
    PublishOptions options;
    options.gameFolder = Game();
    options.outFolder = published_;
    options.version = version;
    options.jobs = 2;
    PublishReport report;
    ASSERT_TRUE(PublishRelease(options, nullptr, &report)) << report.error;
  }

  // A row of its own: nothing published or installed, then the files published as release 1 and
  // installed from it.
  void StartWithInstalledRelease(const std::map<std::string, std::string>& first) {
    platform::RemoveTree(published_);
    platform::RemoveTree(Game());
    platform::RemoveTree(Install());
    files_.clear();
    for (const auto& [path, bytes] : first) Put(path, bytes);
    Publish(1);
    Run(NginxUrl());
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
  }

  // The published release record without its store, as a publisher that writes none would leave it.
  void RemoveStoreFromRecord() {
    std::u16string recordFile = published_ + u"\\release.json";
    std::string record = ReadTestFile(recordFile);
    size_t at = record.find(",\"store\":");
    ASSERT_NE(at, std::string::npos) << record;
    record.erase(at, record.find('}', at) + 1 - at);
    WriteTestFile(recordFile, record);
  }

  // Served by nginx as published, or by the scripted server in the given framing.
  std::string NginxUrl() const { return "http://127.0.0.1:" + std::to_string(servers_.http) + "/" + release_ + "/"; }
  std::string ScriptedUrl(const std::string& mode) const {
    return "http://127.0.0.1:" + std::to_string(servers_.scripted) + "/release/" + mode + "/" + release_ + "/";
  }

  UpdateSessionParams Params(const std::string& baseUrl) {
    platform::CreateFolder(Install());
    UpdateSessionParams params;
    params.board = &board_;
    params.installDir = Install();
    params.baseUrl = baseUrl;
    params.anchors = anchors_;
    params.readTimeoutMs = 10000;
    return params;
  }

  // One whole session on this thread.
  void Run(const std::string& baseUrl) { RunWith(Params(baseUrl)); }
  void RunWith(UpdateSessionParams params) {
    platform::CreateFolder(Install());
    ResetBoard(board_);
    RunUpdateSession(params);
  }

  std::string Log() const { return ReadTestFile(WorkFilePath(Install(), kLogFileName)); }
  // The log's line of how the downloaded bytes came ("bytes: ..."), without its line end.
  std::string TransferredLine() const {
    std::string log = Log();
    size_t line = log.find("bytes: ");
    EXPECT_NE(line, std::string::npos) << log;
    if (line == std::string::npos) return std::string();
    return log.substr(line, log.find("\r\n", line) - line);
  }
  // No release on the server, no game, no installation, for a table's next row.
  void StartAfresh() {
    platform::RemoveTree(published_);
    platform::RemoveTree(Game());
    platform::RemoveTree(Install());
    files_.clear();
  }
  std::string CacheFile() const {
    std::u16string path = CacheFilePath(Install());
    return platform::PathExists(path) ? ReadTestFile(path) : std::string();
  }
  std::string Error() { return U8(GetError(board_)); }

  // The installation holds every published file with its bytes, and nothing half-downloaded.
  void ExpectInstalled() {
    for (const auto& [path, bytes] : files_) {
      std::u16string local = Installed(path);
      ASSERT_TRUE(platform::PathExists(local)) << path;
      EXPECT_TRUE(ReadTestFile(local) == bytes) << path;
    }
    ExpectNoTemporaries();
  }
  void ExpectNoTemporaries() {
    std::map<std::string, std::u16string> tree;
    ListTree(Install(), "", &tree);
    for (const auto& [path, local] : tree) EXPECT_EQ(path.find(".crvdl"), std::string::npos) << path;
  }
  // What a stopped session may leave: only the downloads of store-sized files, each holding the
  // file's first bytes, for the next session to resume from.
  void ExpectOnlyResumableTemporaries() {
    std::map<std::string, std::u16string> tree;
    ListTree(Install(), "", &tree);
    const std::string suffix = ".crvdl";
    for (const auto& [path, local] : tree) {
      if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
      auto file = files_.find(path.substr(0, path.size() - suffix.size()));
      ASSERT_NE(file, files_.end()) << path;
      EXPECT_GE(file->second.size(), kStoreFileThreshold) << path;
      std::string left = ReadTestFile(local);
      EXPECT_TRUE(file->second.compare(0, left.size(), left) == 0) << path << " is not the file's start";
    }
  }

  TempFolder temp_;
  std::string release_;
  std::u16string published_;
  std::map<std::string, std::string> files_;
  StatusBoard board_;
};

TEST_F(UpdateSessionThreadsSha256, EmptyFolderIsBroughtUpToDateAndASecondRunDoesNothing) {
  Put("Main.exe", GameBytes(70000, 1));
  Put("empty.txt", "");
  Put("Data/Sub/mapa 1.map", GameBytes(300000, 2));
  Put("Música/ñandú.ogg", GameBytes(5000, 3));
  Put("Carpeta con espacios/100% seguro+más #1.txt", "nombres raros");
  Put("Data/Sub/Deep/x y/z#%+ñ.dat", GameBytes(20000, 4));
  for (int i = 0; i < 24; ++i) Put("Data/Pack/p" + std::to_string(i) + ".bin", GameBytes(1000 + 977 * i, 10 + i));
  Publish(7);

  Run(NginxUrl());
  ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
  EXPECT_EQ(U8(GetStatus(board_)), U8(kStatusUpToDate));
  EXPECT_EQ(board_.patchVersion.load(), 7);
  EXPECT_EQ(board_.filesUpdated.load(), (int32_t)files_.size());
  EXPECT_EQ(board_.filesDone.load(), (int32_t)files_.size());
  EXPECT_EQ(board_.bytesDone.load(), board_.bytesTotal.load());
  ExpectInstalled();
  EXPECT_EQ(CacheFile().substr(0, 3), "v7\n");
  EXPECT_EQ(Count(CacheFile(), "\n"), files_.size() + 1);

  std::string n = std::to_string(files_.size());
  std::string log = Log();
  std::vector<std::string> lines = {
      "Launcher Win7 v2 carpeta=" + U8(Install()) + " url=" + NginxUrl() + "\r\n",
      U8(FormatText(kLogReleaseRecord, 7, ReadTestFile(published_ + u"\\manifest.json").size())) + "\r\n",
      U8(FormatText(kLogManifestGzip, ReadTestFile(published_ + u"\\manifest.json.gz").size())) + "\r\n",
      "manifest v7, " + n + " archivos\r\n",
      "verificado: faltan " + n + " archivos (0 MB comprimidos), borrados 0\r\n",
      U8(FormatText(kLogTransferred, 0, board_.bytesTotal.load(), 0)) + "\r\n",
      "listo: parche v7, bajados " + n + ", borrados 0\r\n",
  };
  size_t at = 0;
  for (const std::string& line : lines) {
    at = log.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << log;
    if (at == std::string::npos) at = 0;
  }
  EXPECT_EQ(Count(log, "\r\n"), lines.size()) << log;

  // Only the cache can vouch for a file without reading it. A file changed behind the cache's
  // back, with its record made to match, is taken on the cache's word: nothing was hashed.
  std::u16string trusted = Installed("Data/Sub/mapa 1.map");
  WriteTestFile(trusted, GameBytes(300000, 99));
  uint64_t size = 0, writeTime = 0;
  ASSERT_TRUE(GetFileSizeAndTime(trusted, &size, &writeTime));
  VerificationCache cache;
  LoadCache(Install(), &cache);
  cache["Data/Sub/mapa 1.map"].writeTime = writeTime;
  SaveCache(Install(), cache, 7);

  Run(NginxUrl());
  ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
  EXPECT_EQ(board_.filesUpdated.load(), 0);
  EXPECT_NE(Log().find("verificado: faltan 0 archivos (0 MB comprimidos), borrados 0\r\n"), std::string::npos);
  EXPECT_EQ(ReadTestFile(trusted), GameBytes(300000, 99));
  EXPECT_EQ(CacheFile().substr(0, 3), "v7\n");
}

TEST_F(UpdateSessionThreadsSha256, ChangedDeletedAndDamagedFilesArePutRight) {
  Put("a.txt", "first");
  Put("Data/changed.bin", GameBytes(40000, 1));
  Put("Data/retired.bin", GameBytes(1000, 2));
  Put("Data/damaged.bin", GameBytes(30000, 3));
  Put("Data/same size.bin", GameBytes(30000, 4));
  Publish(1);
  Run(NginxUrl());
  ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();

  Put("Data/changed.bin", GameBytes(45000, 5));
  Remove("Data/retired.bin");
  Publish(2);
  WriteTestFile(Installed("Data/damaged.bin"), "short");
  std::string sameSize = GameBytes(30000, 4);
  sameSize[100] ^= 1;  // a flipped bit that only the digest sees, in a file the cache does not vouch for
  WriteTestFile(Installed("Data/same size.bin"), sameSize);

  Run(NginxUrl());
  ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
  EXPECT_EQ(board_.filesUpdated.load(), 3);
  EXPECT_EQ(board_.filesDeleted.load(), 1);
  EXPECT_FALSE(platform::PathExists(Installed("Data/retired.bin")));
  ExpectInstalled();
  EXPECT_NE(Log().find("listo: parche v2, bajados 3, borrados 1\r\n"), std::string::npos) << Log();
  EXPECT_EQ(CacheFile().find("Data/retired.bin"), std::string::npos);
}

TEST_F(UpdateSessionThreadsSha256, AFileTheServerDoesNotHaveFailsTheSessionAndKeepsTheOthers) {
  for (int i = 0; i < 6; ++i) Put("f" + std::to_string(i) + ".bin", GameBytes(5000, i));
  Put("Data/falta ñ.bin", GameBytes(5000, 9));
  Publish(3);
  ASSERT_TRUE(platform::DeleteRegularFile(PublishedGzipPath(published_, "Data/falta ñ.bin")));

  Run(NginxUrl());
  EXPECT_EQ(board_.phase.load(), UpdatePhase::Failed);
  EXPECT_EQ(Error(), "No se pudo bajar Data/falta ñ.bin: el servidor respondió 404");
  std::string log = Log();
  EXPECT_EQ(Count(log, "reintento Data/falta ñ.bin: el servidor respondió 404\r\n"), 3u) << log;
  EXPECT_EQ(Count(log, "ERROR: No se pudo bajar Data/falta ñ.bin: el servidor respondió 404\r\n"), 1u) << log;
  EXPECT_EQ(log.find("listo: "), std::string::npos);
  EXPECT_EQ(board_.patchVersion.load(), 0);
  EXPECT_EQ(CacheFile().substr(0, 3), "v0\n");
  files_.erase("Data/falta ñ.bin");
  ExpectInstalled();
  EXPECT_FALSE(platform::PathExists(Installed("Data/falta ñ.bin")));
}

// A manifest made by other means than the publisher may name a file Windows cannot hold (here a
// name ending in a dot, whose gzip the server does have). The entry is left out and logged on
// every system, and the session installs the rest and ends up to date.
TEST_F(UpdateSessionThreadsSha256, AnEntryWindowsCannotHoldIsLeftOutAndTheRestInstalled) {
  Put("Main.exe", GameBytes(20000, 1));
  Put("Data/mapa.map", GameBytes(30000, 2));
  Publish(2);
  const std::string odd = "Data/raro..nombre.";
  const std::string bytes = GameBytes(30000, 2);
  std::string gz = ReadTestFile(PublishedGzipPath(published_, "Data/mapa.map"));
  WriteTestFile(published_ + u"\\files\\Data\\raro..nombre..gz", gz);
  std::u16string manifestPath = published_ + u"\\manifest.json";
  std::string manifest = ReadTestFile(manifestPath);
  const std::string listStart = "\"files\":[\n";
  size_t list = manifest.find(listStart);
  ASSERT_NE(list, std::string::npos) << manifest;
  manifest.insert(list + listStart.size(), "{\"path\":\"" + odd + "\",\"sha256\":\"" + Digest(bytes) + "\",\"size\":" +
                                std::to_string(bytes.size()) + ",\"csize\":" + std::to_string(gz.size()) + "},\n");
  WriteTestFile(manifestPath, manifest);
  // A manifest edited by hand is no longer the one the release record names.
  ASSERT_TRUE(platform::DeleteRegularFile(published_ + u"\\release.json"));

  Run(NginxUrl());
  ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
  EXPECT_EQ(board_.filesTotal.load(), (int32_t)files_.size());
  ExpectInstalled();
  std::map<std::string, std::u16string> tree;
  ListTree(Install(), "", &tree);
  for (const auto& [path, local] : tree) {
    EXPECT_TRUE(files_.count(path) || path.compare(0, 10, ".launcher/") == 0) << path;
  }
  EXPECT_NE(Log().find("manifest: ruta que no se puede instalar, se omite: " + odd + "\r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("manifest v2, 3 archivos\r\n"), std::string::npos) << Log();
}

// Bodies that decode wrongly, each in its own file; every worker gives up on its own file.
TEST_F(UpdateSessionThreadsSha256, DamagedDownloadsAreRefused) {
  Put("corrupt.bin", GameBytes(20000, 1));
  Put("too long.bin", GameBytes(20000, 2));
  Put("wrong digest.bin", GameBytes(20000, 3));
  Put("good.bin", GameBytes(20000, 4));
  Publish(4);

  // The same names published from altered bytes give gzips that are valid but wrong.
  TempFolder other;
  std::map<std::string, std::string> altered = {
      {"too long.bin", GameBytes(20000, 2) + "!"},
      {"wrong digest.bin", GameBytes(20000, 33)},
  };
  for (const auto& [path, bytes] : altered) WriteTestFile(other.Child(u"game\\" + Utf8ToWide(path)), bytes);
  PublishOptions options;
  options.gameFolder = other.Child(u"game");
  options.outFolder = other.Child(u"out");
  PublishReport report;
  ASSERT_TRUE(PublishRelease(options, nullptr, &report)) << report.error;
  for (const auto& [path, bytes] : altered) {
    WriteTestFile(PublishedGzipPath(published_, path), ReadTestFile(PublishedGzipPath(options.outFolder, path)));
  }
  // A DEFLATE block of the reserved type 3 right after the 10-byte header.
  std::string gz = ReadTestFile(PublishedGzipPath(published_, "corrupt.bin"));
  gz[10] = 0x07;
  WriteTestFile(PublishedGzipPath(published_, "corrupt.bin"), gz);

  Run(NginxUrl());
  EXPECT_EQ(board_.phase.load(), UpdatePhase::Failed);
  std::string log = Log();
  for (const char* path : {"corrupt.bin", "too long.bin", "wrong digest.bin"}) {
    EXPECT_EQ(Count(log, std::string("reintento ") + path + ": el archivo bajó dañado\r\n"), 3u) << path << log;
    EXPECT_EQ(Count(log, std::string("ERROR: No se pudo bajar ") + path + ": el archivo bajó dañado\r\n"), 1u)
        << path;
    EXPECT_FALSE(platform::PathExists(Installed(path))) << path;
  }
  EXPECT_EQ(ReadTestFile(Installed("good.bin")), files_["good.bin"]);
  ExpectNoTemporaries();
}

TEST_F(UpdateSessionThreadsSha256, ManifestFaults) {
  Put("a.bin", GameBytes(1000, 1));
  Publish(5);
  std::u16string manifest = published_ + u"\\manifest.json";
  std::string good = ReadTestFile(manifest);
  // The faults are manifest.json's: without the compressed copy the record names, each session
  // falls back to it.
  ASSERT_TRUE(platform::DeleteRegularFile(published_ + u"\\manifest.json.gz"));

  struct Case {
    const char* name;
    std::string body;  // manifest.json as nginx serves it; empty: the published one
    std::string url;
    std::string error;
  } cases[] = {
      {"not JSON", "{\"files\": [", NginxUrl(), U8(kErrorManifestDamaged)},
      {"root is an array", "[]", NginxUrl(), U8(kErrorManifestDamaged)},
      {"no files", "{\"version\": 5}", NginxUrl(), U8(kErrorManifestDamaged)},
      // One value past the reader's cap: the root, "files" and its elements.
      {"more values than the reader holds", "{\"files\":[" + Zeros(kMaxJsonValues - 1) + "]}", NginxUrl(),
       U8(kErrorManifestDamaged)},
      {"answered 500", "", ScriptedUrl("status500"), "No se pudo buscar actualizaciones: el servidor respondió 500"},
      {"missing", "", NginxUrl() + "nowhere/", "No se pudo buscar actualizaciones: el servidor respondió 404"},
      // One byte over the cap for documents held in memory.
      {"too large", std::string(67108865, ' '), NginxUrl(),
       "No se pudo buscar actualizaciones: " + U8(kManifestTooLarge)},
      {"bad URL", "", "ftp://127.0.0.1/", U8(kErrorBadUrl)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTestFile(manifest, c.body.empty() ? good : c.body);
    Run(c.url);
    EXPECT_EQ(board_.phase.load(), UpdatePhase::Failed);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(CacheFile(), "");
    EXPECT_FALSE(platform::PathExists(Installed("a.bin")));
  }
}

TEST_F(UpdateSessionThreadsSha256, FramingsTheClientMustFollow) {
  Put("a.bin", GameBytes(200000, 1));
  Put("Data/b c.bin", GameBytes(70000, 2));
  Put("empty", "");
  Publish(6);
  for (const char* mode : {"plain", "http10", "chunked"}) {
    SCOPED_TRACE(mode);
    platform::RemoveTree(Install());
    Run(ScriptedUrl(mode));
    EXPECT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
    EXPECT_EQ(board_.filesUpdated.load(), 3);
    ExpectInstalled();
  }

  platform::RemoveTree(Install());
  Run(ScriptedUrl("cut"));
  EXPECT_EQ(board_.phase.load(), UpdatePhase::Failed);
  EXPECT_EQ(Error().find("No se pudo bajar "), 0u) << Error();
  EXPECT_NE(Error().find(std::string(": ") + net_messages::kTransferCut), std::string::npos) << Error();
  ExpectNoTemporaries();
}

TEST_F(UpdateSessionThreadsSha256, FreeSpaceMustCoverTheFilesAndTheHeadroom) {
  Put("a.bin", GameBytes(300000, 1));
  Put("b.bin", GameBytes(1000, 2));
  Publish(8);
  UpdateSessionParams params = Params(NginxUrl());
  params.freeSpace = FakeFreeSpace;
  uint64_t needed = 301000 + 209715200;

  gFakeFreeBytes = needed - 1;
  RunWith(params);
  EXPECT_EQ(board_.phase.load(), UpdatePhase::Failed);
  EXPECT_EQ(Error(), "No hay espacio en el disco: hacen falta 0.2 GB y quedan 0.2 GB libres.");
  EXPECT_EQ(CacheFile(), "");

  gFakeFreeBytes = needed;
  RunWith(params);
  EXPECT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
  ExpectInstalled();
}

// A session waiting on a server that never answers: the caller's wait has a bound and returns
// while the session still runs, and the session ends by itself at its read time-out.
TEST_F(UpdateSessionThreadsSha256, TheWaitForASessionHasABound) {
  UpdateSessionParams params = Params("http://127.0.0.1:" + std::to_string(servers_.silent) + "/");
  params.readTimeoutMs = 3000;
  StartUpdateSessionWith(params);
  board_.cancelRequested.store(true);  // the window closes; nothing arrives to be refused
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitForUpdateSession(300));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_TRUE(UpdateSessionRunning());
  ASSERT_TRUE(WaitForUpdateSession(60000));
  EXPECT_EQ(board_.phase.load(), UpdatePhase::Failed);
  EXPECT_EQ(Error().find("No se pudo buscar actualizaciones: "), 0u) << Error();
}

bool OutOfMemory(const std::u16string&, uint64_t*) { throw std::bad_alloc(); }

// Memory can run out anywhere in a 32-bit launcher. What a session's work throws must not end the
// process from the session's thread: the session fails with its own message.
TEST_F(UpdateSessionThreadsSha256, WorkThatThrowsFailsTheSessionWithoutEndingTheProcess) {
  Put("a.bin", GameBytes(1000, 1));
  Publish(3);
  UpdateSessionParams params = Params(NginxUrl());
  params.freeSpace = OutOfMemory;  // called on the session's thread, before the downloads
  StartUpdateSessionWith(params);
  ASSERT_TRUE(WaitForUpdateSession(60000));
  EXPECT_EQ(board_.phase.load(), UpdatePhase::Failed);
  EXPECT_EQ(Error(), U8(kErrorOutOfMemory));
  EXPECT_NE(Log().find("ERROR: " + U8(kErrorOutOfMemory) + "\r\n"), std::string::npos) << Log();
  EXPECT_FALSE(platform::PathExists(Installed("a.bin")));
}

// Waits until the running session reaches the phase (true) or ends first (false).
bool AwaitPhase(StatusBoard& board, UpdatePhase phase) {
  while (board.phase.load() != phase) {
    if (WaitForUpdateSession(1)) return board.phase.load() == phase;
  }
  return true;
}

TEST_F(UpdateSessionThreadsSha256, ACancelDuringVerificationSavesNoCache) {
  // Files of the right size with no cache are hashed; 64 MiB of them keep the pass busy.
  std::string manifest = "{\"version\":9,\"files\":[";
  for (int i = 0; i < 8; ++i) {
    std::string path = "big" + std::to_string(i) + ".bin";
    std::string bytes(8 << 20, (char)('a' + i));
    WriteTestFile(Installed(path), bytes);
    manifest += std::string(i ? "," : "") + "{\"path\":\"" + path + "\",\"sha256\":\"" + Digest(bytes) +
                "\",\"size\":" + std::to_string(bytes.size()) + ",\"csize\":1}";
  }
  WriteTestFile(published_ + u"\\manifest.json", manifest + "]}");

  StartUpdateSessionWith(Params(NginxUrl()));
  ASSERT_TRUE(AwaitPhase(board_, UpdatePhase::Verifying)) << Error();
  board_.cancelRequested.store(true);
  ASSERT_TRUE(WaitForUpdateSession(4000));
  EXPECT_EQ(board_.phase.load(), UpdatePhase::Verifying);
  EXPECT_LT(board_.filesDone.load(), 8);
  EXPECT_EQ(CacheFile(), "");
  EXPECT_EQ(Log().find("verificado: "), std::string::npos);
}

TEST_F(UpdateSessionThreadsSha256, ACancelDuringDownloadsSavesTheCacheAsUnfinished) {
  Put("small.bin", GameBytes(1000, 1));
  for (int i = 0; i < 4; ++i) Put("Data/large" + std::to_string(i) + ".bin", GameBytes(2 << 20, 10 + i));
  Publish(10);

  // The scripted server trickles every gzip out, so the download phase lasts.
  StartUpdateSessionWith(Params(ScriptedUrl("slow")));
  ASSERT_TRUE(AwaitPhase(board_, UpdatePhase::Downloading)) << Error();
  while (board_.bytesDone.load() == 0 && !WaitForUpdateSession(1)) {
  }
  board_.cancelRequested.store(true);
  ASSERT_TRUE(WaitForUpdateSession(4000));
  EXPECT_EQ(board_.phase.load(), UpdatePhase::Downloading);
  EXPECT_EQ(GetError(board_), u"");
  EXPECT_EQ(CacheFile().substr(0, 3), "v0\n");
  EXPECT_EQ(Log().find("listo: "), std::string::npos);
  ExpectOnlyResumableTemporaries();
}

// A file renamed into place may reach the disk after its record in the cache: a power cut can bring
// it back with the recorded size and time and other bytes. The files that a session which did not
// end up to date may have written are read again, however many unfinished sessions followed it.
TEST_F(UpdateSessionThreadsSha256, FilesOfAnUnfinishedSessionAreReadAgain) {
  for (int unfinished : {1, 2}) {
    SCOPED_TRACE(std::to_string(unfinished) + " unfinished sessions");
    platform::RemoveTree(Install());
    Put("Data/guardado.bin", GameBytes(30000, 1));
    Put("Data/falta.bin", GameBytes(5000, 2));
    Publish(4 + unfinished);
    std::u16string missing = PublishedGzipPath(published_, "Data/falta.bin");
    std::string gzip = ReadTestFile(missing);
    ASSERT_TRUE(platform::DeleteRegularFile(missing));

    std::u16string mark = WorkFilePath(Install(), kSessionMarkName);
    std::u16string saved = Installed("Data/guardado.bin");
    for (int i = 0; i < unfinished; ++i) {
      Run(NginxUrl());
      ASSERT_EQ(board_.phase.load(), UpdatePhase::Failed);
      ASSERT_TRUE(platform::PathExists(mark));
      if (i > 0) continue;
      // As if the first session had run an hour ago: a later one must not move the mark past it.
      constexpr uint64_t kHour = 36000000000ULL;
      platform::PathInfo info;
      ASSERT_TRUE(platform::GetPathInfo(mark, &info));
      ASSERT_TRUE(platform::SetWriteTime(mark, info.writeTime - kHour));
      ASSERT_TRUE(platform::GetPathInfo(saved, &info));
      ASSERT_TRUE(platform::SetWriteTime(saved, info.writeTime - kHour));
      VerificationCache cache;
      LoadCache(Install(), &cache);
      cache["Data/guardado.bin"].writeTime = info.writeTime - kHour;
      SaveCache(Install(), cache, 0);
    }

    // The power cut: the cache vouches for the file's size and time, and the bytes are others.
    uint64_t size = 0, writeTime = 0;
    ASSERT_TRUE(GetFileSizeAndTime(saved, &size, &writeTime));
    VerificationCache cache;
    LoadCache(Install(), &cache);
    ASSERT_EQ(cache["Data/guardado.bin"], (CacheRecord{size, writeTime, Digest(files_["Data/guardado.bin"])}));
    WriteTestFile(saved, GameBytes(30000, 77));
    ASSERT_TRUE(platform::SetWriteTime(saved, writeTime));

    WriteTestFile(missing, gzip);
    Run(NginxUrl());
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
    ExpectInstalled();
    EXPECT_EQ(board_.filesUpdated.load(), 2);
    EXPECT_NE(Log().find("la sesión anterior no terminó; archivos a revisar de nuevo: 1\r\n"), std::string::npos)
        << Log();
    // It installed files: the mark now records its clean end.
    EXPECT_TRUE(platform::PathExists(mark));
  }
}

// Only a session that installs files leaves a mark. Its clean end keeps it only until the same run
// of the system has been up well past that end; then a clean installation's files are taken on the
// cache's word, without reading them.
TEST_F(UpdateSessionThreadsSha256, ACleanEndKeepsTheMarkUntilTheSystemHasRunPastIt) {
  Put("a.bin", GameBytes(20000, 1));
  Publish(6);
  UpdateSessionParams params = Params(NginxUrl());
  params.bootClock = FakeBootClock;
  struct Run {
    uint64_t upMs;  // in one run of the system
    int32_t installed;
    bool markAfter;
  } runs[] = {
      {60 * kMinuteMs, 1, true},
      {61 * kMinuteMs, 0, true},   // a minute after the end: the files may still be in memory only
      {66 * kMinuteMs, 0, false},  // well past it
      {67 * kMinuteMs, 0, false},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.upMs);
    gFakeBootClock = {run.upMs, kFakeBoot};
    RunWith(params);
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
    EXPECT_EQ(board_.filesUpdated.load(), run.installed);
    EXPECT_EQ(platform::PathExists(WorkFilePath(Install(), kSessionMarkName)), run.markAfter);
    EXPECT_EQ(Log().find("archivos a revisar de nuevo"), std::string::npos) << Log();
  }
}

}  // namespace

namespace {

// A session against servers that drip or never end: the transfer is cut, the worker's retries and
// the session's failure take over; a body that runs on past its gzip data is judged by what came.
TEST_F(UpdateSessionThreadsSha256, ServersThatDripOrNeverEnd) {
  Put("a.bin", GameBytes(30000, 1));
  Put("Data/b.bin", GameBytes(20000, 2));
  Publish(7);
  const std::u16string gzipPath = published_ + u"\\manifest.json.gz";
  const std::string gzip = ReadTestFile(gzipPath);
  struct Case {
    const char* mode;
    bool compressedManifest;  // manifest.json.gz is on the server, as the record says
    UpdatePhase phase;
    std::string error;  // a prefix
    size_t retries;     // "reintento" lines in the log
  } cases[] = {
      // Each worker gives up on its own dripping file after its attempts.
      {"drip", true, UpdatePhase::Failed, "No se pudo bajar ", 3},
      {"endless", true, UpdatePhase::UpToDate, "", 0},
      // The compressed manifest came whole: what follows it is not looked at.
      {"endless-manifest", true, UpdatePhase::UpToDate, "", 0},
      {"endless-manifest", false, UpdatePhase::Failed,
       "No se pudo buscar actualizaciones: " + U8(kManifestTooLarge), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.compressedManifest ? "" : ", manifest.json alone"));
    if (c.compressedManifest) {
      WriteTestFile(gzipPath, gzip);
    } else {
      ASSERT_TRUE(platform::DeleteRegularFile(gzipPath));
    }
    platform::RemoveTree(Install());
    UpdateSessionParams params = Params(ScriptedUrl(c.mode));
    params.speedFloor = SpeedFloor{1024, 300};
    auto start = std::chrono::steady_clock::now();
    RunWith(params);
    // The fault server gives up on a body after a minute; the session must not have waited for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(55));
    EXPECT_EQ(board_.phase.load(), c.phase) << Error();
    EXPECT_EQ(Error().compare(0, c.error.size(), c.error), 0) << Error();
    std::string log = Log();
    if (c.retries == 0) {
      EXPECT_EQ(Count(log, "reintento "), 0u) << log;
    } else {
      EXPECT_GE(Count(log, std::string(": ") + net_messages::kTransferCut + "\r\n"), c.retries) << log;
      EXPECT_NE(Error().find(std::string(": ") + net_messages::kTransferCut), std::string::npos) << Error();
    }
    if (c.phase == UpdatePhase::UpToDate) {
      ExpectInstalled();
    } else {
      EXPECT_FALSE(platform::PathExists(Installed("a.bin")));
      ExpectNoTemporaries();
    }
  }
}

// A reset or a refused connection in each phase: the manifest, the launcher's update record, a
// file in the middle of the downloads, and an idle kept-alive connection between two requests.
TEST_F(UpdateSessionThreadsSha256, ResetOrRefusedInEveryPhase) {
  Put("a.bin", GameBytes(30000, 1));
  Put("Data/b.bin", GameBytes(40000, 2));
  Put("c.bin", GameBytes(10000, 3));
  Publish(8);
  std::string tls = "https://localhost:" + std::to_string(servers_.scriptedTls) + "/release/";
  std::u16string launcher = temp_.Child(u"launcher.exe");
  WriteTestFile(launcher, "the running launcher");
  struct Case {
    const char* name;
    std::string url;
    bool withLauncher;
    UpdatePhase phase;
    std::string error;
    size_t retries;
  } cases[] = {
      {"refused", "http://127.0.0.1:1/", false, UpdatePhase::Failed,
       "No se pudo buscar actualizaciones: No se pudo conectar con 127.0.0.1 (revisá tu conexión o el firewall)", 0},
      {"manifest reset", ScriptedUrl("reset-manifest"), false, UpdatePhase::Failed,
       std::string("No se pudo buscar actualizaciones: ") + net_messages::kTransferCut, 0},
      // The update record is optional: a failure there leaves the launcher as it is.
      {"update record reset", tls + "reset-record/" + release_ + "/", true, UpdatePhase::UpToDate, "", 0},
      {"a file reset every time", ScriptedUrl("reset-file"), false, UpdatePhase::Failed,
       std::string("No se pudo bajar Data/b.bin: ") + net_messages::kTransferCut, 3},
      {"each file reset once", ScriptedUrl("reset-once"), false, UpdatePhase::UpToDate, "", 3},
      // A kept-alive connection reset while idle is taken up again without a word.
      {"idle connections reset", ScriptedUrl("reset-idle"), false, UpdatePhase::UpToDate, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RemoveTree(Install());
    UpdateSessionParams params = Params(c.url);
    if (c.withLauncher) params.launcherPath = launcher;
    RunWith(params);
    EXPECT_EQ(board_.phase.load(), c.phase) << Error();
    EXPECT_EQ(Error(), c.error);
    std::string log = Log();
    EXPECT_EQ(Count(log, "reintento "), c.retries) << log;
    if (c.phase == UpdatePhase::UpToDate) {
      ExpectInstalled();
    } else {
      EXPECT_FALSE(platform::PathExists(Installed("Data/b.bin")));
      ExpectNoTemporaries();
    }
    EXPECT_EQ(ReadTestFile(launcher), "the running launcher");
  }
}

// Ending up to date does not put the last files on the disk. A power cut or a crash right after
// brings one back with the size and time the cache recorded and other bytes; the system then
// starts again, and the next session must read the files of that session again. A wall clock set
// since makes the run look new: read again too. Only the same run, a minute on, takes the file
// on the cache's word (its memory is what the file reads back as; the bytes changed here cannot
// happen there).
TEST_F(UpdateSessionThreadsSha256, FilesOfACleanSessionAreReadAgainAfterARestart) {
  Put("Data/guardado.bin", GameBytes(30000, 1));
  Put("Data/otro.bin", GameBytes(5000, 2));
  Publish(5);
  struct Case {
    const char* name;
    platform::BootClock next;
    bool readAgain;
  } cases[] = {
      {"restarted", {30000, kFakeBoot + 2 * kHourUnits}, true},
      {"restarted, and up longer than the first run was", {7 * 24 * 60 * kMinuteMs, kFakeBoot + 3 * kHourUnits},
       true},
      {"same run, wall clock set back an hour", {70 * kMinuteMs, kFakeBoot - kHourUnits}, true},
      {"same run, a minute later", {61 * kMinuteMs, kFakeBoot}, false},
  };
  std::u16string saved = Installed("Data/guardado.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RemoveTree(Install());
    UpdateSessionParams params = Params(NginxUrl());
    params.bootClock = FakeBootClock;
    gFakeBootClock = {60 * kMinuteMs, kFakeBoot};
    RunWith(params);
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
    ASSERT_EQ(board_.filesUpdated.load(), 2);

    // The power cut: the cache vouches for the file's size and time, and the bytes are others.
    uint64_t size = 0, writeTime = 0;
    ASSERT_TRUE(GetFileSizeAndTime(saved, &size, &writeTime));
    WriteTestFile(saved, GameBytes(30000, 77));
    ASSERT_TRUE(platform::SetWriteTime(saved, writeTime));

    gFakeBootClock = c.next;
    RunWith(params);
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
    std::string readAgain =
        "no consta que la última actualización llegara al disco; archivos a revisar de nuevo: 2\r\n";
    EXPECT_EQ(Log().find(readAgain) != std::string::npos, c.readAgain) << Log();
    if (c.readAgain) {
      ExpectInstalled();
      EXPECT_EQ(board_.filesUpdated.load(), 1);
    } else {
      EXPECT_EQ(ReadTestFile(saved), GameBytes(30000, 77));
      EXPECT_EQ(board_.filesUpdated.load(), 0);
    }
  }
}

// Two sessions on one folder would download into the same temporary files, and one could go on
// writing into a file that the other had already installed and recorded. The second one ends at
// once with a message and leaves the folder, and the first one's log, to the first.
TEST_F(UpdateSessionThreadsSha256, ASecondSessionOnTheSameFolderEndsAtOnce) {
  Put("Data/grande.bin", GameBytes(3 << 20, 1));
  Put("Data/mediano.bin", GameBytes(2 << 20, 2));
  Put("chico.txt", "chico");
  Publish(11);
  StatusBoard firstBoard;
  ResetBoard(firstBoard);
  UpdateSessionParams first = Params(ScriptedUrl("slow"));
  first.board = &firstBoard;
  std::atomic<bool> firstEnded{false};
  // The scripted server trickles the gzips out: the first session holds the folder for seconds.
  std::thread running([&] {
    RunUpdateSession(first);
    firstEnded.store(true);
  });
  while (firstBoard.bytesDone.load() == 0 && !firstEnded.load()) std::this_thread::yield();

  Run(NginxUrl());
  bool firstStillRan = !firstEnded.load();
  running.join();
  ASSERT_TRUE(firstStillRan) << "the first session ended before the second began";
  EXPECT_EQ(board_.phase.load(), UpdatePhase::Failed);
  EXPECT_EQ(Error(), "Ya hay una actualización en curso en esta carpeta.");
  EXPECT_EQ(board_.filesUpdated.load(), 0);
  // One log, the first session's, which the second did not empty.
  std::string log = Log();
  EXPECT_EQ(Count(log, "Launcher Win7 v"), 1u) << log;
  EXPECT_NE(log.find("url=" + ScriptedUrl("slow")), std::string::npos) << log;

  ASSERT_EQ(firstBoard.phase.load(), UpdatePhase::UpToDate) << U8(GetError(firstBoard));
  EXPECT_EQ(firstBoard.filesUpdated.load(), 3);
  ExpectInstalled();
  // The cache vouches for what is there: nothing to do afterwards.
  Run(NginxUrl());
  ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
  EXPECT_EQ(board_.filesUpdated.load(), 0);
  ExpectInstalled();
}

}  // namespace

namespace {

// Sixteen downloads share one line of 4 KiB/s: each gets a sixteenth of it, a quarter of the speed
// floor, while the line as a whole moves at four times the floor. The floor judges the line, so a
// slow but moving connection finishes the session instead of cutting every file again and again.
TEST_F(UpdateSessionThreadsSha256, SixteenDownloadsSharingASlowLineFinish) {
  for (int i = 0; i < 16; ++i) Put("Data/parte " + std::to_string(i) + ".bin", GameBytes(2000, 40 + i));
  Publish(12);
  UpdateSessionParams params = Params(ScriptedUrl("shared-slow"));
  // The shipped floor's speed over windows of a second instead of a minute: every file takes
  // several windows.
  params.speedFloor = SpeedFloor{kSpeedFloorBytesPerSecond, 1000};
  RunWith(params);
  EXPECT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
  EXPECT_EQ(Count(Log(), "reintento "), 0u) << Log();
  EXPECT_EQ(board_.filesUpdated.load(), 16);
  ExpectInstalled();
}

}  // namespace

// A large file whose older version is installed is built from its unchanged chunks and the store's
// other chunks; one whose digest another installed file has is copied from it. Whatever goes wrong
// on that way (no index, a chunk missing or wrong, no store) ends with the whole gzip, and every
// row ends with the release's bytes in place, no temporary file and the bar at its total.
TEST_F(UpdateSessionThreadsSha256, LargeFilesArePatchedFromTheFolderAndTheChunkStore) {
  // Four times the store's threshold: several dozen chunks at the store's parameters.
  const std::string base = GameBytes((size_t)(4 * kStoreFileThreshold), 61);
  std::string oneByte = base;
  oneByte[(size_t)(2 * kStoreFileThreshold)] ^= 0x5A;
  std::string inserted = base;
  inserted.insert(1000, GameBytes(3000, 62));
  const std::string big = "Data/grande.pak";
  const std::string copy = "Data/copia.pak";

  enum class Change { OneByte, InsertNearStart, SecondCopy };
  // StaleSource: the installed file of the same digest was changed behind the cache's back, which
  // still vouches for it.
  enum class Damage { None, NoIndex, IndexDamaged, ChunkMissing, ChunkWrong, NoStoreOnServer, NoStoreInRecord, StaleSource };
  struct Row {
    const char* name;
    Change change;
    Damage damage;
    const char* fallback;  // the reason logged before the whole gzip; null: none
  };
  const std::string noIndex = U8(FormatText(kPatchNoIndex, ServerAnsweredText(404)));
  const std::string damaged = U8(kDownloadDamaged);
  const std::string damagedIndex = U8(kPatchIndexDamaged);
  const Row rows[] = {
      {"one byte changed", Change::OneByte, Damage::None, nullptr},
      {"bytes inserted near the start", Change::InsertNearStart, Damage::None, nullptr},
      {"same bytes at a second path", Change::SecondCopy, Damage::None, nullptr},
      {"index deleted", Change::OneByte, Damage::NoIndex, noIndex.c_str()},
      {"index damaged", Change::OneByte, Damage::IndexDamaged, damagedIndex.c_str()},
      {"chunk deleted", Change::OneByte, Damage::ChunkMissing, "sin trozo "},
      {"chunk of other bytes", Change::OneByte, Damage::ChunkWrong, "el trozo "},
      {"server without a store", Change::OneByte, Damage::NoStoreOnServer, noIndex.c_str()},
      {"record without a store", Change::OneByte, Damage::NoStoreInRecord, nullptr},
      {"second path's source changed", Change::SecondCopy, Damage::StaleSource, damaged.c_str()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(StartWithInstalledRelease({{"Main.exe", GameBytes(5000, 60)}, {big, base}}));
    if (row.damage == Damage::StaleSource) {
      std::string stale = GameBytes(base.size(), 64);
      std::u16string installed = Installed(big);
      WriteTestFile(installed, stale);
      uint64_t size = 0, writeTime = 0;
      ASSERT_TRUE(GetFileSizeAndTime(installed, &size, &writeTime));
      VerificationCache cache;
      LoadCache(Install(), &cache);
      cache[big].writeTime = writeTime;
      SaveCache(Install(), cache, 1);
      files_[big] = stale;
    }

    const std::string* next = row.change == Change::OneByte ? &oneByte : row.change == Change::InsertNearStart ? &inserted : &base;
    const std::string& target = row.change == Change::SecondCopy ? copy : big;
    Put(target, *next);
    Publish(2);

    // What the store holds for the new file, and which of its chunks the old version lacks.
    const std::string digest = Digest(*next);
    std::u16string indexFile;
    ASSERT_TRUE(ManifestPathToLocal(published_, "store/" + IndexObjectPath(digest), &indexFile));
    ChunkIndex index;
    ASSERT_TRUE(ParseChunkIndex(ReadTestFile(indexFile), &index));
    std::vector<ChunkRef> oldChunks;
    ChunkHasher hasher(index.params);
    hasher.Feed(base.data(), base.size(), &oldChunks);
    hasher.Finish(&oldChunks);
    std::set<std::string> had;
    for (const ChunkRef& ref : oldChunks) had.insert(ref.sha256);
    std::vector<ChunkRef> fresh;
    uint64_t sharedBytes = 0;
    for (const ChunkRef& ref : index.chunks) {
      if (!had.count(ref.sha256)) {
        fresh.push_back(ref);
      } else {
        sharedBytes += ref.length;
      }
    }
    if (row.change != Change::SecondCopy) {
      ASSERT_FALSE(fresh.empty());
      // The edit touches a chunk or two; the rest comes from the old version.
      EXPECT_LE(fresh.size(), 3u);
    }

    switch (row.damage) {
      case Damage::None:
      case Damage::StaleSource:
        break;
      case Damage::NoIndex:
        ASSERT_TRUE(platform::DeleteRegularFile(indexFile));
        break;
      case Damage::IndexDamaged: {
        // One bit of one chunk's length: only the index's closing digest tells.
        std::string bytes = ReadTestFile(indexFile);
        bytes[kChunkIndexHeaderBytes + 32] ^= 0x01;
        WriteTestFile(indexFile, bytes);
        break;
      }
      case Damage::ChunkMissing: {
        std::u16string chunkFile;
        ASSERT_TRUE(ManifestPathToLocal(published_, "store/" + ChunkObjectPath(fresh.back().sha256), &chunkFile));
        ASSERT_TRUE(platform::DeleteRegularFile(chunkFile));
        break;
      }
      case Damage::ChunkWrong: {
        // A valid gzip of as many bytes as the chunk has, but not its bytes: only its digest tells.
        std::string name = "store/" + ChunkObjectPath(fresh.back().sha256);
        ServeGzip(servers_.www, release_, name.substr(0, name.size() - std::string(kChunkSuffix).size()),
                  GameBytes(fresh.back().length, 63));
        break;
      }
      case Damage::NoStoreOnServer:
        platform::RemoveTree(published_ + u"\\store");
        break;
      case Damage::NoStoreInRecord:
        ASSERT_NO_FATAL_FAILURE(RemoveStoreFromRecord());
        break;
    }

    AccessLog requests;
    Run(NginxUrl());
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
    ExpectInstalled();
    EXPECT_EQ(board_.bytesDone.load(), board_.bytesTotal.load());
    std::string log = Log();

    const bool patched = row.damage == Damage::None;
    if (row.damage == Damage::StaleSource) {
      EXPECT_TRUE(ReadTestFile(Installed(copy)) == base);
    }
    const bool indexAsked = row.change != Change::SecondCopy && row.damage != Damage::NoStoreInRecord;
    EXPECT_EQ(requests.Requested(release_, "files/" + target + ".gz", !patched), !patched);
    EXPECT_EQ(requests.Requested(release_, "store/" + IndexObjectPath(digest), indexAsked), indexAsked);
    // A chunk is asked for only when the old version lacks it, and never when the index was not
    // there to name it.
    const bool chunksAsked = indexAsked && row.damage != Damage::NoIndex && row.damage != Damage::IndexDamaged &&
                             row.damage != Damage::NoStoreOnServer;
    // The damaged chunk is the last the old version lacks, so every one of them is asked for.
    for (const ChunkRef& ref : index.chunks) {
      bool wanted = chunksAsked && !had.count(ref.sha256);
      EXPECT_EQ(requests.Requested(release_, "store/" + ChunkObjectPath(ref.sha256), wanted), wanted) << ref.sha256;
    }

    std::string fallback = target + ": se baja entero (";
    if (row.fallback) {
      EXPECT_EQ(Count(log, fallback + row.fallback), 1u) << log;
    } else {
      EXPECT_EQ(Count(log, fallback), 0u) << log;
    }
    // What came which way: the copied bytes are exactly the chunks the two versions share, and a
    // patched file's whole gzip never counts.
    std::string transferred = TransferredLine();
    ASSERT_FALSE(transferred.empty());
    std::string wholeGzip = std::to_string(ReadTestFile(PublishedGzipPath(published_, target)).size());
    if (row.change == Change::SecondCopy && patched) {
      EXPECT_EQ(transferred, U8(FormatText(kLogTransferred, 0, 0, (uint64_t)base.size())));
    } else if (patched) {
      EXPECT_NE(transferred.find(" 0 en archivos enteros, " + std::to_string(sharedBytes) + " copiados"),
                std::string::npos)
          << transferred;
      std::printf("[ patched  ] %s: %s; the whole gzip is %s bytes\n", row.name, transferred.c_str(),
                  wholeGzip.c_str());
    } else {
      EXPECT_EQ(transferred, U8(FormatText(kLogTransferred, 0, wholeGzip, 0)));
    }

    // Nothing of the old version is left to patch from any more: a second session does nothing.
    Run(NginxUrl());
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
    EXPECT_EQ(board_.filesUpdated.load(), 0);
  }
}

// A release that moves files to other folders retires their old paths and lists the new ones with
// the same digests. With a store to patch from, every moved file, small or large, is copied from
// its old path, which is deleted only once the downloads have ended: none of them is fetched.
// Without a store the session behaves as it always has: the old paths go first and the moved
// files come whole. A session that fails keeps the old paths for the next one, which copies what
// is left and then deletes them.
TEST_F(UpdateSessionThreadsSha256, MovedFilesAreCopiedFromTheirRetiredPaths) {
  enum class Server { Store, NoStoreInRecord, AFileMissingAtFirst };
  struct Row {
    const char* name;
    Server server;
  };
  const Row rows[] = {
      {"record with a store", Server::Store},
      {"record without a store", Server::NoStoreInRecord},
      {"another file missing in the first session", Server::AFileMissingAtFirst},
  };
  // Twenty files: every fifth one above the store's threshold, one of them empty.
  struct Moved {
    std::string from;
    std::string to;
    std::string bytes;
  };
  std::vector<Moved> moved;
  uint64_t movedBytes = 0;
  for (int i = 0; i < 20; ++i) {
    size_t size = i % 5 == 0 ? (size_t)kStoreFileThreshold + 4096 * i : i == 3 ? 0 : 700 * i;
    std::string name = "f " + std::to_string(i) + ".bin";
    moved.push_back({"Viejo/Sub " + std::to_string(i % 4) + "/" + name,
                     "Nuevo/" + std::to_string(i % 3) + "/Más hondo/" + name, GameBytes(size, 80 + i)});
    movedBytes += size;
  }
  const std::string changed = "Data/otro.bin";
  const std::string kept = U8(FormatText(kLogRetiredKept, moved.size()));

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::map<std::string, std::string> first = {{"Main.exe", GameBytes(5000, 79)}, {changed, GameBytes(3000, 78)}};
    for (const Moved& m : moved) first[m.from] = m.bytes;
    ASSERT_NO_FATAL_FAILURE(StartWithInstalledRelease(first));
    // As if the first release had been installed an hour ago: a session that fails leaves the files
    // written since the last mark in doubt, and the next one could not take the old files' records
    // as leads. Files installed long before are what players have.
    {
      constexpr uint64_t kHour = 36000000000ULL;
      VerificationCache cache;
      LoadCache(Install(), &cache);
      for (const Moved& m : moved) {
        platform::PathInfo info;
        ASSERT_TRUE(platform::GetPathInfo(Installed(m.from), &info));
        ASSERT_TRUE(platform::SetWriteTime(Installed(m.from), info.writeTime - kHour));
        cache[m.from].writeTime = info.writeTime - kHour;
      }
      SaveCache(Install(), cache, 1);
    }

    for (const Moved& m : moved) {
      Remove(m.from);
      Put(m.to, m.bytes);
    }
    Put(changed, GameBytes(3100, 77));
    Publish(2);
    if (row.server == Server::NoStoreInRecord) {
      ASSERT_NO_FATAL_FAILURE(RemoveStoreFromRecord());
    }

    AccessLog requests;
    if (row.server == Server::AFileMissingAtFirst) {
      std::u16string gz = PublishedGzipPath(published_, changed);
      std::string bytes = ReadTestFile(gz);
      ASSERT_TRUE(platform::DeleteRegularFile(gz));
      Run(NginxUrl());
      ASSERT_EQ(board_.phase.load(), UpdatePhase::Failed);
      EXPECT_EQ(board_.filesDeleted.load(), 0);
      for (const Moved& m : moved) EXPECT_TRUE(platform::PathExists(Installed(m.from))) << m.from;
      EXPECT_EQ(Count(Log(), kept + "\r\n"), 1u) << Log();
      WriteTestFile(gz, bytes);
    }
    Run(NginxUrl());
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
    ExpectInstalled();
    std::string log = Log();
    const bool fetched = row.server == Server::NoStoreInRecord;
    for (const Moved& m : moved) {
      EXPECT_FALSE(platform::PathExists(Installed(m.from))) << m.from;
      EXPECT_EQ(requests.Requested(release_, "files/" + PercentEncodePath(m.to) + ".gz", fetched), fetched) << m.to;
    }
    EXPECT_TRUE(requests.Requested(release_, "files/" + PercentEncodePath(changed) + ".gz", true));
    EXPECT_EQ(CacheFile().find("Viejo/"), std::string::npos);
    EXPECT_NE(log.find(", borrados " + std::to_string(moved.size()) + "\r\n", log.find("listo: parche v2, ")),
              std::string::npos)
        << log;
    if (row.server == Server::AFileMissingAtFirst) continue;

    // The old paths are deleted before the downloads without a store, after them with one; each
    // line counts what was deleted by then.
    std::string downloads = std::to_string(moved.size() + 1);
    // The verified line, whole, and the line after it.
    size_t at = log.find("verificado: faltan " + downloads + " archivos (");
    ASSERT_NE(at, std::string::npos) << log;
    size_t after = log.find("\r\n", at) + 2;
    std::string verified = log.substr(at, after - 2 - at);
    std::string next = log.substr(after, log.find("\r\n", after) - after);
    std::string changedGzip = std::to_string(ReadTestFile(PublishedGzipPath(published_, changed)).size());
    auto endsWith = [](const std::string& text, const std::string& end) {
      return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    if (fetched) {
      EXPECT_TRUE(endsWith(verified, " MB comprimidos), borrados " + std::to_string(moved.size()))) << log;
      EXPECT_EQ(Count(log, kept), 0u) << log;
    } else {
      EXPECT_TRUE(endsWith(verified, " MB comprimidos), borrados 0")) << log;
      EXPECT_TRUE(endsWith(next, kept)) << log;
      EXPECT_EQ(Count(log, U8(FormatText(kLogTransferred, 0, changedGzip, movedBytes)) + "\r\n"), 1u) << log;
    }
    EXPECT_EQ(Count(log, "listo: parche v2, bajados " + downloads + ", borrados " + std::to_string(moved.size())), 1u)
        << log;
  }
}

// A patch caught at the moment it waits for a chunk from the store (the scripted server holds the
// store's chunks back until told): the old version has been cut by then, and its chunks after the
// first changed one are not copied yet. An old version that changes in that moment is no source any
// more: the file comes whole, with one log line saying why. A cancel in that moment stops the
// session as one during any download does: the old version stays as it was, with no temporary file.
TEST_F(UpdateSessionThreadsSha256, APatchWaitingForAChunk) {
  enum class Act { ChangeOldVersion, Cancel };
  struct Row {
    const char* name;
    Act act;
  };
  const Row rows[] = {
      {"old version changed", Act::ChangeOldVersion},
      {"cancelled", Act::Cancel},
  };
  // Bytes inserted near the start: the first chunk is fetched before any old chunk is copied.
  const std::string base = GameBytes((size_t)(4 * kStoreFileThreshold), 71);
  std::string next = base;
  next.insert(1000, GameBytes(3000, 72));
  const std::string big = "Data/grande.pak";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(StartWithInstalledRelease({{"Main.exe", GameBytes(5000, 70)}, {big, base}}));
    Put(big, next);
    Publish(2);

    const std::u16string waiting = published_ + u"\\gate.waiting";
    StartUpdateSessionWith(Params(ScriptedUrl("gate")));
    while (!platform::PathExists(waiting) && !WaitForUpdateSession(1)) {
    }
    ASSERT_TRUE(platform::PathExists(waiting)) << Error() << "\n" << Log();
    const std::u16string old = Installed(big);
    switch (row.act) {
      case Act::ChangeOldVersion:
        // Inside the old version's last chunk, which the new version shares.
        ASSERT_TRUE(platform::OverwriteInPlace(old, base.size() - 100, "otra cosa"));
        break;
      case Act::Cancel:
        board_.cancelRequested.store(true);
        break;
    }
    WriteTestFile(published_ + u"\\gate.open", "");
    ASSERT_TRUE(WaitForUpdateSession(60000));
    std::string log = Log();
    const std::string fallback = big + ": se baja entero (";
    if (row.act == Act::ChangeOldVersion) {
      ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
      ExpectInstalled();
      EXPECT_EQ(board_.bytesDone.load(), board_.bytesTotal.load());
      EXPECT_EQ(Count(log, fallback), 1u) << log;
      EXPECT_EQ(Count(log, fallback + U8(FormatText(kPatchSourceChanged, old)) + ")\r\n"), 1u) << log;
    } else {
      EXPECT_EQ(board_.phase.load(), UpdatePhase::Downloading);
      EXPECT_EQ(GetError(board_), u"");
      EXPECT_TRUE(ReadTestFile(old) == base);
      ExpectNoTemporaries();
      EXPECT_EQ(CacheFile().substr(0, 3), "v0\n");
      EXPECT_EQ(Count(log, fallback), 0u) << log;
      EXPECT_EQ(log.find("listo: "), std::string::npos) << log;
    }
  }
}

// A moved file's old path holds room that deleting it first would have freed. When the disk is
// short, the session gives that room back before it reports the shortage: the old path is deleted,
// as a session without a store deletes it, and the next session fetches the moved file.
TEST_F(UpdateSessionThreadsSha256, RetiredFilesAreNotKeptWhenTheDiskIsShort) {
  ASSERT_NO_FATAL_FAILURE(
      StartWithInstalledRelease({{"Viejo/movido.bin", GameBytes(3000, 1)}, {"Main.exe", GameBytes(1000, 2)}}));
  Remove("Viejo/movido.bin");
  Put("Nuevo/movido.bin", GameBytes(3000, 1));
  Publish(2);
  UpdateSessionParams params = Params(NginxUrl());
  params.freeSpace = FakeFreeSpace;

  gFakeFreeBytes = 0;
  RunWith(params);
  EXPECT_EQ(board_.phase.load(), UpdatePhase::Failed);
  EXPECT_EQ(Error().find("No hay espacio en el disco: "), 0u) << Error();
  EXPECT_FALSE(platform::PathExists(Installed("Viejo/movido.bin")));
  EXPECT_EQ(board_.filesDeleted.load(), 1);

  gFakeFreeBytes = 1ULL << 40;
  RunWith(params);
  ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
  ExpectInstalled();
}

namespace {

// What a download cut by a kill, a power loss or a cancel left in "<target>.crvdl" of a large file,
// met by the next session: the new file's first bytes are resumed from in place (only the chunks
// after them travel, never the whole gzip, with or without an old version to copy from); bytes
// that are not the file's are of no use and the file still comes right; a leftover whose file is
// up to date or gone from the manifest is deleted. Each row ends with the release in place, no
// ".crvdl" and no list of cut downloads left.
TEST_F(UpdateSessionThreadsSha256, CutLargeDownloadsAreResumedOrDeleted) {
  const uint64_t size = 4 * kStoreFileThreshold;
  const std::string base = GameBytes((size_t)size, 71);
  std::string changed = base;
  changed[(size_t)(size / 2)] ^= 0x5A;
  const std::string big = "Data/grande.pak";

  enum class Before { Nothing, OldVersion, UpToDate, Retired };
  enum class Leftover { NewStart, Garbage };
  struct Row {
    const char* name;
    Before before;
    Leftover leftover;
    uint64_t leftoverBytes;
  };
  const Row rows[] = {
      {"first 90% of the new file, no old version", Before::Nothing, Leftover::NewStart, size * 9 / 10},
      {"the whole new file, not yet renamed", Before::Nothing, Leftover::NewStart, size},
      {"first 30% of the new file and the old version", Before::OldVersion, Leftover::NewStart, size * 3 / 10},
      {"garbage, no old version", Before::Nothing, Leftover::Garbage, size * 9 / 10},
      {"garbage and the old version", Before::OldVersion, Leftover::Garbage, size * 9 / 10},
      {"file up to date", Before::UpToDate, Leftover::NewStart, size / 2},
      {"file gone from the manifest", Before::Retired, Leftover::NewStart, size / 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartAfresh();
    Put("Main.exe", GameBytes(5000, 70));
    if (row.before != Before::Nothing) {
      Put(big, base);
      Publish(1);
      Run(NginxUrl());
      ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
    }
    if (row.before == Before::Retired) {
      Remove(big);
    } else if (row.before != Before::UpToDate) {
      Put(big, changed);
    }
    Publish(2);
    const std::string& next = row.before == Before::UpToDate ? base : changed;

    std::u16string leftover = Installed(big) + u".crvdl";
    std::string left = row.leftover == Leftover::NewStart ? next.substr(0, (size_t)row.leftoverBytes)
                                                           : GameBytes((size_t)row.leftoverBytes, 72);
    WriteTestFile(leftover, left);
    // As the cut session listed it before its downloads began.
    WriteTestFile(WorkFilePath(Install(), kCutDownloadsName), big + "\n");

    const bool toDownload = row.before != Before::UpToDate && row.before != Before::Retired;
    // The chunks the leftover holds whole and right from its start, and which of the rest the old
    // version has.
    const std::string digest = Digest(next);
    ChunkIndex index;
    if (toDownload) {
      std::u16string indexFile;
      ASSERT_TRUE(ManifestPathToLocal(published_, "store/" + IndexObjectPath(digest), &indexFile));
      ASSERT_TRUE(ParseChunkIndex(ReadTestFile(indexFile), &index));
    }
    std::set<std::string> had;
    if (row.before == Before::OldVersion) {
      std::vector<ChunkRef> oldChunks;
      ChunkHasher hasher(index.params);
      hasher.Feed(base.data(), base.size(), &oldChunks);
      hasher.Finish(&oldChunks);
      for (const ChunkRef& ref : oldChunks) had.insert(ref.sha256);
    }
    size_t kept = 0;
    uint64_t keptBytes = 0;
    if (row.leftover == Leftover::NewStart) {
      while (kept < index.chunks.size() && keptBytes + index.chunks[kept].length <= row.leftoverBytes) {
        keptBytes += index.chunks[kept++].length;
      }
    }
    uint64_t copiedAfter = 0;
    for (size_t i = kept; i < index.chunks.size(); ++i) {
      if (had.count(index.chunks[i].sha256)) copiedAfter += index.chunks[i].length;
    }

    // The free-space check asks for the files to download and the headroom, less what the
    // leftover already holds, since it grows in place: one byte less is refused, leaving it be.
    UpdateSessionParams params = Params(NginxUrl());
    params.freeSpace = FakeFreeSpace;
    if (toDownload) {
      uint64_t sizes = next.size() + (row.before == Before::Nothing ? files_["Main.exe"].size() : 0);
      gFakeFreeBytes = sizes - row.leftoverBytes + 209715200 - 1;
      RunWith(params);
      ASSERT_EQ(board_.phase.load(), UpdatePhase::Failed);
      EXPECT_EQ(Error().find("No hay espacio en el disco"), 0u) << Error();
      EXPECT_EQ(ReadTestFile(leftover), left);
      ++gFakeFreeBytes;
    }
    AccessLog requests;
    RunWith(params);
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
    ExpectInstalled();
    EXPECT_FALSE(platform::PathExists(leftover));
    EXPECT_FALSE(platform::PathExists(WorkFilePath(Install(), kCutDownloadsName)));
    EXPECT_EQ(board_.bytesDone.load(), board_.bytesTotal.load());
    std::string log = Log();
    if (!toDownload) {
      EXPECT_EQ(board_.filesUpdated.load(), 0);
      EXPECT_EQ(Count(log, "se sigue desde"), 0u) << log;
      continue;
    }

    const bool resumed = kept > 0;
    const bool patched = resumed || row.before == Before::OldVersion;
    EXPECT_EQ(requests.Requested(release_, "files/" + big + ".gz", !patched), !patched);
    EXPECT_TRUE(requests.Requested(release_, "store/" + IndexObjectPath(digest), true));
    for (size_t i = 0; i < index.chunks.size(); ++i) {
      const ChunkRef& ref = index.chunks[i];
      bool wanted = patched && i >= kept && !had.count(ref.sha256);
      EXPECT_EQ(requests.Requested(release_, "store/" + ChunkObjectPath(ref.sha256), wanted), wanted) << i;
    }
    EXPECT_EQ(Count(log, big + ": se sigue desde "), resumed ? 1u : 0u) << log;
    if (resumed) {
      EXPECT_EQ(Count(log, U8(FormatText(kLogResumed, Utf8ToWide(big), keptBytes)) + "\r\n"), 1u) << log;
    }
    std::string useless = big + ": se baja entero (" + U8(FormatText(kPatchLeftoverUseless, leftover)) + ")";
    EXPECT_EQ(Count(log, useless), patched ? 0u : 1u) << log;

    // The kept bytes count as copied from the folder; whatever travelled as chunks is less than
    // the whole gzip.
    std::string transferred = TransferredLine();
    ASSERT_FALSE(transferred.empty());
    uint64_t wholeGzip = ReadTestFile(PublishedGzipPath(published_, big)).size();
    // Main.exe comes whole into an empty folder.
    uint64_t otherGzips = row.before == Before::Nothing ? ReadTestFile(PublishedGzipPath(published_, "Main.exe")).size() : 0;
    if (patched) {
      EXPECT_NE(transferred.find(" " + std::to_string(otherGzips) + " en archivos enteros, " +
                                 std::to_string(keptBytes + copiedAfter) + " copiados"),
                std::string::npos)
          << transferred;
      uint64_t chunkBytes = std::stoull(transferred.substr(7));
      EXPECT_LT(chunkBytes, wholeGzip) << transferred;
      std::printf("[ resumed  ] %s: %s; the whole gzip is %llu bytes\n", row.name, transferred.c_str(),
                  (unsigned long long)wholeGzip);
    } else {
      EXPECT_EQ(transferred, U8(FormatText(kLogTransferred, 0, wholeGzip + otherGzips, 0)));
    }
  }
}

// A cancel in the middle of a large file's whole gzip keeps what came in "<target>.crvdl", the
// file's first bytes; the next session goes on from there and fetches less than the whole gzip.
// A small file's download is never kept.
TEST_F(UpdateSessionThreadsSha256, ACancelledLargeDownloadIsResumedByTheNextSession) {
  const std::string big = "Data/grande.pak";
  // Just below the store's threshold: fetched whole, and never kept when cut.
  const std::string small = "Data/chico.bin";
  Put(small, GameBytes((size_t)(kStoreFileThreshold - 1), 81));
  Put(big, GameBytes((size_t)(4 * kStoreFileThreshold), 82));
  Publish(3);
  uint64_t wholeGzip = ReadTestFile(PublishedGzipPath(published_, big)).size();
  uint64_t smallGzip = ReadTestFile(PublishedGzipPath(published_, small)).size();

  // The scripted server trickles the gzips out, both at once at the same pace; the cancel comes
  // when about half of the small one has arrived, and an eighth of the large one.
  StartUpdateSessionWith(Params(ScriptedUrl("slow")));
  ASSERT_TRUE(AwaitPhase(board_, UpdatePhase::Downloading)) << Error();
  while ((uint64_t)board_.bytesDone.load() < smallGzip && !WaitForUpdateSession(1)) {
  }
  board_.cancelRequested.store(true);
  ASSERT_TRUE(WaitForUpdateSession(10000));
  ASSERT_EQ(board_.phase.load(), UpdatePhase::Downloading) << Error();
  EXPECT_FALSE(platform::PathExists(Installed(small)));
  EXPECT_FALSE(platform::PathExists(Installed(small) + u".crvdl"));
  std::u16string leftover = Installed(big) + u".crvdl";
  ASSERT_TRUE(platform::PathExists(leftover));
  std::string left = ReadTestFile(leftover);
  EXPECT_GT(left.size(), 0u);
  EXPECT_TRUE(files_[big].compare(0, left.size(), left) == 0) << "the leftover is not the file's start";
  EXPECT_EQ(ReadTestFile(WorkFilePath(Install(), kCutDownloadsName)), big + "\n");

  AccessLog requests;
  Run(NginxUrl());
  ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
  ExpectInstalled();
  EXPECT_FALSE(platform::PathExists(WorkFilePath(Install(), kCutDownloadsName)));
  EXPECT_FALSE(requests.Requested(release_, "files/" + big + ".gz", false));
  std::string log = Log();
  EXPECT_EQ(Count(log, big + ": se sigue desde "), 1u) << log;
  std::string transferred = TransferredLine();
  ASSERT_FALSE(transferred.empty());
  EXPECT_LT(std::stoull(transferred.substr(7)), wholeGzip) << transferred;
  std::printf("[ resumed  ] after a cancel at %zu bytes: %s; the whole gzip is %llu bytes\n", left.size(),
              transferred.c_str(), (unsigned long long)wholeGzip);
}

}  // namespace

namespace {

// A line that drops every transfer once, halfway: the large file's whole gzip is cut and kept, and
// every chunk after it is cut once too. Each attempt that still adds a chunk goes on from the
// last, so the file arrives, never fetched whole again; fetching it again from the start would
// give up after three attempts.
TEST_F(UpdateSessionThreadsSha256, ALargeFileArrivesOverALineThatDropsEveryTransferOnce) {
  const std::string big = "Data/grande.pak";
  Put(big, GameBytes((size_t)(2 * kStoreFileThreshold), 91));
  Publish(4);
  Run(ScriptedUrl("reset-once"));
  ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << Error();
  ExpectInstalled();
  EXPECT_EQ(board_.bytesDone.load(), board_.bytesTotal.load());
  std::string log = Log();
  EXPECT_GE(Count(log, big + ": se sigue desde "), 2u) << log;
  EXPECT_EQ(Count(log, big + ": se baja entero"), 0u) << log;
  EXPECT_GT(Count(log, "reintento " + big + ": "), 2u) << log;
}

}  // namespace
