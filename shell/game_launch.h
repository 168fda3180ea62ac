// Starting the game: where it is, how it is started and what the player reads when it cannot be.
#pragma once
#include <cstdint>
#include <string>

// installDir + "\Main.exe".
std::u16string GamePath(const std::u16string& installDir);
// The game gets its own quoted path and nothing else.
std::u16string GameCommandLine(const std::u16string& gamePath);
std::u16string GameMissingText(const std::u16string& gamePath);
std::u16string GameStartFailedText(uint32_t systemError);
