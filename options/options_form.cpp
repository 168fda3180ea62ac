/*
 * Translates between stored settings and the state of the dialog's controls. Building turns
 * numbers and codes into list positions and any nonzero flag into true; applying goes back through
 * the same tables and writes flags as 0 or 1. A stored value that matches no item leaves its list
 * unselected, and an unselected list leaves its setting alone, so an unknown value outlasts a
 * save.
 */
#include "options/options_form.h"

#include <iterator>

#include "options/messages.h"

OptionsForm BuildOptionsForm(const GameSettings& settings, const std::vector<ResolutionEntry>& resolutions) {
  OptionsForm form;
  for (const ResolutionEntry& entry : resolutions) {
    // The game stores the number unsigned; a negative index in the file matches its 32-bit image.
    // With several matches the last one is selected.
    if ((uint32_t)entry.index == settings.resolution) form.resolutionItem = (int)form.resolutionNames.size();
    // Both vectors grow together, so one item number serves both; the size read above, before this
    // push, is the entry's own position.
    form.resolutionNames.push_back(entry.name);
    form.resolutionIndices.push_back(entry.index);
  }
  if (settings.targetIndexFPS < std::size(kFpsChoices)) form.fpsItem = (int)settings.targetIndexFPS;
  for (size_t i = 0; i < std::size(kLanguageChoices); ++i) {
    if (settings.langSelection == kLanguageChoices[i].code) form.languageItem = (int)i;
  }
  form.windowMode = settings.windowMode != 0;
  form.highGraphics = settings.highGraphics != 0;
  form.shadowsDetails = settings.shadowsDetails != 0;
  form.soundOnOff = settings.soundOnOff != 0;
  form.musicOnOff = settings.musicOnOff != 0;
  return form;
}

void ApplyOptionsChoices(const OptionsChoices& choices, GameSettings* settings) {
  // An index of -1 is stored as 0xFFFFFFFF, the same image the form compares with.
  if (choices.hasResolution) settings->resolution = (uint32_t)choices.resolutionIndex;
  if (choices.fpsItem >= 0 && choices.fpsItem < (int)std::size(kFpsChoices)) {
    settings->targetIndexFPS = (uint32_t)choices.fpsItem;
  }
  if (choices.languageItem >= 0 && choices.languageItem < (int)std::size(kLanguageChoices)) {
    settings->langSelection = std::u16string(kLanguageChoices[choices.languageItem].code);
  }
  settings->windowMode = choices.windowMode ? 1 : 0;
  settings->highGraphics = choices.highGraphics ? 1 : 0;
  settings->shadowsDetails = choices.shadowsDetails ? 1 : 0;
  settings->soundOnOff = choices.soundOnOff ? 1 : 0;
  settings->musicOnOff = choices.musicOnOff ? 1 : 0;
}
