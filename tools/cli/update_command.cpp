#include "tools/cli/update_command.h"

#include <chrono>

#include "engine/update_session.h"
#include "platform/console_program.h"
#include "platform/folders.h"
#include "platform/interrupt.h"
#include "support/text.h"
#include "tools/cli/console_progress.h"

namespace {

constexpr uint32_t kRefreshMs = 150;
// As long as the window waits for its session when it closes.
constexpr uint32_t kStopWaitMs = 4000;

constexpr char kNotFinished[] = "La actualización terminó sin completarse.\n";

uint32_t TickNow() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

std::u16string StatusOrError(StatusBoard& board, UpdatePhase phase) {
  return phase == UpdatePhase::Failed ? GetError(board) : GetStatus(board);
}

}  // namespace

int RunUpdateSessionOnConsole(const UpdateSessionParams& params, bool (*stopRequested)(), FILE* out, FILE* err) {
  StatusBoard& board = *params.board;
  ConsoleProgress progress(out, platform::IsTerminal(out));
  SpeedSampler sampler;
  ResetSpeedSampler(sampler, TickNow());
  StartUpdateSessionWith(params);
  for (;;) {
    bool ended = WaitForUpdateSession(kRefreshMs);
    if (!ended && stopRequested && stopRequested()) {
      board.cancelRequested.store(1);
      WaitForUpdateSession(kStopWaitMs);
      progress.Finish();
      return kUpdateInterrupted;
    }
    BoardSnapshot snapshot = TakeSnapshot(board, !ended);
    WindowView view = DecideWindowView(snapshot, sampler, TickNow());
    progress.Show(snapshot.phase, StatusOrError(board, snapshot.phase), view);
    if (!ended) continue;
    progress.Finish();
    if (snapshot.phase == UpdatePhase::UpToDate) return kUpdateUpToDate;
    if (snapshot.phase == UpdatePhase::Failed) {
      fprintf(err, "%s\n", WideToUtf8(GetError(board)).c_str());
    } else {
      fputs(kNotFinished, err);
    }
    return kUpdateFailed;
  }
}

int RunUpdateCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err) {
  std::string folder = ".";
  if (arguments.size() == 1 && arguments[0] == "--help") {
    fputs(kUpdateUsage, out);
    return kUpdateUpToDate;
  }
  if (arguments.size() == 2 && arguments[0] == "--dir" && !arguments[1].empty()) {
    folder = arguments[1];
  } else if (!arguments.empty()) {
    fputs(kUpdateUsage, err);
    return kUpdateUsageError;
  }
  // No launcher path: this program never replaces itself with the published launcher.
  UpdateSessionParams params = DefaultSessionParams(platform::AbsolutePath(Utf8ToWide(folder)), u"");
  platform::WatchInterrupts();
  return RunUpdateSessionOnConsole(params, platform::InterruptRequested, out, err);
}
