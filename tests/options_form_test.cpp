/*
 * Checks the way from stored settings to the options window and back. BuildOptionsForm turns a
 * GameSettings and a resolution list into selected rows and check boxes, and ApplyOptionsChoices
 * writes the choices into a GameSettings. Settings hold a resolution number and a language code
 * while the form holds row positions, so the tests pin how one maps to the other and what a
 * missing match does.
 */
#include "options/options_form.h"

#include <gtest/gtest.h>

#include <vector>

#include "options/messages.h"

namespace {

// Here each number equals its row, so this list cannot tell a number from a position; the list
// with duplicates below does.
const std::vector<ResolutionEntry> kFallback = {
    {0, u"800x600"}, {1, u"1024x768"}, {2, u"1280x1024"}, {3, u"1366x768"}, {4, u"1920x1080"},
};

TEST(BuildOptionsForm, ShowsTheDefaultsOverTheFallbackList) {
  OptionsForm form = BuildOptionsForm(GameSettings(), kFallback);
  OptionsForm expected;
  expected.resolutionNames = {u"800x600", u"1024x768", u"1280x1024", u"1366x768", u"1920x1080"};
  expected.resolutionIndices = {0, 1, 2, 3, 4};
  expected.resolutionItem = 1;
  expected.fpsItem = 0;
  expected.languageItem = 1;
  expected.windowMode = true;
  expected.soundOnOff = true;
  EXPECT_EQ(form, expected);
}

TEST(BuildOptionsForm, SelectsByStoredNumberAndCode) {
  // Number 5 stands at rows 0 and 2, so expecting row 2 proves that the last match wins. Row 3
  // holds -1, which as an unsigned 32-bit value is 4294967295.
  std::vector<ResolutionEntry> duplicates = {{5, u"a"}, {7, u"b"}, {5, u"c"}, {-1, u"d"}};
  struct Case {
    const char* what;
    uint32_t resolution;
    std::u16string language;
    int resolutionItem;
    int languageItem;
  } cases[] = {
      {"the last of several matches", 5, u"Spn", 2, 0},
      {"an unmatched number selects nothing", 42, u"Por", kNoSelection, 2},
      {"a negative index matches its 32-bit image", 4294967295u, u"Eng", 3, 1},
      {"an unknown code selects no language", 7, u"Fra", 1, kNoSelection},
      {"codes are case-sensitive", 7, u"spn", 1, kNoSelection},
  };
  for (const Case& c : cases) {
    GameSettings settings;
    settings.resolution = c.resolution;
    settings.langSelection = c.language;
    settings.targetIndexFPS = 3;
    settings.windowMode = 0;
    settings.shadowsDetails = 2;  // any non-zero value checks the box
    OptionsForm form = BuildOptionsForm(settings, duplicates);
    EXPECT_EQ(form.resolutionItem, c.resolutionItem) << c.what;
    EXPECT_EQ(form.languageItem, c.languageItem) << c.what;
    EXPECT_EQ(form.fpsItem, 3) << c.what;
    EXPECT_FALSE(form.windowMode) << c.what;
    EXPECT_TRUE(form.shadowsDetails) << c.what;
  }
}

TEST(ApplyOptionsChoices, ListsWithoutSelectionKeepTheirSettings) {
  GameSettings loaded;
  loaded.resolution = 42;
  loaded.langSelection = u"Fra";
  loaded.targetIndexFPS = 2;
  loaded.volumeLevel = 8;
  loaded.hideMonsterHPBar = 1;
  loaded.shadowsDetails = 5;

  GameSettings kept = loaded;
  // Check boxes are written even when left out of the choices, so the stored 5 becomes 1 and
  // windowMode becomes 0, while the lists without a selection keep 42, "Fra" and 2.
  ApplyOptionsChoices(OptionsChoices{.shadowsDetails = true}, &kept);
  GameSettings expectKept = loaded;
  expectKept.windowMode = 0;
  expectKept.soundOnOff = 0;
  expectKept.shadowsDetails = 1;
  EXPECT_EQ(kept, expectKept);

  GameSettings changed = loaded;
  ApplyOptionsChoices({.hasResolution = true,
                       .resolutionIndex = -1,
                       .fpsItem = 3,
                       .languageItem = 2,
                       .windowMode = false,
                       .highGraphics = true,
                       .shadowsDetails = false,
                       .soundOnOff = false,
                       .musicOnOff = true},
                      &changed);
  GameSettings expectChanged = loaded;
  // The reverse of the -1 row in the selection test: the signed index is stored as its 32-bit
  // image.
  expectChanged.resolution = 4294967295u;
  expectChanged.targetIndexFPS = 3;
  expectChanged.langSelection = u"Por";
  expectChanged.windowMode = 0;
  expectChanged.highGraphics = 1;
  expectChanged.shadowsDetails = 0;
  expectChanged.soundOnOff = 0;
  expectChanged.musicOnOff = 1;
  EXPECT_EQ(changed, expectChanged);
}

}  // namespace
