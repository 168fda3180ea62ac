/*
 * Checks the step from a board snapshot, a speed sampler and a tick to what the window shows: bar
 * position in thousandths, Spanish detail line, button and restart flag. DecideWindowView also
 * updates the sampler while downloading, so calls that share one depend on their order. Ticks are
 * passed in as plain numbers, so a second goes by without waiting.
 */
#include "shell/window_view.h"

#include <gtest/gtest.h>

#include <string>

#include "support/text.h"

namespace {

// The default total is 1.5 * 1024^3 bytes, which the detail line shows as 1.50 GB.
BoardSnapshot Downloading(int64_t bytesDone, int64_t bytesTotal = 1610612736) {
  BoardSnapshot board;
  board.phase = UpdatePhase::Downloading;
  board.filesDone = 12;
  board.filesTotal = 345;
  board.bytesDone = bytesDone;
  board.bytesTotal = bytesTotal;
  return board;
}

std::string Detail(const WindowView& view) { return WideToUtf8(view.detail); }

// 52428800 of 1610612736 bytes is 32.55 thousandths, cut to 32. The 1558183936 bytes left at
// 1572864 a second take 990.67 seconds, cut to 990, which reads 16m 30s.
TEST(WindowView, DownloadDetailWithSpeedAndTimeLeft) {
  SpeedSampler sampler;
  sampler.bytesPerSecond = 1572864;
  // The same tick as in the calls below: no time has passed, so no sample replaces the speed set
  // by hand.
  sampler.lastTick = 5000;
  WindowView view = DecideWindowView(Downloading(52428800), sampler, 5000);
  EXPECT_EQ(view.position, 32);
  EXPECT_EQ(Detail(view), "12 / 345 archivos · 50.0 MB de 1.50 GB · 1.5 MB/s · faltan 16m 30s");
  EXPECT_FALSE(view.marquee);
  EXPECT_EQ(view.buttonLabel, u"JUGAR");
  EXPECT_FALSE(view.buttonEnabled);

  // At this speed the rest would take over 17 days, so the time left is dropped while the speed
  // stays.
  sampler.bytesPerSecond = 1024.0;  // too slow to promise anything
  EXPECT_EQ(Detail(DecideWindowView(Downloading(52428800), sampler, 5000)),
            "12 / 345 archivos · 50.0 MB de 1.50 GB · 0.0 MB/s");

  // A take-back may leave the count below zero for a moment.
  view = DecideWindowView(Downloading(-4096), sampler, 5000);
  EXPECT_EQ(view.position, 0);
  EXPECT_EQ(Detail(view).rfind("12 / 345 archivos · 0.0 MB de 1.50 GB", 0), 0u) << Detail(view);

  // A total of zero must neither be divided by nor shown.
  view = DecideWindowView(Downloading(0, 0), sampler, 5000);
  EXPECT_EQ(view.position, 0);
  EXPECT_TRUE(view.detail.empty());
}

// From one hour up the seconds are dropped: 3725 is 1h 2m 5s and reads 1h 02m.
TEST(WindowView, TimeLeftForms) {
  struct Case {
    int32_t seconds;
    const char* text;
  } cases[] = {
      {3599, " · faltan 59m 59s"}, {3600, " · faltan 1h 00m"}, {3725, " · faltan 1h 02m"},
      {125, " · faltan 2m 05s"},   {0, " · faltan 0m 00s"},
  };
  for (const Case& c : cases) EXPECT_EQ(WideToUtf8(TimeLeftText(c.seconds)), c.text) << c.seconds;
}

TEST(WindowView, SpeedIsSampledOverASecondAndSmoothed) {
  SpeedSampler sampler;
  ResetSpeedSampler(sampler, 10000);
  // After 999 ms not even the byte count is recorded: the next call measures its 1000000 bytes
  // from zero, not from 500000.
  DecideWindowView(Downloading(500000), sampler, 10999);
  EXPECT_EQ(sampler.bytesPerSecond, 0.0);  // not a second yet
  DecideWindowView(Downloading(1000000), sampler, 11000);
  EXPECT_EQ(sampler.bytesPerSecond, 1000000.0);
  // The first sample was taken whole; a later one weighs 30%: 0.7 * 1000000 + 0.3 * 2000000 =
  // 1300000.
  DecideWindowView(Downloading(3000000), sampler, 12000);
  EXPECT_DOUBLE_EQ(sampler.bytesPerSecond, 1300000.0);
  // Only 150 ms after the last sample, so the new bytes wait and lastTick stays.
  DecideWindowView(Downloading(9000000), sampler, 12150);
  EXPECT_DOUBLE_EQ(sampler.bytesPerSecond, 1300000.0);
  EXPECT_EQ(sampler.lastTick, 12000u);

  // The millisecond counter wraps; the difference still reads one second.
  ResetSpeedSampler(sampler, 0xFFFFFE0Cu);
  sampler.lastBytes = 0;
  // In unsigned 32-bit arithmetic 0x1F4 - 0xFFFFFE0C is 500 + 500 = 1000 ms.
  DecideWindowView(Downloading(2000000), sampler, 0x000001F4u);
  EXPECT_EQ(sampler.bytesPerSecond, 2000000.0);

  // Other phases leave the sampler alone.
  BoardSnapshot verifying;
  verifying.phase = UpdatePhase::Verifying;
  DecideWindowView(verifying, sampler, 0x00100000u);
  EXPECT_EQ(sampler.lastTick, 0x000001F4u);
}

// Bytes taken back after a failed attempt leave fewer done than the last sample: that second
// brought nothing, and no speed shown goes below zero.
TEST(WindowView, ATakeBackNeverShowsANegativeSpeed) {
  struct Case {
    const char* name;
    double speedBefore;  // 0: no estimate yet
    int64_t doneAfter;   // a second after 3,000,000 bytes were done
    // A take-back counts as a sample of 0, so 100000 decays to 70000; 500000 new bytes give 70000
    // + 150000 = 220000.
    double speedAfter;
    const char* detail;
  } cases[] = {
      {"first sample", 0.0, 1000000, 0.0, "12 / 345 archivos · 1.0 MB de 1.50 GB · 0.0 MB/s"},
      {"smoothed", 100000.0, 1000000, 70000.0, "12 / 345 archivos · 1.0 MB de 1.50 GB · 0.1 MB/s"},
      {"progress again", 100000.0, 3500000, 220000.0, "12 / 345 archivos · 3.3 MB de 1.50 GB · 0.2 MB/s · faltan "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeedSampler sampler;
    ResetSpeedSampler(sampler, 20000);
    sampler.lastBytes = 3000000;
    sampler.bytesPerSecond = c.speedBefore;
    WindowView view = DecideWindowView(Downloading(c.doneAfter), sampler, 21000);
    EXPECT_DOUBLE_EQ(sampler.bytesPerSecond, c.speedAfter);
    // Only the start is compared, since the last row stops before its time-left figure.
    EXPECT_EQ(Detail(view).rfind(c.detail, 0), 0u) << Detail(view);
    EXPECT_EQ(Detail(view).find('-'), std::string::npos) << Detail(view);
  }
}

// Deleted files alone are enough to bring out the count of updated ones, even when that is 0.
// Verifying with a total of 0 leaves bar and detail empty, and after a failure the button waits
// until sessionRunning is false.
TEST(WindowView, PhasesDecideBarButtonAndDetail) {
  struct Case {
    UpdatePhase phase;
    int32_t filesDone, filesTotal, patchVersion, filesUpdated, filesDeleted;
    bool sessionRunning;
    int32_t position;
    const char* detail;
    bool marquee;
    const char16_t* label;
    bool enabled;
  } cases[] = {
      {UpdatePhase::Idle, 0, 0, 0, 0, 0, false, 0, "", false, u"JUGAR", false},
      {UpdatePhase::Connecting, 0, 0, 0, 0, 0, true, 0, "", true, u"JUGAR", false},
      {UpdatePhase::UpdatingLauncher, 0, 0, 0, 0, 0, true, 0, "", true, u"JUGAR", false},
      {UpdatePhase::Verifying, 5, 10, 0, 0, 0, true, 500, "5 / 10 archivos revisados", false, u"JUGAR", false},
      {UpdatePhase::Verifying, 3, 0, 0, 0, 0, true, 0, "", false, u"JUGAR", false},
      {UpdatePhase::UpToDate, 0, 0, 7, 0, 3, false, 1000, "Parche v7 · 0 archivos actualizados", false, u"JUGAR", true},
      {UpdatePhase::UpToDate, 0, 0, 7, 2, 0, false, 1000, "Parche v7 · 2 archivos actualizados", false, u"JUGAR", true},
      {UpdatePhase::UpToDate, 0, 0, 7, 0, 0, false, 1000, "Parche v7", false, u"JUGAR", true},
      {UpdatePhase::Failed, 4, 9, 7, 1, 0, false, 0, "", false, u"REINTENTAR", true},
      // Its workers still finish their files: no retry yet.
      {UpdatePhase::Failed, 4, 9, 7, 1, 0, true, 0, "", false, u"REINTENTAR", false},
  };
  for (const Case& c : cases) {
    BoardSnapshot board;
    board.phase = c.phase;
    board.filesDone = c.filesDone;
    board.filesTotal = c.filesTotal;
    board.patchVersion = c.patchVersion;
    board.filesUpdated = c.filesUpdated;
    board.filesDeleted = c.filesDeleted;
    board.sessionRunning = c.sessionRunning;
    SpeedSampler sampler;
    WindowView view = DecideWindowView(board, sampler, 0);
    SCOPED_TRACE((int)c.phase);
    EXPECT_EQ(view.position, c.position);
    EXPECT_EQ(Detail(view), c.detail);
    EXPECT_EQ(view.marquee, c.marquee);
    EXPECT_EQ(view.buttonLabel, c.label);
    EXPECT_EQ(view.buttonEnabled, c.enabled);
    EXPECT_FALSE(view.restart);
  }
  // Restarting stands apart because the loop expects no restart from any of its rows.
  BoardSnapshot restarting;
  restarting.phase = UpdatePhase::Restarting;
  SpeedSampler sampler;
  EXPECT_TRUE(DecideWindowView(restarting, sampler, 0).restart);
}

}  // namespace
