/*
 * Reads the options, turns them into session parameters, checks the folder and then runs one
 * session while polling it. RunUpdateCommand keeps that order, so a bad command line or a refused
 * folder ends the run before a session starts. The session runs apart from the polling loop; the
 * two meet in the board, from which progress is read and into which the cancel request is written.
 */
#include "tools/cli/update_command.h"

#include <chrono>

#include "engine/session_thread.h"
#include "engine/update_session.h"
#include "platform/console_program.h"
#include "platform/folders.h"
#include "platform/interrupt.h"
#include "shell/folder_check.h"
#include "support/read_small_file.h"
#include "support/format.h"
#include "support/text.h"
#include "tools/cli/cli_messages.h"
#include "tools/cli/console_progress.h"

namespace {

// Also about how long a stop request can go unnoticed, since it is polled after each wait.
constexpr uint32_t kRefreshMs = 150;
// As long as the window waits for its session when it closes.
constexpr uint32_t kStopWaitMs = 4000;

// The steady clock ignores changes of the system time. The cast wraps after about 49.7 days, and
// unsigned differences between ticks stay right across the wrap.
uint32_t TickNow() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

std::u16string StatusOrError(StatusBoard& board, UpdatePhase phase) {
  return phase == UpdatePhase::Failed ? GetError(board) : GetStatus(board);
}

// "s", "sí", "si" or "y"/"yes", in any case, with spaces around; anything else, or nothing, is No.
bool IsYes(const char* line) {
  while (*line == ' ' || *line == '\t') ++line;
  // Only the first letter counts, so "Sí" is accepted however its accent is encoded, and so is
  // "seguro".
  return *line == 's' || *line == 'S' || *line == 'y' || *line == 'Y';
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
    // A session that has already ended reports its own result, even if a stop was requested during
    // the same wait.
    if (!ended && stopRequested && stopRequested()) {
      board.cancelRequested.store(true);
      // The result is ignored: the exit code is the same whether or not the session ended in time.
      WaitForUpdateSession(kStopWaitMs);
      progress.Finish();
      return kExitInterrupted;
    }
    BoardSnapshot snapshot = TakeSnapshot(board, !ended);
    WindowView view = DecideWindowView(snapshot, sampler, TickNow());
    progress.Show(snapshot.phase, StatusOrError(board, snapshot.phase), view);
    if (!ended) continue;
    // Ends the progress line first, so that an error shown on the same terminal starts on its own
    // line.
    progress.Finish();
    if (snapshot.phase == UpdatePhase::UpToDate) return kExitDone;
    if (snapshot.phase == UpdatePhase::Failed) {
      fprintf(err, "%s\n", WideToUtf8(GetError(board)).c_str());
    } else {
      fputs(cli_text::kNotFinished, err);
    }
    return kExitFailed;
  }
}

bool MayUpdateFolder(const std::u16string& folder, bool yes, ConsoleInput input, FILE* err) {
  // No launcher lives in the folder: this program runs from elsewhere.
  if (yes || !FolderCheckAsks(folder, u"")) return true;
  if (!input.terminal || !input.in) {
    fputs(FormatText(cli_text::kCrowdedFolderRefused, folder).c_str(), err);
    return false;
  }
  fputs(FormatText(cli_text::kCrowdedFolderAsk, CrowdedFolderQuestion(folder)).c_str(), err);
  fflush(err);
  char answer[64];
  // End of input makes fgets return null and counts as No. A longer answer is cut to 63
  // characters, of which only the first letter matters.
  if (fgets(answer, sizeof answer, input.in) && IsYes(answer)) return true;
  fputs(cli_text::kCrowdedFolderDeclined, err);
  return false;
}

bool ReadUpdateOptions(const std::vector<std::string>& arguments, UpdateOptions* options, FILE* err) {
  // The folder has a default, so its text cannot show whether --dir was given; keyFile starts
  // empty and can.
  bool haveFolder = false;
  bool understood = true;
  std::string keyFile;
  for (size_t i = 0; i < arguments.size() && understood; ++i) {
    // An option without its value, or with an empty one, matches no branch below and ends in the
    // usage message.
    bool valueFollows = i + 1 < arguments.size() && !arguments[i + 1].empty();
    if (arguments[i] == "--yes" && !options->yes) {
      options->yes = true;
    } else if (arguments[i] == "--dir" && !haveFolder && valueFollows) {
      options->folder = arguments[++i];
      haveFolder = true;
    } else if (arguments[i] == "--release-key" && keyFile.empty() && valueFollows) {
      keyFile = arguments[++i];
    } else {
      understood = false;
    }
  }
  if (!understood) {
    fputs(cli_text::kUpdateUsage, err);
    return false;
  }
  if (keyFile.empty()) return true;
  std::string text, error;
  int read = ReadSmallFile(platform::AbsolutePath(Utf8ToWide(keyFile)), &text, &error);
  if (read == 0) {
    fputs(FormatText(cli_text::kReleaseKeyMissing, keyFile).c_str(), err);
    return false;
  }
  if (read < 0) {
    fputs(FormatText(cli_text::kReleaseKeyUnreadable, keyFile, error).c_str(), err);
    return false;
  }
  if (!ParseReleaseKeyText(text, &options->releaseKey)) {
    fputs(FormatText(cli_text::kReleaseKeyInvalid, keyFile).c_str(), err);
    return false;
  }
  return true;
}

UpdateSessionParams UpdateCommandParams(const UpdateOptions& options) {
  // No launcher path: this program never replaces itself with the published launcher.
  UpdateSessionParams params = DefaultSessionParams(platform::AbsolutePath(Utf8ToWide(options.folder)), u"");
  if (options.releaseKey.present) params.releaseKey = options.releaseKey;
  return params;
}

int RunUpdateCommand(const std::vector<std::string>& arguments, ConsoleInput input, FILE* out, FILE* err) {
  if (arguments.size() == 1 && arguments[0] == "--help") {
    fputs(cli_text::kUpdateUsage, out);
    return kExitDone;
  }
  UpdateOptions options;
  if (!ReadUpdateOptions(arguments, &options, err)) return kExitUsage;
  UpdateSessionParams params = UpdateCommandParams(options);
  // Checks the resolved path the session will use, not the text typed after --dir.
  if (!MayUpdateFolder(params.installDir, options.yes, input, err)) return kExitFailed;
  // Comes after the question, because only the session loop polls for interrupts.
  platform::WatchInterrupts();
  return RunUpdateSessionOnConsole(params, platform::InterruptRequested, out, err);
}
