#include "pipeline/file_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "helpers/served_files.h"
#include "helpers/temp_folder.h"
#include "helpers/test_servers.h"
#include "pipeline/messages.h"
#include "platform/file_sharing.h"
#include "platform/files.h"
#include "support/text.h"

namespace {

constexpr char kSite[] = "fetch";
constexpr char16_t kUntouched[] = u"untouched";
constexpr char kOldTarget[] = "the target before the download";
// A file this long is inflated whole; the fault server's small answers are as long (1500 lines).
constexpr size_t kSmallBytes = 45000;
static_assert(kSmallBytes <= kWholeFileBytes);

std::string GoodPlain() {
  std::string plain;
  for (int i = 0; i < 20000; ++i) plain += "file " + std::to_string(i * 7919 % 10007) + "\n";
  return plain;
}

class FileFetchThreadsSha256 : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    good_ = GoodPlain();
    ServeGzip(servers_.www, kSite, "files/good.bin", good_);
    ServeGzip(servers_.www, kSite, "files/small.bin", good_.substr(0, kSmallBytes));
    ASSERT_TRUE(site_.Parse(SiteUrlText(true, servers_.https, kSite)));
    ASSERT_TRUE(fault_.Parse("http://127.0.0.1:" + std::to_string(servers_.scripted) + "/"));
    ResetBoard(board_);
  }

  int32_t Fetch(const ParsedUrl& url, const std::string& requestPath, const std::u16string& target, uint64_t size,
                const std::string& sha256, StatusBoard* board, std::u16string* error, bool keepCut = false) {
    HttpsConnection connection(anchors_);
    return FetchFile(connection, url, requestPath, target, size, sha256, board, error, nullptr, keepCut);
  }

  bool TemporaryLeft(const std::u16string& target) { return platform::PathExists(target + u".crvdl"); }

  std::string good_;
  ParsedUrl site_;
  ParsedUrl fault_;
  StatusBoard board_;
  TempFolder folder_;
};

// Every case twice: a file larger than kWholeFileBytes, decoded while it arrives, and a small one,
// inflated whole once it is there.
TEST_F(FileFetchThreadsSha256, ResultsAndReasons) {
  std::u16string damaged(kDownloadDamaged);
  struct Variant {
    const char* name;
    std::string good;
    std::string goodPath;
    std::string fault;
    std::string faultPrefix;
  } variants[] = {
      {"streamed", good_, "files/good.bin.gz", FaultPlain(), ""},
      {"whole", good_.substr(0, kSmallBytes), "files/small.bin.gz", FaultPlain().substr(0, kSmallBytes), "small-"},
  };
  ASSERT_GT(good_.size(), kWholeFileBytes);
  ASSERT_GT(FaultPlain().size(), kWholeFileBytes);
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const std::string& good = v.good;
    const std::string& fault = v.fault;
    const std::string& prefix = v.faultPrefix;
    struct Case {
      const char* name;
      bool fromFaultServer;
      std::string requestPath;
      uint64_t size;
      std::string sha256;
      int32_t result;
      std::u16string message;  // for kOutcomeFailed
      bool cut = false;        // the transport cut the body: a download asked to keep a cut one keeps it
    } cases[] = {
        {"good file", false, v.goodPath, good.size(), DigestOf(good), kOutcomeDone, u""},
        {"missing file", false, "files/missing.bin.gz", good.size(), DigestOf(good), kOutcomeFailed,
         u"el servidor respondió 404"},
        {"one byte more than expected", false, v.goodPath, good.size() - 1, DigestOf(good.substr(0, good.size() - 1)),
         kOutcomeFailed, damaged},
        {"one byte less than expected", false, v.goodPath, good.size() + 1, DigestOf(good + "x"), kOutcomeFailed,
         damaged},
        {"right size, wrong digest", false, v.goodPath, good.size(), DigestOf("other"), kOutcomeFailed, damaged},
        {"HTTP/1.0 body ended by the close", true, prefix + "gz-close.gz", fault.size(), DigestOf(fault), kOutcomeDone,
         u""},
        {"chunked body", true, prefix + "gz-chunked.gz", fault.size(), DigestOf(fault), kOutcomeDone, u""},
        {"second member and garbage after the first", true, prefix + "gz-second-member.gz", fault.size(),
         DigestOf(fault), kOutcomeDone, u""},
        {"body cut short", true, prefix + "gz-short.gz", fault.size(), DigestOf(fault), kOutcomeFailed,
         u"Se cortó la descarga", true},
        {"deflate stream unfinished", true, prefix + "gz-truncated.gz", fault.size(), DigestOf(fault), kOutcomeFailed,
         damaged},
        {"corrupt deflate data", true, prefix + "gz-corrupt.gz", fault.size(), DigestOf(fault), kOutcomeFailed,
         damaged},
        {"not gzip method 8", true, prefix + "gz-bad-method.gz", fault.size(), DigestOf(fault), kOutcomeFailed,
         damaged},
        // Cut once the body is longer than any gzip file of the size could be; judged by what came.
        {"gzip body followed by bytes without end", true, prefix + "gz-endless.gz", fault.size(), DigestOf(fault),
         kOutcomeDone, u""},
        {"chunked gzip body that never ends", true, prefix + "gz-endless-chunked.gz", fault.size(), DigestOf(fault),
         kOutcomeDone, u""},
        {"bytes without end where a larger file was expected", true, prefix + "gz-endless.gz", fault.size() * 3,
         DigestOf(fault), kOutcomeFailed, damaged},
    };
    for (bool keepCut : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (keepCut ? ", keeping a cut download" : ""));
      std::u16string target = folder_.Child(u"Data\\target.bin");
      WriteTestFile(target, kOldTarget);
      platform::DeleteRegularFile(target + u".crvdl");
      ResetBoard(board_);
      std::u16string error = kUntouched;
      auto start = std::chrono::steady_clock::now();
      int32_t result =
          Fetch(c.fromFaultServer ? fault_ : site_, c.requestPath, target, c.size, c.sha256, &board_, &error, keepCut);
      // The fault server ends a body without end after a minute; the fetch must not wait for that.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
      EXPECT_EQ(result, c.result);
      if (c.result == kOutcomeDone) {
        EXPECT_EQ(error, kUntouched);
        EXPECT_TRUE(ReadTestFile(target) == (c.fromFaultServer ? fault : good));
      } else {
        EXPECT_EQ(WideToUtf8(error), WideToUtf8(c.message));
        EXPECT_EQ(ReadTestFile(target), kOldTarget);
      }
      // Only a cut download is kept, when asked, and it holds the file's first bytes. A small file
      // is inflated only once its whole body is there, so a cut one has written nothing to keep.
      bool kept = keepCut && c.cut && good.size() > kWholeFileBytes;
      EXPECT_EQ(TemporaryLeft(target), kept);
      if (kept) {
        std::string left = ReadTestFile(target + u".crvdl");
        EXPECT_GT(left.size(), 0u);
        EXPECT_TRUE(fault.compare(0, left.size(), left) == 0) << "not the file's start";
      }
      // The attempt's own bytes are taken back; the caller adds the listed size.
      EXPECT_EQ(board_.bytesDone.load(), 0);
    }
  }
}

TEST_F(FileFetchThreadsSha256, InstallsWhereAPlainCopyCouldNot) {
  struct Case {
    const char* name;
    std::u16string target;
    bool readOnlyTarget;
    bool readOnlyLeftover;
  } cases[] = {
      {"folders that do not exist yet", u"New\\Deeper\\Still\\file.bin", false, false},
      {"read-only target", u"readonly.bin", true, false},
      {"read-only leftover of an interrupted run", u"leftover.bin", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string target = folder_.Child(c.target);
    if (c.readOnlyTarget) {
      WriteTestFile(target, kOldTarget);
      ASSERT_TRUE(platform::MarkReadOnly(target));
    }
    if (c.readOnlyLeftover) {
      WriteTestFile(target + u".crvdl", "half a download from before, longer than nothing");
      ASSERT_TRUE(platform::MarkReadOnly(target + u".crvdl"));
    }
    std::u16string error;
    ASSERT_EQ(Fetch(site_, "files/good.bin.gz", target, good_.size(), DigestOf(good_), &board_, &error), kOutcomeDone)
        << WideToUtf8(error);
    EXPECT_TRUE(ReadTestFile(target) == good_);
    platform::PathInfo info;
    ASSERT_TRUE(platform::GetPathInfo(target, &info));
    EXPECT_FALSE(info.readOnly);
    EXPECT_FALSE(TemporaryLeft(target));
  }
}

TEST_F(FileFetchThreadsSha256, CancelStopsTheTransferWithoutAMessage) {
  std::u16string target = folder_.Child(u"target.bin");
  WriteTestFile(target, kOldTarget);
  board_.cancelRequested = true;
  std::u16string error = kUntouched;
  EXPECT_EQ(Fetch(site_, "files/good.bin.gz", target, good_.size(), DigestOf(good_), &board_, &error), kOutcomeStopped);
  EXPECT_EQ(error, kUntouched);
  EXPECT_EQ(ReadTestFile(target), kOldTarget);
  EXPECT_FALSE(TemporaryLeft(target));
  EXPECT_EQ(board_.bytesDone.load(), 0);
  // Without a board nothing can cancel the attempt.
  EXPECT_EQ(Fetch(site_, "files/good.bin.gz", target, good_.size(), DigestOf(good_), nullptr, &error), kOutcomeDone);
  EXPECT_TRUE(ReadTestFile(target) == good_);
}

TEST_F(FileFetchThreadsSha256, PathsLongerThanTheOldWindowsLimit) {
  std::u16string target = folder_.path();
  for (int i = 0; i < 5; ++i) target += u"\\folder-" + std::u16string(52, (char16_t)(u'a' + i));
  target += u"\\a file with a long name in a deep folder.bin";
  ASSERT_GT(target.size(), 300u);
  for (int round = 0; round < 2; ++round) {  // a new file, then one replaced
    std::u16string error;
    ASSERT_EQ(Fetch(site_, "files/good.bin.gz", target, good_.size(), DigestOf(good_), &board_, &error), kOutcomeDone)
        << WideToUtf8(error);
    EXPECT_TRUE(ReadTestFile(target) == good_);
    EXPECT_FALSE(TemporaryLeft(target));
  }
}

TEST_F(FileFetchThreadsSha256, TemporaryThatCannotBeCreated) {
  std::u16string target = folder_.Child(u"target.bin");
  WriteTestFile(target, kOldTarget);
  ASSERT_TRUE(platform::CreateFolder(target + u".crvdl"));
  std::u16string error;
  EXPECT_EQ(Fetch(site_, "files/good.bin.gz", target, good_.size(), DigestOf(good_), &board_, &error), kOutcomeFailed);
  std::u16string lead = u"No se pudo crear " + target + u".crvdl: ";
  EXPECT_EQ(WideToUtf8(error.substr(0, lead.size())), WideToUtf8(lead));
  EXPECT_EQ(error.back(), u')');  // the system's text ends with its code
  EXPECT_EQ(ReadTestFile(target), kOldTarget);
  platform::PathInfo info;
  ASSERT_TRUE(platform::GetPathInfo(target + u".crvdl", &info));  // not this attempt's to delete
  EXPECT_TRUE(info.isDirectory);
}

// Held without delete sharing (an antivirus scanning the new file, the game still running): a
// hold of a moment is waited out; a longer one fails the attempt with the file named. The holder
// lets go at the latest after ten seconds, so a rename that waited for ever would succeed late.
TEST_F(FileFetchThreadsSha256, TargetHeldOpenByAnotherProgram) {
  if (!platform::ShareModesAreEnforced()) {
    GTEST_SKIP() << "this system has no share modes: a file another program holds open is still replaced";
  }
  ParsedUrl plain;  // no handshake to slow the attempt down before the rename
  ASSERT_TRUE(plain.Parse(SiteUrlText(false, servers_.http, kSite)));
  struct Case {
    const char* name;
    int holdMs;
    int32_t result;
  };
  for (const Case& c : {Case{"held for a second", 1000, kOutcomeDone}, Case{"held for ten seconds", 10000, kOutcomeFailed}}) {
    SCOPED_TRACE(c.name);
    std::u16string target = folder_.Child(u"Main.exe");
    WriteTestFile(target, kOldTarget);
    platform::UnsharedFile game;
    ASSERT_TRUE(game.Open(target));
    std::mutex lock;
    std::condition_variable changed;
    bool fetched = false;
    std::thread holder([&] {
      std::unique_lock<std::mutex> held(lock);
      changed.wait_for(held, std::chrono::milliseconds(c.holdMs), [&] { return fetched; });
      game.Close();
    });
    std::u16string error;
    int32_t result = Fetch(plain, "files/good.bin.gz", target, good_.size(), DigestOf(good_), &board_, &error);
    {
      std::lock_guard<std::mutex> held(lock);
      fetched = true;
    }
    changed.notify_one();
    holder.join();
    EXPECT_EQ(result, c.result) << WideToUtf8(error);
    EXPECT_FALSE(TemporaryLeft(target));
    if (c.result == kOutcomeDone) {
      EXPECT_TRUE(ReadTestFile(target) == good_);
      continue;
    }
    std::u16string lead = u"No se pudo reemplazar " + target + u": ";
    EXPECT_EQ(WideToUtf8(error.substr(0, lead.size())), WideToUtf8(lead));
    EXPECT_NE(error.find(u"). ¿Está abierto el juego? Cerralo y volvé a intentar."), std::u16string::npos)
        << WideToUtf8(error);
    EXPECT_EQ(ReadTestFile(target), kOldTarget);
  }
}

// The same patience below the fetch: a rename over a file held for a moment waits for it, whatever
// renames (the cache, the publisher, the self-update).
TEST(Rename, WaitsForAFileHeldForAMoment) {
  if (!platform::ShareModesAreEnforced()) GTEST_SKIP() << "this system has no share modes";
  TempFolder folder;
  std::u16string source = folder.Child(u"new.bin"), target = folder.Child(u"old.bin");
  WriteTestFile(source, "new");
  WriteTestFile(target, "old");
  platform::UnsharedFile holder;
  ASSERT_TRUE(holder.Open(target));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    holder.Close();
  });
  bool moved = platform::MoveReplacing(source, target);
  release.join();
  EXPECT_TRUE(moved);
  EXPECT_EQ(ReadTestFile(target), "new");
  EXPECT_FALSE(platform::PathExists(source));
}

}  // namespace
