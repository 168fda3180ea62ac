// What the options dialog shows for a settings record and a resolution list, and the record its
// controls give back: the decisions of the dialog apart from the window calls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "options/game_settings.h"
#include "options/resolution_list.h"

inline constexpr int kNoSelection = -1;

struct OptionsForm {
  // One item per list entry, in list order; each item carries its entry's index.
  std::vector<std::u16string> resolutionNames;
  std::vector<int32_t> resolutionIndices;
  int resolutionItem = kNoSelection;
  int fpsItem = kNoSelection;  // into kFpsChoices
  int languageItem = kNoSelection;  // into kLanguageChoices
  bool windowMode = false;
  bool highGraphics = false;
  bool shadowsDetails = false;
  bool soundOnOff = false;
  bool musicOnOff = false;

  bool operator==(const OptionsForm&) const = default;
};

OptionsForm BuildOptionsForm(const GameSettings& settings, const std::vector<ResolutionEntry>& resolutions);

// What the player left in the controls. A list without a selection leaves its setting alone.
struct OptionsChoices {
  bool hasResolution = false;
  int32_t resolutionIndex = 0;  // the selected item's entry index
  int fpsItem = kNoSelection;
  int languageItem = kNoSelection;
  bool windowMode = false;
  bool highGraphics = false;
  bool shadowsDetails = false;
  bool soundOnOff = false;
  bool musicOnOff = false;
};

// Volume and the monster health bar keep their loaded values: the dialog shows neither.
void ApplyOptionsChoices(const OptionsChoices& choices, GameSettings* settings);
