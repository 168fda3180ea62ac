// corvane: the launcher's engine on the command line.
#include <cstdio>
#include <cstdlib>

#include "engine/session_thread.h"
#include "engine/update_session.h"
#include "platform/console_program.h"
#include "tools/cli/check_command.h"
#include "tools/cli/cli_messages.h"
#include "tools/cli/update_command.h"
#include "tools/common/version_text.h"

int main(int argc, char** argv) {
  platform::UseUtf8Console();
  std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::string command = arguments.empty() ? std::string() : arguments[0];
  if (!arguments.empty()) arguments.erase(arguments.begin());
  if (command == "--help" && arguments.empty()) {
    fputs(cli_text::kUsage, stdout);
    return kExitDone;
  }
  if (command == "--version" && arguments.empty()) {
    fputs(VersionText("corvane").c_str(), stdout);
    return kExitDone;
  }
  if (command == "check") return RunCheckCommand(arguments, stdout, stderr);
  if (command == "update") {
    int code = RunUpdateCommand(arguments, {stdin, platform::IsTerminal(stdin)}, stdout, stderr);
    // A session that did not stop in time is left running; the process must not run its exit
    // handlers under it.
    if (UpdateSessionRunning()) {
      fflush(nullptr);
      std::_Exit(code);
    }
    return code;
  }
  fputs(cli_text::kUsage, stderr);
  return kExitUsage;
}
