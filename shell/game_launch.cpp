/*
 * Builds the game's path, its command line and the texts shown when it is missing or fails to
 * start.
 */
#include "shell/game_launch.h"

#include "shell/messages.h"
#include "support/format.h"

std::u16string GamePath(const std::u16string& installDir) { return installDir + u"\\Main.exe"; }

// The quotes keep a path with spaces in one piece as the program name.
std::u16string GameCommandLine(const std::u16string& gamePath) { return u"\"" + gamePath + u"\""; }

std::u16string GameMissingText(const std::u16string& gamePath) { return FormatText(kGameMissing, gamePath); }

std::u16string GameStartFailedText(uint32_t systemError) { return FormatText(kGameStartFailed, systemError); }
