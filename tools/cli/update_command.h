// corvane update: brings an installation folder up to date with the update server, as the
// launcher's window does, and shows the session's progress on the console. It never updates
// itself: the launcher record on the server describes the window launcher, not this program.
//
//   corvane update [--dir FOLDER] [--yes] [--release-key FILE]   the current folder by default
//   CORVANE_UPDATE_URL=http://127.0.0.1:8080/launcher/ corvane update --dir ~/QELD
//
// The board is shown every 150 ms: on a terminal one progress-bar line rewritten in place,
// otherwise one line each time the status or detail text changes. Before the session the folder
// gets the window's crowded-folder check (shell/folder_check.h), since a session would write and
// delete files among someone else's: with standard input on a terminal the window's question is
// asked on standard error and only an answer that starts with "s" or "y" goes on; without a
// terminal (a script, a pipe) the folder is refused, and --yes answers beforehand for scripts that
// mean it. Exit code 0 when up to date, 1 when the session failed (the reason on standard error)
// or the folder was refused before anything was written, 2 for a wrong command line, 130 after
// Ctrl+C or SIGTERM (Ctrl+C or Ctrl+Break on Windows), which asks the session to stop and waits at
// most 4 s for it. --release-key FILE takes the release key for this run from a file holding its
// 130 hex digits (white space around them ignored) instead of the build's (engine/release_step.h):
// a file that holds no key is a wrong command line.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "net/release_key.h"
#include "records/session_params.h"
#include "tools/common/exit_codes.h"


// Where a question to the person at the console is answered: one line read from in, which only a
// terminal can give.
struct ConsoleInput {
  FILE* in = nullptr;
  bool terminal = false;
};

// What the command line says.
struct UpdateOptions {
  std::string folder = ".";
  bool yes = false;
  ReleaseKey releaseKey;  // present only with --release-key
};

// False, after saying why on err (the usage, or what is wrong with the key file), for a command line
// that makes no sense; the command then ends with kExitUsage.
bool ReadUpdateOptions(const std::vector<std::string>& arguments, UpdateOptions* options, FILE* err);

// The session the options ask for: DefaultSessionParams for the folder, with the key of
// --release-key when it was given.
UpdateSessionParams UpdateCommandParams(const UpdateOptions& options);

// The folder is the current one unless --dir names another; the base URL comes from
// CORVANE_UPDATE_URL or the build's default. A folder the window would ask about (the game not
// installed, other things in it) is asked about on a terminal and refused elsewhere, unless --yes
// is given; a refusal or a No ends with kExitFailed before anything is written. Ctrl+C asks the
// session to stop.
int RunUpdateCommand(const std::vector<std::string>& arguments, ConsoleInput input, FILE* out, FILE* err);

// The crowded-folder check of the window, on the console: true to go on. yes answers the question
// beforehand; otherwise it is asked on err and answered from input, and without a terminal the
// answer is No. What was decided is said on err.
bool MayUpdateFolder(const std::u16string& folder, bool yes, ConsoleInput input, FILE* err);

// One session with the given record, shown on out every 150 ms; stopRequested is polled as often
// and, once true, cancels the session, which gets at most 4 s to end. Exit codes as above.
int RunUpdateSessionOnConsole(const UpdateSessionParams& params, bool (*stopRequested)(), FILE* out, FILE* err);
