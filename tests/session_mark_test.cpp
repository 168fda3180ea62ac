#include "engine/session_mark.h"

#include <gtest/gtest.h>

#include <string>

#include "helpers/temp_folder.h"
#include "platform/file_sharing.h"
#include "platform/files.h"
#include "support/work_folder.h"

namespace {

constexpr uint64_t kMinuteUnits = 600000000ULL;  // file-time units (100 ns)
constexpr uint64_t kHourUnits = 60 * kMinuteUnits;
constexpr uint64_t kMinuteMs = 60000;
constexpr uint64_t kHourMs = 60 * kMinuteMs;

// The run of the system that installs: started at kBoot, up an hour when the session begins.
constexpr uint64_t kBoot = 133500000000000000ULL;
constexpr platform::BootClock kInstalling{kHourMs, kBoot};
constexpr platform::BootClock kEnded{kHourMs + 2 * kMinuteMs, kBoot};

enum class Left { Nothing, Unfinished, CleanEnd, CleanEndWithClockSetBack };

// What a session that starts at `next` makes of the mark that the previous one left, and of its
// files: the cache records "antes" (written long before the mark), "durante" (written during the
// session) and "atrasado" (written during the session after the wall clock was set back half an
// hour, so stamped before the mark).
TEST(SessionMark, WhichRecordsALaterSessionDoubts) {
  struct Case {
    const char* name;
    Left left;
    platform::BootClock next;
    const char* forgotten;  // the records removed, in the order of their names
    MarkDoubt doubt;
    bool markAfterStart;
    bool markAfterEnd;  // after that session ends up to date without installing anything
  } cases[] = {
      {"no mark", Left::Nothing, {30000, kBoot + 2 * kHourUnits}, "", MarkDoubt::None, false, false},
      {"unfinished, same run", Left::Unfinished, {kHourMs + 3 * kMinuteMs, kBoot}, "durante ", MarkDoubt::Unfinished,
       true, true},
      {"unfinished, restarted", Left::Unfinished, {30000, kBoot + 2 * kHourUnits}, "durante ", MarkDoubt::Unfinished,
       true, false},
      {"clean end, same run a minute later", Left::CleanEnd, {kHourMs + 3 * kMinuteMs, kBoot}, "", MarkDoubt::None,
       true, true},
      {"clean end, same run well past it", Left::CleanEnd, {kHourMs + 8 * kMinuteMs, kBoot}, "", MarkDoubt::None,
       false, false},
      {"clean end, restarted", Left::CleanEnd, {30000, kBoot + 2 * kHourUnits}, "durante ", MarkDoubt::EndUnconfirmed,
       true, false},
      // A new run up longer than the old one was at the end: the up time alone cannot tell.
      {"clean end, restarted and up for a week", Left::CleanEnd, {7 * 24 * kHourMs, kBoot + 3 * kHourUnits},
       "durante ", MarkDoubt::EndUnconfirmed, true, true},
      {"clean end, wall clock set back an hour", Left::CleanEnd, {kHourMs + 10 * kMinuteMs, kBoot - kHourUnits},
       "durante ", MarkDoubt::EndUnconfirmed, true, true},
      {"clean end, wall clock set forward an hour", Left::CleanEnd, {kHourMs + 10 * kMinuteMs, kBoot + kHourUnits},
       "durante ", MarkDoubt::EndUnconfirmed, true, true},
      {"clean end with the clock set back in the session, restarted", Left::CleanEndWithClockSetBack,
       {30000, kBoot + 2 * kHourUnits}, "atrasado durante ", MarkDoubt::EndUnconfirmed, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder install;
    std::u16string mark = WorkFilePath(install.path(), kSessionMarkName);
    platform::CreateFolder(WorkFolderPath(install.path()));
    uint64_t markTime = 0;
    if (c.left != Left::Nothing) {
      PutSessionMark(install.path(), kInstalling);
      platform::PathInfo info;
      ASSERT_TRUE(platform::GetPathInfo(mark, &info));
      markTime = info.writeTime;
    }
    VerificationCache cache = {
        {"antes", {1, markTime - kHourUnits, "a"}},
        {"atrasado", {1, markTime - 30 * kMinuteUnits, "b"}},
        {"durante", {1, markTime + kMinuteUnits, "c"}},
    };
    if (c.left == Left::CleanEnd) EndSessionMark(install.path(), kEnded, true, markTime + kMinuteUnits);
    if (c.left == Left::CleanEndWithClockSetBack) {
      EndSessionMark(install.path(), kEnded, true, markTime - 30 * kMinuteUnits);
    }
    ASSERT_EQ(platform::PathExists(mark), c.left != Left::Nothing);

    VerificationCache left = cache;
    MarkDoubt doubt = MarkDoubt::None;
    size_t count = SettleSessionMark(install.path(), c.next, &left, &doubt);
    std::string forgotten;
    for (const char* path : {"antes", "atrasado", "durante"}) {
      if (!left.count(path)) forgotten += std::string(path) + " ";
    }
    EXPECT_EQ(forgotten, c.forgotten);
    EXPECT_EQ(count, cache.size() - left.size());
    EXPECT_EQ(doubt, c.doubt);
    EXPECT_EQ(platform::PathExists(mark), c.markAfterStart);

    EndSessionMark(install.path(), c.next, false, 0);
    EXPECT_EQ(platform::PathExists(mark), c.markAfterEnd);
    if (!c.markAfterEnd) continue;
    // Whatever stays in doubt stays only until this run has been up well past this session.
    platform::BootClock later = c.next;
    later.upMs += 6 * kMinuteMs;
    left = cache;
    EXPECT_EQ(SettleSessionMark(install.path(), later, &left, &doubt), 0u);
    EXPECT_EQ(doubt, MarkDoubt::None);
    EXPECT_FALSE(platform::PathExists(mark));
  }
}

// A session that installs while an earlier mark is there takes it over with its start, whatever
// run of the system left it; a mark that a crash cut short leaves every record in doubt.
TEST(SessionMark, MarksTakenOverOrCutShort) {
  TempFolder install;
  std::u16string mark = WorkFilePath(install.path(), kSessionMarkName);
  platform::CreateFolder(WorkFolderPath(install.path()));
  PutSessionMark(install.path(), kInstalling);
  platform::PathInfo info;
  ASSERT_TRUE(platform::GetPathInfo(mark, &info));
  uint64_t markTime = info.writeTime;
  VerificationCache cache = {{"antes", {1, markTime - kHourUnits, "a"}}, {"durante", {1, markTime, "b"}}};
  EndSessionMark(install.path(), kEnded, true, markTime);

  // Restarted, the next session installs again and is cut off: its start is the first one's.
  platform::BootClock restarted{30000, kBoot + 2 * kHourUnits};
  VerificationCache left = cache;
  MarkDoubt doubt = MarkDoubt::None;
  EXPECT_EQ(SettleSessionMark(install.path(), restarted, &left, &doubt), 1u);
  PutSessionMark(install.path(), restarted);
  platform::BootClock afterwards{restarted.upMs + 10 * kMinuteMs, restarted.bootTime};
  left = cache;
  EXPECT_EQ(SettleSessionMark(install.path(), afterwards, &left, &doubt), 1u);
  EXPECT_EQ(doubt, MarkDoubt::Unfinished);
  EXPECT_EQ(left.count("antes"), 1u);

  WriteTestFile(mark, "installed 1334");
  left = cache;
  EXPECT_EQ(SettleSessionMark(install.path(), afterwards, &left, &doubt), 2u);
  EXPECT_EQ(doubt, MarkDoubt::Unfinished);
}

}  // namespace
