/*
 * Reduces a moment of the update to what the window displays. A refresh copies the board with
 * TakeSnapshot, then passes the copy to DecideWindowView together with a SpeedSampler that the
 * caller keeps from one refresh to the next, since the smoothed speed needs the earlier samples.
 * The bar's position and the button follow from the snapshot alone.
 */
#include "shell/window_view.h"

#include "shell/messages.h"
#include "support/format.h"
#include "support/text.h"

namespace {

constexpr uint32_t kSampleWindowMs = 1000;
constexpr double kNewSampleWeight = 0.3;
// Below this speed a time left would be a guess measured in days.
constexpr double kTimeLeftMinSpeed = 1024.0;
constexpr size_t kMaxDetailLength = 255;

// Multiplies before dividing to keep the fraction: 12 of 345 gives 12000 / 345 = 34. The callers
// make sure that total is above zero.
int32_t Share(int64_t done, int64_t total) { return (int32_t)(done * kProgressRange / total); }

// The limits are checked while the value is still a double, as converting one outside the int32_t
// range is undefined. 1486 MB left at 1.5 MB/s gives 990 whole seconds.
int32_t SecondsLeft(int64_t remaining, double bytesPerSecond) {
  double seconds = (double)remaining / bytesPerSecond;
  if (seconds <= 0) return 0;
  if (seconds >= 2147483647.0) return 2147483647;
  return (int32_t)seconds;
}

std::u16string DownloadDetail(const BoardSnapshot& board, int64_t done, const SpeedSampler& sampler) {
  std::u16string timeLeft;
  // Without a usable speed timeLeft stays empty and the line ends after the speed.
  if (sampler.bytesPerSecond > kTimeLeftMinSpeed) {
    timeLeft = TimeLeftText(SecondsLeft(board.bytesTotal - done, sampler.bytesPerSecond));
  }
  return FormatText(kDetailDownloading, board.filesDone, board.filesTotal, FormatTransferSize(done),
                    FormatTransferSize(board.bytesTotal), FormatTransferSize((int64_t)sampler.bytesPerSecond), timeLeft);
}

}  // namespace

// Each field is loaded on its own, so the numbers may come from slightly different moments;
// working on the copy keeps them fixed through one refresh.
BoardSnapshot TakeSnapshot(const StatusBoard& board, bool sessionRunning) {
  BoardSnapshot snapshot;
  snapshot.phase = board.phase.load();
  snapshot.filesDone = board.filesDone.load();
  snapshot.filesTotal = board.filesTotal.load();
  snapshot.bytesDone = board.bytesDone.load();
  snapshot.bytesTotal = board.bytesTotal.load();
  snapshot.patchVersion = board.patchVersion.load();
  snapshot.filesUpdated = board.filesUpdated.load();
  snapshot.filesDeleted = board.filesDeleted.load();
  snapshot.sessionRunning = sessionRunning;
  return snapshot;
}

void ResetSpeedSampler(SpeedSampler& sampler, uint32_t nowTick) {
  sampler.bytesPerSecond = 0.0;
  sampler.lastBytes = 0;
  sampler.lastTick = nowTick;
}

void SampleSpeed(SpeedSampler& sampler, int64_t doneBytes, uint32_t nowTick) {
  uint32_t elapsed = nowTick - sampler.lastTick;  // unsigned: survives the counter's wrap
  if (elapsed < kSampleWindowMs) return;
  // A take-back after a failed attempt can leave fewer bytes done than the last sample: that second
  // brought nothing, and a speed below zero means nothing to the player.
  int64_t gained = doneBytes > sampler.lastBytes ? doneBytes - sampler.lastBytes : 0;
  double sample = (double)gained * 1000.0 / elapsed;
  // The first sample is taken whole, or the speed would creep up from zero. Later ones are
  // blended: 1000 followed by a sample of 2000 gives 0.3 × 2000 + 0.7 × 1000 = 1300.
  if (sampler.bytesPerSecond == 0.0) {
    sampler.bytesPerSecond = sample;
  } else {
    sampler.bytesPerSecond = kNewSampleWeight * sample + (1.0 - kNewSampleWeight) * sampler.bytesPerSecond;
  }
  // Stored even when it went down, so that bytes fetched again after a take-back count as
  // progress.
  sampler.lastBytes = doneBytes;
  sampler.lastTick = nowTick;
}

// 3600 shows as 1h 00m, 3599 as 59m 59s.
std::u16string TimeLeftText(int32_t seconds) {
  if (seconds >= 3600) return FormatText(kTimeLeftHours, seconds / 3600, (seconds / 60) % 60);
  return FormatText(kTimeLeftMinutes, seconds / 60, seconds % 60);
}

WindowView DecideWindowView(const BoardSnapshot& board, SpeedSampler& sampler, uint32_t nowTick) {
  WindowView view;
  switch (board.phase) {
    case UpdatePhase::Restarting:
      view.restart = true;
      return view;
    case UpdatePhase::Verifying:
      if (board.filesTotal >= 1) {
        view.position = Share(board.filesDone, board.filesTotal);
        view.detail = FormatText(kDetailVerifying, board.filesDone, board.filesTotal);
      }
      break;
    case UpdatePhase::Downloading:
      if (board.bytesTotal > 0) {
        int64_t done = board.bytesDone < 0 ? 0 : board.bytesDone;
        view.position = Share(done, board.bytesTotal);
        // Sampled before the detail is built, so that the line shows the newest speed.
        SampleSpeed(sampler, done, nowTick);
        view.detail = DownloadDetail(board, done, sampler);
      }
      break;
    case UpdatePhase::UpToDate:
      view.position = kProgressRange;
      if (board.filesUpdated != 0 || board.filesDeleted != 0) {
        view.detail = FormatText(kDetailUpdated, board.patchVersion, board.filesUpdated);
      } else {
        view.detail = FormatText(kDetailPatch, board.patchVersion);
      }
      break;
    default:
      break;
  }
  if (view.detail.size() > kMaxDetailLength) view.detail.resize(kMaxDetailLength);
  view.marquee = board.phase == UpdatePhase::Connecting || board.phase == UpdatePhase::UpdatingLauncher;
  bool failed = board.phase == UpdatePhase::Failed;
  view.buttonLabel = failed ? kButtonRetry : kButtonPlay;
  // A retry waits until the failed session has finished its workers' files.
  view.buttonEnabled = board.phase == UpdatePhase::UpToDate || (failed && !board.sessionRunning);
  return view;
}
