// corvane-publish: turns the game team's master copy into the folder the update server offers.
// Built for both targets (build/linux/tools/corvane-publish and the console program
// build/win32/tools/corvane-publish.exe, one executable with nothing beside it); every test of the
// launcher makes its releases with it or its library.
#include <cstdio>

#include "platform/console_program.h"
#include "platform/interrupt.h"
#include "tools/publish/publish_command.h"

int main(int argc, char** argv) {
  platform::UseUtf8Console();
  return RunPublishCommand(platform::ProgramArguments(argc, argv), stdout, stderr, platform::IsTerminal(stderr),
                           {platform::WatchInterrupts, platform::InterruptRequested});
}
