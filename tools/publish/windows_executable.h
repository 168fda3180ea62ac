// What a file given as the launcher must be: a 32-bit Windows program with a window, as the
// players' launchers run it in their own place. Read from the file's headers, on any system.
#pragma once
#include <string>
#include <string_view>

// Empty when head (the start of a file, headers included) is a PE32 image for i386 that is a
// program, not a library, for the Windows GUI subsystem; otherwise the reason, for a message.
std::string GuiExecutableProblem(std::string_view head);

// The same for a file on disk; the reason also when it cannot be read.
std::string LauncherFileProblem(const std::u16string& file);
