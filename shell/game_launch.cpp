#include "shell/game_launch.h"

#include <cstdio>

#include "shell/messages.h"
#include "support/text.h"

std::u16string GamePath(const std::u16string& installDir) { return installDir + u"\\Main.exe"; }

std::u16string GameCommandLine(const std::u16string& gamePath) { return u"\"" + gamePath + u"\""; }

std::u16string GameMissingText(const std::u16string& gamePath) { return std::u16string(kGameMissing) + gamePath; }

std::u16string GameStartFailedText(uint32_t systemError) {
  char text[96];
  snprintf(text, sizeof text, kGameStartFailed, (unsigned long)systemError);
  return Utf8ToWide(text);
}
