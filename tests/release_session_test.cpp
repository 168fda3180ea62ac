// Whole update sessions against releases that carry a release record, served by the test nginx:
// the record and its signature against the key in force, the manifest the record names (kept in
// ".launcher" or fetched), the rollback floor, and which documents the session asked the server
// for (nginx's access log). Each row starts from its own folder and its own site on the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/release_step.h"
#include "engine/session_mark.h"
#include "engine/settled_release.h"
#include "engine/update_session.h"
#include "helpers/game_bytes.h"
#include "helpers/served_files.h"
#include "helpers/signed_release.h"
#include "helpers/temp_folder.h"
#include "helpers/test_servers.h"
#include "pipeline/file_fetch.h"
#include "platform/file_sharing.h"
#include "platform/files.h"
#include "records/verification_cache.h"
#include "support/format.h"
#include "support/log.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/work_folder.h"

namespace {

std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// A file an earlier release had and every release here retires.
constexpr char kRetired[] = "Data/viejo.bin";
// How much later a touched file's write time is: a minute, in file-time units (100 ns).
constexpr uint64_t kTouchedLater = 600000000ULL;

// A small release: two files whose bytes depend on the version, and the manifest that lists them.
struct Release {
  int32_t version = 0;
  std::vector<std::pair<std::string, std::string>> files;
  std::string manifest;
};

Release MakeRelease(int32_t version) {
  Release release;
  release.version = version;
  release.files = {{"Main.exe", GameBytes(5000, version)}, {"Data/mapa.map", GameBytes(20000, 100 + version)}};
  return release;
}

class ReleaseSessionThreads : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(AccessLog().usable()) << "CORVANE_TEST_ACCESS_LOG is not set: start the servers with start.sh";
    ASSERT_TRUE(signer_.Generate());
    ASSERT_TRUE(otherSigner_.Generate());
  }
  void TearDown() override {
    for (const std::string& site : sites_) platform::RemoveTree(servers_.www + u"\\" + Utf8ToWide(site));
  }

  std::string NewSite() {
    sites_.push_back(temp_.Name() + "-" + std::to_string(sites_.size()));
    return sites_.back();
  }
  std::u16string SiteFolder(const std::string& site) const { return servers_.www + u"\\" + Utf8ToWide(site); }
  std::string Url(const std::string& site) const {
    return "http://127.0.0.1:" + std::to_string(servers_.http) + "/" + site + "/";
  }

  // The release's gzips and its manifest on the site; the manifest is kept in release->manifest.
  void Serve(const std::string& site, Release* release) {
    std::string files;
    for (const auto& [path, bytes] : release->files) {
      uint64_t csize = ServeGzip(servers_.www, site, "files/" + path, bytes);
      files += std::string(files.empty() ? "" : ",\n") + "{\"path\":\"" + path + "\",\"sha256\":\"" + DigestOf(bytes) +
               "\",\"size\":" + std::to_string(bytes.size()) + ",\"csize\":" + std::to_string(csize) + "}";
    }
    release->manifest = "{\"version\":" + std::to_string(release->version) + ",\"files\":[\n" + files +
                        "],\n\"delete\":[\"" + kRetired + "\"]}\n";
    ServeFile(servers_.www, site, "manifest.json", release->manifest);
  }

  void Run(const std::u16string& install, const std::string& site, bool withKey) {
    UpdateSessionParams params;
    params.board = &board_;
    params.installDir = install;
    params.baseUrl = Url(site);
    params.anchors = anchors_;
    params.readTimeoutMs = 10000;
    if (withKey) params.releaseKey = signer_.PublicKey();
    platform::CreateFolder(install);
    ResetBoard(board_);
    RunUpdateSession(params);
  }

  // Every file of the release is in the folder with its bytes; none of them is.
  static bool Holds(const std::u16string& install, const Release& release) {
    for (const auto& [path, bytes] : release.files) {
      std::u16string local;
      if (!ManifestPathToLocal(install, path, &local) || !platform::PathExists(local) || ReadTestFile(local) != bytes) {
        return false;
      }
    }
    return true;
  }
  static bool HoldsNone(const std::u16string& install, const Release& release) {
    for (const auto& [path, bytes] : release.files) {
      std::u16string local;
      if (ManifestPathToLocal(install, path, &local) && platform::PathExists(local)) return false;
    }
    return true;
  }

  SigningKey signer_;
  SigningKey otherSigner_;
  StatusBoard board_;
  TempFolder temp_;
  std::vector<std::string> sites_;
};

// What the server offers next to the release's files.
enum class Served {
  NoRecord,
  Signed,              // a record and its signature by the session's key
  Unsigned,            // a record and no signature
  SignedByOtherKey,
  SignatureOfOtherBytes,  // by the right key, of the record with a space added
  TruncatedSignature,
  UnreadableRecord,    // signed, but of a format this launcher does not know
};

// What the folder holds before the session.
enum class Before {
  Nothing,
  Release9,             // a signed release 9, installed by a session with the key
  Release9KeptDamaged,  // the same, then one byte of the kept manifest changed on the disk
};

TEST_F(ReleaseSessionThreads, ServerStates) {
  const std::string notSigned = U8(kErrorReleaseNotSigned);
  const std::string damaged = U8(kErrorManifestDamaged);
  struct Row {
    const char* name;
    bool key;
    Before before;
    Served served;
    int32_t version;       // the served release's
    bool manifestMatches;  // the served manifest.json is the one the record names
    std::string error;     // empty: the session ends up to date
    std::u16string_view logged;  // a line the log must hold
    bool manifestRequested;
  } rows[] = {
      {"no record and no key: the session as it always was", false, Before::Nothing, Served::NoRecord, 9, true, "",
       kLogNoReleaseRecord, true},
      {"no record with a key", true, Before::Nothing, Served::NoRecord, 9, true, notSigned, kLogRefusedNoRecord, false},
      {"signed record, no kept manifest", true, Before::Nothing, Served::Signed, 9, true, "", kLogManifestFromServer,
       true},
      {"signed record naming the kept manifest", true, Before::Release9, Served::Signed, 9, true, "", kLogManifestKept,
       false},
      {"signed record of the next release", true, Before::Release9, Served::Signed, 10, true, "",
       kLogManifestFromServer, true},
      {"manifest that is not the record's", true, Before::Nothing, Served::Signed, 9, false, damaged,
       u"rechazado: manifest.json (", true},
      {"manifest that is not the record's, no key", false, Before::Nothing, Served::Unsigned, 9, false, damaged,
       u"rechazado: manifest.json (", true},
      {"unsigned record without a key", false, Before::Nothing, Served::Unsigned, 9, true, "", kLogManifestFromServer,
       true},
      {"record signed with another key", true, Before::Nothing, Served::SignedByOtherKey, 9, true, notSigned,
       kLogRefusedBadSignature, false},
      {"signature of other bytes", true, Before::Nothing, Served::SignatureOfOtherBytes, 9, true, notSigned,
       kLogRefusedBadSignature, false},
      {"truncated signature", true, Before::Nothing, Served::TruncatedSignature, 9, true, notSigned,
       kLogRefusedBadSignature, false},
      {"no signature with a key", true, Before::Nothing, Served::Unsigned, 9, true, notSigned, kLogRefusedNoSignature,
       false},
      {"record older than the installed release", true, Before::Release9, Served::Signed, 8, true,
       U8(FormatText(kErrorReleaseRollback, 8, 9)), u"ERROR: El servidor ofrece una versión", false},
      {"kept manifest damaged on the disk", true, Before::Release9KeptDamaged, Served::Signed, 9, true, "",
       kLogKeptManifestStale, true},
      {"record of another format", true, Before::Nothing, Served::UnreadableRecord, 9, true,
       U8(kErrorReleaseDamaged), kLogRefusedRecordDamaged, false},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string site = NewSite();
    std::u16string install = temp_.Child(u"install" + Utf8ToWide(std::to_string(index++)));
    std::u16string keptManifest = WorkFilePath(install, kKeptManifestName);
    std::u16string keptRecord = WorkFilePath(install, kKeptReleaseName);

    Release previous = MakeRelease(9);
    if (row.before != Before::Nothing) {
      AccessLog log;
      Serve(site, &previous);
      std::string record = ReleaseRecordText(9, previous.manifest);
      WriteRelease(SiteFolder(site), record, SignatureOf(signer_, record));
      Run(install, site, true);
      ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << U8(GetError(board_));
      ASSERT_TRUE(Holds(install, previous));
      EXPECT_EQ(ReadTestFile(keptManifest), previous.manifest);
      EXPECT_EQ(ReadTestFile(keptRecord), record);
      // Its request is logged before the row's session starts counting.
      ASSERT_TRUE(log.Requested(site, "manifest.json", true));
      if (row.before == Before::Release9KeptDamaged) {
        std::string kept = previous.manifest;
        kept[kept.find("\"size\":") + 7] ^= 1;  // same size, another digit
        WriteTestFile(keptManifest, kept);
      }
    }
    WriteTestFile(install + u"\\Data\\viejo.bin", "retired");

    Release served = MakeRelease(row.version);
    Serve(site, &served);
    std::string record = ReleaseRecordText(row.version, served.manifest);
    if (!row.manifestMatches) ServeFile(servers_.www, site, "manifest.json", served.manifest + " ");
    switch (row.served) {
      case Served::NoRecord:
        break;
      case Served::Signed:
        WriteSignedRelease(SiteFolder(site), record, signer_, Signing::Good);
        break;
      case Served::Unsigned:
        WriteSignedRelease(SiteFolder(site), record, signer_, Signing::None);
        break;
      case Served::SignedByOtherKey:
        WriteSignedRelease(SiteFolder(site), record, otherSigner_, Signing::Good);
        break;
      case Served::SignatureOfOtherBytes:
        WriteSignedRelease(SiteFolder(site), record, signer_, Signing::OtherBytes);
        break;
      case Served::TruncatedSignature: {
        std::string signature = SignatureOf(signer_, record);
        WriteRelease(SiteFolder(site), record, signature.substr(0, signature.size() - 1));
        break;
      }
      case Served::UnreadableRecord: {
        std::string other = record;
        other.replace(other.find("\"format\": 1"), 11, "\"format\": 2");
        WriteRelease(SiteFolder(site), other, SignatureOf(signer_, other));
        break;
      }
    }

    AccessLog log;
    Run(install, site, row.key);
    std::string sessionLog = ReadTestFile(WorkFilePath(install, kLogFileName));
    EXPECT_NE(sessionLog.find(U8(row.logged)), std::string::npos) << sessionLog;
    bool succeeded = row.error.empty();
    if (succeeded) {
      EXPECT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << U8(GetError(board_));
      EXPECT_TRUE(Holds(install, served));
    } else {
      EXPECT_EQ(board_.phase.load(), UpdatePhase::Failed);
      EXPECT_EQ(U8(GetError(board_)), row.error);
      EXPECT_NE(sessionLog.find("ERROR: " + row.error + "\r\n"), std::string::npos) << sessionLog;
      // Nothing of the refused release is installed: the folder holds what it held.
      if (row.before == Before::Nothing) {
        EXPECT_TRUE(HoldsNone(install, served));
      } else {
        EXPECT_TRUE(Holds(install, previous));
      }
    }
    // Nothing is deleted by a refused release.
    EXPECT_EQ(platform::PathExists(install + u"\\Data\\viejo.bin"), !succeeded);
    EXPECT_EQ(log.Requested(site, "manifest.json", row.manifestRequested), row.manifestRequested);
    // A signature is only asked for when a key could check it.
    bool signatureAsked = row.key && row.served != Served::NoRecord;
    EXPECT_EQ(log.Requested(site, "release.json.sig", signatureAsked), signatureAsked);
    if (succeeded && row.served != Served::NoRecord) {
      // What the session keeps for the next one: the record's manifest and the highest record.
      EXPECT_EQ(ReadTestFile(keptManifest), served.manifest);
      EXPECT_EQ(ReadTestFile(keptRecord), record);
    }
    if (row.before != Before::Nothing && !succeeded) {
      EXPECT_EQ(ReadTestFile(keptRecord), ReleaseRecordText(9, previous.manifest));
    }
  }
}

// What the folder went through between a session that ended up to date and the next one, whose
// record names the same manifest.
enum class Since {
  Nothing,
  FileRewritten,         // a listed file now holds other bytes of its size (another write time)
  FileGone,              // a listed file deleted
  FileTouched,           // a listed file written again with the same bytes (another write time)
  RetiredBack,           // a file the manifest retires copied back
  PowerCutMidSession,    // an unfinished session's mark, and a file of other bytes with the old size and time
  CacheFromOlderLauncher,  // a file replaced and recorded, by a launcher that keeps no settled file
  SettledFileGone,       // a folder last brought up to date by a launcher that writes no settled file
  NextRelease,           // the server moved on to another manifest
};

// A start whose record names the manifest the folder was last found complete for reads no
// manifest and saves nothing, and any doubt about the folder takes it the whole way, which puts
// the folder right and leaves the next start settled again.
TEST_F(ReleaseSessionThreads, AnUnchangedFolderIsSettledWithoutItsManifest) {
  struct Row {
    const char* name;
    Since since;
    bool settled;           // the start goes by the cache file alone
    int32_t downloaded;     // files the session installs
    int32_t deleted;
    bool cacheKept;         // the cache file is left as it was: the start changed no record
  } rows[] = {
      {"nothing", Since::Nothing, true, 0, 0, true},
      {"a listed file rewritten", Since::FileRewritten, false, 1, 0, false},
      {"a listed file gone", Since::FileGone, false, 1, 0, false},
      {"a listed file touched", Since::FileTouched, false, 0, 0, false},
      {"a retired file back", Since::RetiredBack, false, 0, 1, false},
      {"a power cut in a later session", Since::PowerCutMidSession, false, 1, 0, false},
      {"a cache written by an older launcher", Since::CacheFromOlderLauncher, false, 1, 0, false},
      {"no settled file", Since::SettledFileGone, false, 0, 0, true},
      {"the next release", Since::NextRelease, false, 2, 0, false},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string site = NewSite();
    std::u16string install = temp_.Child(u"settled" + Utf8ToWide(std::to_string(index++)));
    std::u16string cacheFile = CacheFilePath(install);
    std::u16string keptRecord = WorkFilePath(install, kKeptReleaseName);

    Release release = MakeRelease(9);
    Serve(site, &release);
    std::string record = ReleaseRecordText(9, release.manifest);
    WriteSignedRelease(SiteFolder(site), record, signer_, Signing::Good);
    Run(install, site, true);
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << U8(GetError(board_));
    ASSERT_TRUE(platform::PathExists(WorkFilePath(install, kSettledReleaseName)));

    std::u16string map = install + u"\\Data\\mapa.map";
    uint64_t size = 0, writeTime = 0;
    ASSERT_TRUE(GetFileSizeAndTime(map, &size, &writeTime));
    std::string otherMap = GameBytes(20000, 55);
    switch (row.since) {
      case Since::Nothing:
        break;
      case Since::FileRewritten:
        WriteTestFile(map, otherMap);
        break;
      case Since::FileGone:
        ASSERT_TRUE(platform::DeleteRegularFile(install + u"\\Main.exe"));
        break;
      case Since::FileTouched:
        // Hashed and recorded anew: a start that kept the old record would hash it every time.
        ASSERT_TRUE(platform::SetWriteTime(map, writeTime + kTouchedLater));
        break;
      case Since::RetiredBack:
        WriteTestFile(install + u"\\Data\\viejo.bin", "retired");
        break;
      case Since::PowerCutMidSession:
        // Taken over from the clean end's mark, with the doubt dating from the first install.
        PutSessionMark(install, platform::ReadBootClock());
        WriteTestFile(map, otherMap);
        ASSERT_TRUE(platform::SetWriteTime(map, writeTime));
        break;
      case Since::CacheFromOlderLauncher: {
        // It installed another map and vouches for it, by its own size, time and digest.
        WriteTestFile(map, otherMap);
        ASSERT_TRUE(GetFileSizeAndTime(map, &size, &writeTime));
        VerificationCache cache;
        LoadCache(install, &cache);
        cache["Data/mapa.map"] = CacheRecord{size, writeTime, DigestOf(otherMap)};
        ASSERT_TRUE(SaveCache(install, cache, 9).whole);
        break;
      }
      case Since::SettledFileGone:
        ASSERT_TRUE(platform::DeleteRegularFile(WorkFilePath(install, kSettledReleaseName)));
        break;
      case Since::NextRelease:
        release = MakeRelease(10);
        Serve(site, &release);
        record = ReleaseRecordText(10, release.manifest);
        WriteSignedRelease(SiteFolder(site), record, signer_, Signing::Good);
        break;
    }
    platform::PathInfo cacheBefore, recordBefore;
    ASSERT_TRUE(platform::GetPathInfo(cacheFile, &cacheBefore));
    ASSERT_TRUE(platform::GetPathInfo(keptRecord, &recordBefore));

    AccessLog log;
    Run(install, site, true);
    std::string sessionLog = ReadTestFile(WorkFilePath(install, kLogFileName));
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << U8(GetError(board_));
    EXPECT_TRUE(Holds(install, release));
    EXPECT_FALSE(platform::PathExists(install + u"\\Data\\viejo.bin"));
    EXPECT_EQ(board_.filesUpdated.load(), row.downloaded);
    EXPECT_EQ(board_.patchVersion.load(), release.version);
    EXPECT_EQ(sessionLog.find(U8(kLogSettled)) != std::string::npos, row.settled) << sessionLog;
    // The whole way reads the kept manifest, unless the server has another one.
    bool keptRead = !row.settled && row.since != Since::NextRelease;
    EXPECT_EQ(sessionLog.find(U8(kLogManifestKept)) != std::string::npos, keptRead) << sessionLog;
    EXPECT_NE(sessionLog.find(U8(FormatText(kLogDone, release.version, row.downloaded, row.deleted))), std::string::npos)
        << sessionLog;
    bool fetched = row.since == Since::NextRelease;
    EXPECT_EQ(log.Requested(site, "manifest.json", fetched), fetched);
    EXPECT_EQ(ReadTestFile(keptRecord), record);
    platform::PathInfo cacheAfter;
    ASSERT_TRUE(platform::GetPathInfo(cacheFile, &cacheAfter));
    if (row.cacheKept) {
      EXPECT_EQ(cacheAfter.writeTime, cacheBefore.writeTime);
    } else {
      // Whatever changed is in the cache file: every listed file as its record says.
      VerificationCache cache;
      LoadCache(install, &cache);
      for (const auto& [path, recorded] : cache) {
        uint64_t fileSize = 0, fileTime = 0;
        std::u16string local;
        ASSERT_TRUE(ManifestPathToLocal(install, path, &local)) << path;
        EXPECT_TRUE(GetFileSizeAndTime(local, &fileSize, &fileTime)) << path;
        EXPECT_EQ(fileSize, recorded.size) << path;
        EXPECT_EQ(fileTime, recorded.writeTime) << path;
      }
    }
    if (row.settled) {
      // Nothing changed, so nothing was written.
      platform::PathInfo recordAfter;
      ASSERT_TRUE(platform::GetPathInfo(keptRecord, &recordAfter));
      EXPECT_EQ(recordAfter.writeTime, recordBefore.writeTime);
      continue;
    }

    // Put right, the folder is settled again for the next start.
    Run(install, site, true);
    sessionLog = ReadTestFile(WorkFilePath(install, kLogFileName));
    ASSERT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << U8(GetError(board_));
    EXPECT_NE(sessionLog.find(U8(kLogSettled)), std::string::npos) << sessionLog;
    EXPECT_TRUE(Holds(install, release));
  }
}

// The settled file is the session's word only when it reads whole: anything cut or mistyped is
// no word at all, and the session goes the whole way.
TEST(SettledRelease, ReadsOnlyWhole) {
  const std::string digest(64, 'a');
  const std::string head = digest + "\t1234\t9\t3\t2\t250\t133000000000000000\n";
  struct Row {
    const char* name;
    std::string text;
    bool reads;
    size_t retired;
  } rows[] = {
      {"head alone", head, true, 0},
      {"two retired paths", head + "Data/viejo.bin\nMúsica/tema 2.ogg\n", true, 2},
      {"a retired path cut short", head + "Data/viejo.bin\nMúsica/te", false, 0},
      {"head cut short", head.substr(0, head.size() - 1), false, 0},
      {"a field missing", digest + "\t1234\t9\t3\t2\t250\n", false, 0},
      {"a field too many", digest + "\t1234\t9\t3\t2\t250\t1\t2\n", false, 0},
      {"upper-case digest", std::string(64, 'A') + head.substr(64), false, 0},
      {"short digest", head.substr(1), false, 0},
      {"a sign in a number", digest + "\t-1234\t9\t3\t2\t250\t1\n", false, 0},
      {"an empty number", digest + "\t1234\t\t3\t2\t250\t1\n", false, 0},
      {"a version past 32 bits", digest + "\t1234\t4294967296\t3\t2\t250\t1\n", false, 0},
      {"empty", "", false, 0},
  };
  TempFolder temp;
  std::u16string install = temp.Child(u"settled-file");
  platform::CreateFolder(WorkFolderPath(install));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteTestFile(WorkFilePath(install, kSettledReleaseName), row.text);
    SettledRelease settled;
    ASSERT_EQ(ReadSettledRelease(install, &settled), row.reads);
    if (!row.reads) continue;
    EXPECT_EQ(settled.manifestSha256, digest);
    EXPECT_EQ(settled.manifestSize, 1234);
    EXPECT_EQ(settled.version, 9);
    EXPECT_EQ(settled.elements, 3u);
    EXPECT_EQ(settled.records, 2u);
    EXPECT_EQ(settled.cacheSize, 250u);
    EXPECT_EQ(settled.cacheWriteTime, 133000000000000000u);
    EXPECT_EQ(settled.retired.size(), row.retired);
    // What is written reads back the same.
    KeepSettledRelease(install, settled);
    EXPECT_EQ(ReadTestFile(WorkFilePath(install, kSettledReleaseName)), row.text);
  }
}

// What the server offers as "manifest.json.gz", and what the signed record says of it.
enum class GzipServed {
  NotNamed,        // on the server, but the record has no "gzip" member: an older publisher's record
  Good,            // the gzip of the manifest, named with its size
  Missing,         // named, not on the server
  Truncated,       // named with its full size, its second half missing
  Damaged,         // named, one byte of its compressed data changed
  OtherBytes,      // named with its own size, but the gzip of the manifest with its last byte changed:
                   // only the digest of what it decodes to tells it apart
  LongerThanNamed, // the right gzip, but the record names half its size
  TrailingBytes,   // the right gzip, named with its size, and bytes after it in the body
};

TEST_F(ReleaseSessionThreads, CompressedManifest) {
  const std::string fallback = U8(FormatText(kLogManifestGzipFallback, u""));
  const std::string fallbackTail = fallback.substr(fallback.find(';'));
  struct Row {
    const char* name;
    GzipServed gzip;
    bool manifestMatches;   // the served manifest.json is the one the record names
    bool gzipRequested;
    bool manifestRequested;
    std::string logged;     // a piece of a line the log must hold
    std::string error;      // empty: the session ends up to date
  } rows[] = {
      {"a record without the member: manifest.json as before", GzipServed::NotNamed, true, false, true,
       U8(kLogManifestFromServer), ""},
      {"the gzip named and served", GzipServed::Good, true, true, false, "manifest.json.gz: del servidor, ", ""},
      {"the gzip named and missing", GzipServed::Missing, true, true, true,
       U8(FormatText(kLogManifestGzipFallback, ServerAnsweredText(404))), ""},
      {"the gzip cut short", GzipServed::Truncated, true, true, true,
       U8(FormatText(kLogManifestGzipFallback, kManifestGzipDamaged)), ""},
      {"the gzip damaged", GzipServed::Damaged, true, true, true, fallbackTail, ""},
      {"the gzip of other bytes", GzipServed::OtherBytes, true, true, true, "manifest.json.gz: descomprime a ", ""},
      {"the gzip longer than the record says", GzipServed::LongerThanNamed, true, true, true,
       "manifest.json.gz: pasa de los ", ""},
      // Judged by what it decodes to, as every gzip is: what follows the gzip data is not looked at.
      {"bytes after the gzip", GzipServed::TrailingBytes, true, true, false, "manifest.json.gz: del servidor, ", ""},
      {"the gzip of other bytes, and manifest.json is not the record's either", GzipServed::OtherBytes, false, true,
       true, "rechazado: manifest.json (", U8(kErrorManifestDamaged)},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string site = NewSite();
    std::u16string install = temp_.Child(u"gzip" + Utf8ToWide(std::to_string(index++)));
    Release served = MakeRelease(9);
    Serve(site, &served);
    std::string gzip;
    if (row.gzip != GzipServed::Missing) {
      std::string plain = served.manifest;
      if (row.gzip == GzipServed::OtherBytes) plain.back() = ' ';
      ServeGzip(servers_.www, site, "manifest.json", plain);
      gzip = ReadTestFile(SiteFolder(site) + u"\\manifest.json.gz");
    }
    if (row.gzip == GzipServed::Truncated) ServeFile(servers_.www, site, "manifest.json.gz", gzip.substr(0, gzip.size() / 2));
    if (row.gzip == GzipServed::Damaged) {
      std::string damaged = gzip;
      damaged[damaged.size() / 2] ^= 0x55;
      ServeFile(servers_.www, site, "manifest.json.gz", damaged);
    }
    if (row.gzip == GzipServed::TrailingBytes) {
      ServeFile(servers_.www, site, "manifest.json.gz", gzip + std::string(300, 'x'));
    }
    if (!row.manifestMatches) ServeFile(servers_.www, site, "manifest.json", served.manifest + "  ");
    std::string record = ReleaseRecordText(9, served.manifest);
    if (row.gzip != GzipServed::NotNamed) {
      size_t named = row.gzip == GzipServed::LongerThanNamed ? gzip.size() / 2 : gzip.size();
      if (row.gzip == GzipServed::Missing) named = 100;
      const std::string member = "{\"manifest\": {";
      ASSERT_EQ(record.find(member), 0u) << record;
      record.insert(member.size(), "\"gzip\": " + std::to_string(named) + ", ");
    }
    WriteSignedRelease(SiteFolder(site), record, signer_, Signing::Good);

    AccessLog log;
    Run(install, site, true);
    std::string sessionLog = ReadTestFile(WorkFilePath(install, kLogFileName));
    EXPECT_NE(sessionLog.find(row.logged), std::string::npos) << sessionLog;
    EXPECT_EQ(log.Requested(site, "manifest.json.gz", row.gzipRequested), row.gzipRequested);
    EXPECT_EQ(log.Requested(site, "manifest.json", row.manifestRequested), row.manifestRequested);
    if (row.error.empty()) {
      EXPECT_EQ(board_.phase.load(), UpdatePhase::UpToDate) << U8(GetError(board_));
      EXPECT_TRUE(Holds(install, served));
      // The manifest is kept as the record names it, whichever way it travelled.
      EXPECT_EQ(ReadTestFile(WorkFilePath(install, kKeptManifestName)), served.manifest);
      EXPECT_EQ(sessionLog.find("ERROR"), std::string::npos) << sessionLog;
    } else {
      EXPECT_EQ(board_.phase.load(), UpdatePhase::Failed);
      EXPECT_EQ(U8(GetError(board_)), row.error);
      EXPECT_TRUE(HoldsNone(install, served));
    }
    // One way or the other, never both ways twice.
    bool fellBack = row.gzipRequested && row.manifestRequested;
    EXPECT_EQ(sessionLog.find(fallbackTail) != std::string::npos, fellBack) << sessionLog;
  }
}

}  // namespace
