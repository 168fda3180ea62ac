// Running one of the system's own command-line tools and reading what it prints.
#pragma once
#include <string>

namespace driver {

// Runs commandLine through the command interpreter; the output as the tool wrote it. False when
// the tool could not be started or ended with a non-zero code.
bool RunForOutput(const std::u16string& commandLine, std::string* output);

}  // namespace driver
