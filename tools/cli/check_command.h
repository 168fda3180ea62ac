// corvane check: compares an installation folder with a manifest file on disk, the way an update
// session does before it downloads anything, and says what a session would have to fetch.
// It changes nothing: no file is deleted or written, not even the verification cache.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/exit_codes.h"

// Exit codes: kExitDone the folder matches the manifest, kExitFailed files are missing or wrong,
// kExitUsage bad command line or unreadable manifest.
int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err);
