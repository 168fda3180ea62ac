#include "options/game_settings.h"

namespace {

// The numeric values in the order the game lists them; saving writes them in this order too.
struct NumericValue {
  std::u16string_view name;
  uint32_t GameSettings::*field;
};

constexpr NumericValue kNumericValues[] = {
    {u"Resolution", &GameSettings::resolution},
    {u"WindowMode", &GameSettings::windowMode},
    {u"SoundOnOff", &GameSettings::soundOnOff},
    {u"MusicOnOff", &GameSettings::musicOnOff},
    {u"VolumeLevel", &GameSettings::volumeLevel},
    {u"targetIndexFPS", &GameSettings::targetIndexFPS},
    {u"HighGraphics", &GameSettings::highGraphics},
    {u"ShadowsDetails", &GameSettings::shadowsDetails},
    {u"HideMonsterHPBar", &GameSettings::hideMonsterHPBar},
};

constexpr std::u16string_view kLanguageValue = u"LangSelection";
// The game reads the language into 31 code units; a longer text is not one it could have written.
constexpr uint32_t kLanguageBytes = 62;
constexpr uint32_t kMaxVolume = 9;
constexpr uint32_t kVolumeAfterOutOfRange = 5;
constexpr uint32_t kMaxFpsIndex = 3;

void LoadNumber(ValueKey& key, const NumericValue& value, GameSettings* settings) {
  unsigned char bytes[4];
  uint32_t type = 0, size = 0;
  if (!key.Query(value.name, bytes, sizeof bytes, &type, &size)) return;
  // A shorter DWORD would leave part of the number undefined.
  if (type != kValueDword || size != sizeof bytes) return;
  settings->*value.field = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
                           (uint32_t)bytes[3] << 24;
}

void LoadLanguage(ValueKey& key, GameSettings* settings) {
  unsigned char bytes[kLanguageBytes];
  uint32_t type = 0, size = 0;
  if (!key.Query(kLanguageValue, bytes, sizeof bytes, &type, &size)) return;
  if (type != kValueText || size > sizeof bytes) return;
  // The stored terminator is not required: a text written without it still counts up to the
  // reported length, and an odd last byte is not a code unit.
  std::u16string text;
  for (uint32_t i = 0; i + 1 < size; i += 2) {
    char16_t unit = (char16_t)(bytes[i] | bytes[i + 1] << 8);
    if (unit == 0) break;
    text.push_back(unit);
  }
  settings->langSelection = std::move(text);
}

bool SetNumber(ValueKey& key, std::u16string_view name, uint32_t number) {
  unsigned char bytes[4] = {(unsigned char)number, (unsigned char)(number >> 8), (unsigned char)(number >> 16),
                            (unsigned char)(number >> 24)};
  return key.Set(name, kValueDword, bytes, sizeof bytes);
}

bool SetText(ValueKey& key, std::u16string_view name, const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back((char)(unit & 0xFF));
    bytes.push_back((char)(unit >> 8));
  }
  bytes.append(2, '\0');  // the terminator the game expects
  return key.Set(name, kValueText, bytes.data(), (uint32_t)bytes.size());
}

}  // namespace

void LoadGameSettings(ValueTable& table, GameSettings* settings) {
  std::unique_ptr<ValueKey> key = table.OpenForReading();
  if (!key) return;
  for (const NumericValue& value : kNumericValues) LoadNumber(*key, value, settings);
  LoadLanguage(*key, settings);
  key.reset();
  if (settings->volumeLevel > kMaxVolume) settings->volumeLevel = kVolumeAfterOutOfRange;
  if (settings->targetIndexFPS > kMaxFpsIndex) settings->targetIndexFPS = kMaxFpsIndex;
}

bool SaveGameSettings(ValueTable& table, const GameSettings& settings) {
  std::unique_ptr<ValueKey> key = table.OpenForWriting();
  if (!key) return false;
  // A value the key refuses leaves the game with an old or default setting the player believes
  // changed, so it fails the save and the player is told. The other values are still written:
  // as much as possible of what the player chose reaches the game.
  bool saved = SetText(*key, kLanguageValue, settings.langSelection);
  for (const NumericValue& value : kNumericValues) saved &= SetNumber(*key, value.name, settings.*value.field);
  return saved;
}
