// What the main window shows for a moment of the status board: the progress bar's position
// (0 to 1000) and mode (marquee or not), the detail line ("12 / 345 archivos · 50.0 MB de 1.50 GB ·
// 1.5 MB/s · faltan 16m 30s"), and the play button's label and state. Pure decisions, apart from
// the window system, so that the Windows window and the command-line program show the same thing
// and both can be checked without a screen.
//
// The SpeedSampler measures over at least a second and smooths 0.3 new to 0.7 old; bytes taken
// back after a failed attempt count as a second without progress, so the speed never shows below
// zero.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "records/status_board.h"

// The board's numbers, read once per refresh.
struct BoardSnapshot {
  UpdatePhase phase = UpdatePhase::Idle;
  int32_t filesDone = 0;
  int32_t filesTotal = 0;
  int64_t bytesDone = 0;
  int64_t bytesTotal = 0;
  int32_t patchVersion = 0;
  int32_t filesUpdated = 0;
  int32_t filesDeleted = 0;
  // The session's thread is still running: a failed session may still be finishing its workers'
  // files, and a retry must not start before it has ended.
  bool sessionRunning = false;
};

BoardSnapshot TakeSnapshot(const StatusBoard& board, bool sessionRunning);

// Download speed, measured over windows of at least one second and smoothed. Ticks are
// milliseconds of a counter that may wrap.
struct SpeedSampler {
  int64_t lastBytes = 0;
  uint32_t lastTick = 0;
  double bytesPerSecond = 0.0;  // 0.0: no estimate yet
};

// Before every session start.
void ResetSpeedSampler(SpeedSampler& sampler, uint32_t nowTick);
// Takes a sample of done bytes when at least a second has passed since the last one.
void SampleSpeed(SpeedSampler& sampler, int64_t doneBytes, uint32_t nowTick);

// " · faltan ..." for the seconds left.
std::u16string TimeLeftText(int32_t seconds);

inline constexpr int32_t kProgressRange = 1000;

struct WindowView {
  int32_t position = 0;  // 0 to kProgressRange
  std::u16string detail;
  bool marquee = false;
  std::u16string_view buttonLabel;
  bool buttonEnabled = false;
  bool restart = false;  // the new launcher runs: this one's window closes, nothing else matters
};

// One refresh. Moves the sampler in the Downloading phase only.
WindowView DecideWindowView(const BoardSnapshot& board, SpeedSampler& sampler, uint32_t nowTick);
