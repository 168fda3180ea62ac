// The corvane-publish command: its options, and one run of it with its texts written to two
// streams, so that the program's main stays a thin shell around it.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/exit_codes.h"
#include "tools/publish/release_publish.h"

struct PublishCommand {
  bool check = false;
  std::u16string checkFolder;
  std::u16string releaseKeyFile;  // with --check: the public key release.json.sig must verify with
  std::u16string newKeyFile;      // --new-key: make a key pair, publish nothing
  PublishOptions publish;
  // --prune N: after the release, the chunk store keeps only what the last N releases need
  // (tools/publish/store_prune.h); 0 leaves it as it is. With --out alone, only the prune runs.
  int64_t pruneKeep = 0;
  bool pruneOnly = false;
};

// False with a message for a command line that does not make sense.
bool ParsePublishCommand(const std::vector<std::string>& arguments, PublishCommand* out, std::string* error);

// Ends with the exit codes of tools/common/exit_codes.h.

// How a run notices Ctrl+C: watch is called once, just before a publish starts (--check and a
// wrong command line keep the console's usual Ctrl+C), and requested is asked while files are
// packed. Either may be missing.
struct InterruptHooks {
  void (*watch)() = nullptr;
  bool (*requested)() = nullptr;
};

// Runs the command. The summary goes to out, problems, warnings and errors to err; with
// showProgress a line on err is rewritten in place while files are processed.
int RunPublishCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err, bool showProgress,
                      InterruptHooks interrupts = {});
