#include "pipeline/self_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/messages.h"
#include "engine/update_session.h"
#include "helpers/served_files.h"
#include "helpers/signed_release.h"
#include "helpers/temp_folder.h"
#include "helpers/test_servers.h"
#include "platform/file_sharing.h"
#include "platform/files.h"
#include "support/json.h"
#include "support/log.h"
#include "support/text.h"
#include "support/work_folder.h"

namespace {

constexpr char kOldLauncher[] = "the launcher that is running now";
constexpr char kFileName[] = "Corvane Launcher.exe";  // requested with %20 for the space

std::string Record(const std::string& version, const std::string& sha256, const std::string& size,
                   const std::string& file) {
  return "{\"version\": " + version + ", \"sha256\": \"" + sha256 + "\", \"size\": " + size + ", \"file\": \"" + file +
         "\"}";
}

// The record with a "padding" array that brings it to one value past the JSON reader's cap.
std::string RecordPastTheCap(const std::string& sha256, const std::string& size, const std::string& file) {
  std::string record = Record("3", sha256, size, file);
  record.pop_back();
  record += ", \"padding\": [";
  // The root, its five members and the padding's elements.
  for (size_t i = 0; i + 5 < (size_t)kMaxJsonValues; ++i) record += i ? ",0" : "0";
  return record + "]}";
}

// Backslashes for slashes, so a POSIX path and its local form compare equal.
std::string Normalized(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

class SelfUpdateThreads : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ResetBoard(board_);
    params_.board = &board_;
    params_.installDir = install_.path();
    params_.launcherPath = install_.Child(u"Corvane Launcher.exe");
    params_.anchors = anchors_;
    platform::CreateFolder(WorkFolderPath(install_.path()));
    WriteTestFile(params_.launcherPath, kOldLauncher);
  }

  // Publishes the record and the new build under their own site.
  void Publish(const std::string& site, const std::string& record, const std::string& build) {
    if (!record.empty()) ServeFile(servers_.www, site, "launcher/legacy.json", record);
    ServeGzip(servers_.www, site, std::string("launcher/") + kFileName, build);
  }

  bool Check(const std::string& site, bool secure) {
    ParsedUrl url;
    EXPECT_TRUE(url.Parse(SiteUrlText(secure, secure ? servers_.https : servers_.http, site)));
    HttpsConnection connection(anchors_);
    return CheckSelfUpdate(connection, url, params_);
  }

  bool Logged(const std::string& line) {
    std::string log = ReadTestFile(WorkFilePath(install_.path(), kLogFileName));
    return log.find(" " + line + "\r\n") != std::string::npos;
  }

  bool Exists(const char16_t* suffix) { return platform::PathExists(params_.launcherPath + suffix); }

  // The started build writes how it was started into its current folder, the installation: that
  // record's path, once it is there (empty when it never came).
  std::u16string AwaitStartRecord() {
    std::u16string recorded = install_.Child(u"command-line.txt");
    for (int i = 0; i < 300 && !platform::PathExists(recorded); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return platform::PathExists(recorded) ? recorded : std::u16string();
  }
  // Lets the started build end, which on Windows is when its file can be deleted; a running
  // program's file cannot be.
  void LetTheStartedBuildEnd() {
    for (int i = 0; i < 100 && !platform::DeleteRegularFile(params_.launcherPath); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  StatusBoard board_;
  UpdateSessionParams params_;
  TempFolder install_;
};

TEST_F(SelfUpdateThreads, NothingUsableMeansNoUpdate) {
  std::string build = "a new launcher build";
  std::string sha = DigestOf(build);
  std::string size = std::to_string(build.size());
  struct Case {
    const char* name;
    std::string record;  // empty: none published
    bool secure;
    bool downloadTried;  // logged and shown before the download
  } cases[] = {
      {"version 2", Record("2", sha, size, kFileName), true, false},
      {"version 1", Record("1", sha, size, kFileName), true, false},
      {"version as a string", Record("\"3\"", sha, size, kFileName), true, false},
      {"digest of 63 characters", Record("3", sha.substr(1), size, kFileName), true, false},
      {"digest of 65 characters", Record("3", sha + "0", size, kFileName), true, false},
      {"size 0", Record("3", sha, "0", kFileName), true, false},
      {"empty file name", Record("3", sha, size, ""), true, false},
      {"no record published", "", true, false},
      {"record that is not JSON", "version 3", true, false},
      {"record that is not an object", "[3]", true, false},
      // A record the reader refuses for its size is no record, whatever it announces.
      {"record past the reader's cap", RecordPastTheCap(sha, size, kFileName), true, false},
      {"the running file already is that build", Record("3", DigestOf(kOldLauncher), size, kFileName), true, false},
      {"plain http base URL", Record("3", sha, size, kFileName), false, false},
      {"download one byte short", Record("3", sha, std::to_string(build.size() + 1), kFileName), true, true},
      {"digest that does not match", Record("3", DigestOf("other"), size, kFileName), true, true},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string site = "selfupdate-no-" + std::to_string(row++);
    Publish(site, c.record, build);
    LogOpen(install_.path());
    ResetBoard(board_);
    EXPECT_FALSE(Check(site, c.secure));
    EXPECT_EQ(ReadTestFile(params_.launcherPath), kOldLauncher);
    EXPECT_FALSE(Exists(u".new"));
    EXPECT_FALSE(Exists(u".new.crvdl"));
    EXPECT_FALSE(Exists(u".old"));
    EXPECT_EQ(Logged("autoactualizacion: v3"), c.downloadTried);
    EXPECT_EQ(GetPhase(board_), c.downloadTried ? UpdatePhase::UpdatingLauncher : UpdatePhase::Connecting);
    EXPECT_EQ(WideToUtf8(GetStatus(board_)), c.downloadTried ? "Actualizando el launcher..." : "Conectando...");
  }
}

TEST_F(SelfUpdateThreads, NewBuildIsSwappedInAndStarted) {
  std::string build = ReadTestFile(UnixPathToLocal(CORVANE_TEST_CHILD));
  ASSERT_FALSE(build.empty()) << CORVANE_TEST_CHILD;
  Publish("selfupdate-yes", Record("3", DigestOf(build), std::to_string(build.size()), kFileName), build);
  // A read-only leftover of an earlier update is no obstacle.
  WriteTestFile(params_.launcherPath + u".old", "the build before the last update");
  ASSERT_TRUE(platform::MarkReadOnly(params_.launcherPath + u".old"));
  LogOpen(install_.path());

  ASSERT_TRUE(Check("selfupdate-yes", true));
  EXPECT_TRUE(ReadTestFile(params_.launcherPath) == build);
  EXPECT_EQ(ReadTestFile(params_.launcherPath + u".old"), kOldLauncher);
  EXPECT_FALSE(Exists(u".new"));
  EXPECT_FALSE(Exists(u".new.crvdl"));
  EXPECT_TRUE(Logged("autoactualizacion: v3"));
  EXPECT_EQ(GetPhase(board_), UpdatePhase::UpdatingLauncher);

  std::u16string recorded = AwaitStartRecord();
  ASSERT_FALSE(recorded.empty()) << "the new launcher did not start";
  std::string lines = ReadTestFile(recorded);
  std::string first = lines.substr(0, lines.find('\n'));
  EXPECT_EQ(Normalized(first), Normalized(WideToUtf8(params_.launcherPath)));
  EXPECT_EQ(lines.substr(first.size()), "\n--after-update\n");
  // Let the new process end before the folder is removed.
  LetTheStartedBuildEnd();
}

// With a release record on the server the launcher's update comes from the record's "launcher"
// member, and with a key only from a record signed by it; "launcher/legacy.json", which here
// announces another build, is never read. Whole sessions, so that the record is read as a session
// reads it.
TEST_F(SelfUpdateThreads, TheReleaseRecordNamesTheLauncher) {
  std::string child = ReadTestFile(UnixPathToLocal(CORVANE_TEST_CHILD));
  ASSERT_FALSE(child.empty()) << CORVANE_TEST_CHILD;
  const std::string decoy = "a build that only launcher/legacy.json announces";
  SigningKey signer;
  ASSERT_TRUE(signer.Generate());
  LauncherRecord named;
  named.version = 3;
  named.sha256 = DigestOf(child);
  named.size = (int64_t)child.size();
  named.file = kFileName;
  const std::string manifest = "{\"version\": 3, \"files\": []}";
  const std::string notSigned = WideToUtf8(kErrorReleaseNotSigned);
  struct Case {
    const char* name;
    bool launcherInRecord;
    Signing signing;
    UpdatePhase phase;
    std::string error;
    bool replaced;  // by the record's build
  } cases[] = {
      {"signed record without a launcher", false, Signing::Good, UpdatePhase::UpToDate, "", false},
      {"unsigned record", true, Signing::None, UpdatePhase::Failed, notSigned, false},
      {"signature of other bytes", true, Signing::OtherBytes, UpdatePhase::Failed, notSigned, false},
      {"signed record naming a newer launcher", true, Signing::Good, UpdatePhase::Restarting, "", true},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string site = "selfupdate-record-" + install_.Name() + "-" + std::to_string(row++);
    std::u16string folder = servers_.www + u"\\" + Utf8ToWide(site);
    ServeFile(servers_.www, site, "launcher/legacy.json",
              Record("3", DigestOf(decoy), std::to_string(decoy.size()), "Decoy.exe"));
    ServeGzip(servers_.www, site, "launcher/Decoy.exe", decoy);
    ServeGzip(servers_.www, site, std::string("launcher/") + kFileName, child);
    ServeFile(servers_.www, site, "manifest.json", manifest);
    std::string record = ReleaseRecordText(3, manifest, c.launcherInRecord ? &named : nullptr);
    WriteSignedRelease(folder, record, signer, c.signing);

    WriteTestFile(params_.launcherPath, kOldLauncher);
    platform::DeleteRegularFile(params_.launcherPath + kOldLauncherSuffix);
    UpdateSessionParams params = params_;
    params.baseUrl = SiteUrlText(true, servers_.https, site);
    params.releaseKey = signer.PublicKey();
    ResetBoard(board_);
    AccessLog requests;
    RunUpdateSession(params);
    EXPECT_EQ(GetPhase(board_), c.phase) << WideToUtf8(GetError(board_));
    EXPECT_EQ(WideToUtf8(GetError(board_)), c.error);
    EXPECT_FALSE(requests.Requested(site, "launcher/legacy.json", false));
    EXPECT_FALSE(Exists(u".new"));
    if (!c.replaced) {
      EXPECT_EQ(ReadTestFile(params_.launcherPath), kOldLauncher);
      EXPECT_FALSE(Logged("autoactualizacion: v3"));
    } else {
      EXPECT_TRUE(ReadTestFile(params_.launcherPath) == child);
      EXPECT_TRUE(Logged("autoactualizacion: v3"));
      EXPECT_FALSE(AwaitStartRecord().empty()) << "the new launcher did not start";
      LetTheStartedBuildEnd();
    }
    platform::RemoveTree(folder);
  }
}

// The swap's renames, in their order (1: the running build aside, 2: the new build into place,
// 3: the running build back), each done or refused as the case says.
std::set<int> gRefusedMoves;
int gMoves = 0;
bool RefusingMover(const std::u16string& from, const std::u16string& to) {
  return !gRefusedMoves.count(++gMoves) && platform::MoveReplacing(from, to);
}

// Whatever is refused, the launcher's name holds a program afterwards, or the new build is kept
// for the player to start.
TEST(SwapExecutables, WhatARefusedRenameLeaves) {
  constexpr char kRunning[] = "the running build";
  constexpr char kNew[] = "the new build";
  struct Case {
    const char* name;
    std::set<int> refused;
    bool swapped;
    const char* launcher;  // what each name holds afterwards; null: nothing
    const char* old;
    const char* fresh;
  } cases[] = {
      {"nothing refused", {}, true, kNew, kRunning, nullptr},
      {"the running build cannot move aside", {1}, false, kRunning, nullptr, nullptr},
      {"the new build cannot move into place", {2}, false, kRunning, nullptr, nullptr},
      {"neither the new build nor the running one back", {2, 3}, false, nullptr, kRunning, kNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::u16string launcher = folder.Child(u"launcher.exe");
    WriteTestFile(launcher, kRunning);
    WriteTestFile(launcher + kNewLauncherSuffix, kNew);
    gRefusedMoves = c.refused;
    gMoves = 0;
    EXPECT_EQ(SwapExecutables(launcher, RefusingMover), c.swapped);
    const std::pair<std::u16string, const char*> names[] = {
        {launcher, c.launcher}, {launcher + kOldLauncherSuffix, c.old}, {launcher + kNewLauncherSuffix, c.fresh}};
    for (const auto& [path, bytes] : names) {
      SCOPED_TRACE(WideToUtf8(path));
      ASSERT_EQ(platform::PathExists(path), bytes != nullptr);
      if (bytes) {
        EXPECT_EQ(ReadTestFile(path), bytes);
      }
    }
  }
}

}  // namespace
