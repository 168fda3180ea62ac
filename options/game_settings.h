// The game's own settings, as Main.exe reads them from the current user's registry: one record,
// the rules for reading it back and for writing it, over the small table of options/value_table.h
// (win32ui/registry.h on Windows; an in-memory table in the tests).
//
// Reading: a number is taken only as a 4-byte REG_DWORD; the language only as REG_SZ of at most 62
// bytes, cut at its length and at its first zero; a volume above 9 becomes 5 and a frame-rate
// index above 3 becomes 3. Writing: the language with its terminator, then the nine numbers, always
// all ten; a value the key refuses fails the save, so the dialog warns, while the others are
// still written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "options/value_table.h"

// Below HKEY_CURRENT_USER.
inline constexpr std::u16string_view kGameSettingsKey = u"SOFTWARE\\Halvex\\Qeld2\\Config";

// A default record holds the values the game assumes when it finds none.
struct GameSettings {
  std::u16string langSelection = u"Eng";  // "Spn", "Eng", "Por", or whatever the key held
  uint32_t resolution = 1;                // a number of the game's resolution list
  uint32_t windowMode = 1;
  uint32_t soundOnOff = 1;
  uint32_t musicOnOff = 0;
  uint32_t volumeLevel = 5;     // 0 to 9
  uint32_t targetIndexFPS = 0;  // 0 to 3: 25, 30, 40 or 60 frames per second
  uint32_t highGraphics = 0;
  uint32_t shadowsDetails = 0;
  uint32_t hideMonsterHPBar = 0;  // kept as found; the launcher has no control for it

  bool operator==(const GameSettings&) const = default;
};

// Overwrites the fields whose stored value is usable; every other field keeps what it held. A
// missing key changes nothing at all.
void LoadGameSettings(ValueTable& table, GameSettings* settings);
// Writes all ten values. False when the key could be neither created nor opened for writing, or
// when it refused any of the values (the others are written all the same).
bool SaveGameSettings(ValueTable& table, const GameSettings& settings);
