// corvane check: compares an installation folder with a manifest file on disk, the way an update
// session does before it downloads anything, and says what a session would have to fetch.
// It changes nothing: no file is deleted or written, not even the verification cache.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// Exit codes: 0 the folder matches the manifest, 1 files are missing or wrong, 2 bad command line
// or unreadable manifest.
int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err);
