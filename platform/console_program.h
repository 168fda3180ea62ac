// What a console program needs from its process: its arguments in UTF-8 whatever the system's
// code page, and whether a stream is a terminal that can show a progress line.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, as UTF-8. On Windows they are read from the wide
// command line, so names outside the console's code page arrive intact.
std::vector<std::string> ProgramArguments(int argc, char** argv);

bool IsTerminal(FILE* stream);

// Makes the console show the UTF-8 text the program writes.
void UseUtf8Console();

}  // namespace platform
