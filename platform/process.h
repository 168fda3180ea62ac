// Starting another program and leaving it to run on its own.
#pragma once
#include <string>

namespace platform {

// Starts the program at application (a local path) with the whole command line as Windows hands
// it to a program: the quoted path first, then the arguments separated by spaces. The new process
// runs in currentDir with this process's environment and none of its open handles, and is not
// waited for. False when it could not be started.
bool StartProcess(const std::u16string& application, const std::u16string& commandLine,
                  const std::u16string& currentDir);

}  // namespace platform
