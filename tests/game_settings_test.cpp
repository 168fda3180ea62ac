#include "options/game_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "helpers/memory_table.h"
#include "support/text.h"

namespace {

TEST(LoadGameSettings, AMissingKeyChangesNothingAtAll) {
  MemoryTable table;
  GameSettings settings;
  LoadGameSettings(table, &settings);
  EXPECT_EQ(settings, GameSettings());
  EXPECT_EQ(settings.langSelection, u"Eng");
  EXPECT_EQ(settings.resolution, 1u);
  EXPECT_EQ(settings.volumeLevel, 5u);

  // Without a key the limits are not applied either: the record is left exactly as it came.
  GameSettings outOfRange;
  outOfRange.volumeLevel = 12;
  outOfRange.targetIndexFPS = 7;
  LoadGameSettings(table, &outOfRange);
  EXPECT_EQ(outOfRange.volumeLevel, 12u);
  EXPECT_EQ(outOfRange.targetIndexFPS, 7u);
}

TEST(LoadGameSettings, TakesOnlyUsableValuesAndAppliesTheLimits) {
  std::u16string forty(40, u'x');
  std::u16string thirtyOne(31, u'y');
  struct Case {
    const char* what;
    std::function<void(MemoryTable&)> store;
    std::function<void(GameSettings&)> expect;  // applied to a default record
  } cases[] = {
      {"an empty key", [](MemoryTable& t) { t.exists = true; }, [](GameSettings&) {}},
      {"volume 12 becomes 5", [](MemoryTable& t) { t.PutDword(u"VolumeLevel", 12); }, [](GameSettings&) {}},
      {"volume 10 becomes 5", [](MemoryTable& t) { t.PutDword(u"VolumeLevel", 10); }, [](GameSettings&) {}},
      {"volume 9 stays", [](MemoryTable& t) { t.PutDword(u"VolumeLevel", 9); },
       [](GameSettings& s) { s.volumeLevel = 9; }},
      {"volume 0 stays", [](MemoryTable& t) { t.PutDword(u"VolumeLevel", 0); },
       [](GameSettings& s) { s.volumeLevel = 0; }},
      {"volume with every bit set is out of range, not negative",
       [](MemoryTable& t) { t.PutDword(u"VolumeLevel", 4294967295u); }, [](GameSettings&) {}},
      {"frame-rate index 7 becomes 3", [](MemoryTable& t) { t.PutDword(u"targetIndexFPS", 7); },
       [](GameSettings& s) { s.targetIndexFPS = 3; }},
      {"frame-rate index with every bit set becomes 3",
       [](MemoryTable& t) { t.PutDword(u"targetIndexFPS", 4294967295u); },
       [](GameSettings& s) { s.targetIndexFPS = 3; }},
      {"frame-rate index 2 stays", [](MemoryTable& t) { t.PutDword(u"targetIndexFPS", 2); },
       [](GameSettings& s) { s.targetIndexFPS = 2; }},
      {"window mode stored as text is ignored", [](MemoryTable& t) { t.PutText(u"WindowMode", u"0\0"); },
       [](GameSettings&) {}},
      {"window mode 0", [](MemoryTable& t) { t.PutDword(u"WindowMode", 0); },
       [](GameSettings& s) { s.windowMode = 0; }},
      {"resolution 42 is taken as stored", [](MemoryTable& t) { t.PutDword(u"Resolution", 42); },
       [](GameSettings& s) { s.resolution = 42; }},
      {"a number stored as binary is ignored",
       [](MemoryTable& t) { t.Put(u"Resolution", kValueBinary, DwordBytes(3)); }, [](GameSettings&) {}},
      {"a number longer than 4 bytes is ignored",
       [](MemoryTable& t) { t.Put(u"Resolution", kValueDword, DwordBytes(3) + DwordBytes(0)); },
       [](GameSettings&) {}},
      {"a number shorter than 4 bytes is ignored",
       [](MemoryTable& t) { t.Put(u"Resolution", kValueDword, std::string("\x03\x00", 2)); },
       [](GameSettings&) {}},
      {"every number of the table",
       [](MemoryTable& t) {
         t.PutDword(u"Resolution", 4);
         t.PutDword(u"WindowMode", 0);
         t.PutDword(u"SoundOnOff", 0);
         t.PutDword(u"MusicOnOff", 1);
         t.PutDword(u"VolumeLevel", 7);
         t.PutDword(u"targetIndexFPS", 1);
         t.PutDword(u"HighGraphics", 1);
         t.PutDword(u"ShadowsDetails", 2);
         t.PutDword(u"HideMonsterHPBar", 1);
       },
       [](GameSettings& s) {
         s.resolution = 4;
         s.windowMode = 0;
         s.soundOnOff = 0;
         s.musicOnOff = 1;
         s.volumeLevel = 7;
         s.targetIndexFPS = 1;
         s.highGraphics = 1;
         s.shadowsDetails = 2;
         s.hideMonsterHPBar = 1;
       }},
      {"language with its terminator", [](MemoryTable& t) { t.PutText(u"LangSelection", std::u16string(u"Spn\0", 4)); },
       [](GameSettings& s) { s.langSelection = u"Spn"; }},
      {"language without a terminator", [](MemoryTable& t) { t.PutText(u"LangSelection", u"Por"); },
       [](GameSettings& s) { s.langSelection = u"Por"; }},
      {"language with an odd last byte",
       [](MemoryTable& t) { t.Put(u"LangSelection", kValueText, TextBytes(u"Por") + "x"); },
       [](GameSettings& s) { s.langSelection = u"Por"; }},
      {"language ends at its first zero",
       [](MemoryTable& t) { t.PutText(u"LangSelection", std::u16string(u"Es\0x\0", 5)); },
       [](GameSettings& s) { s.langSelection = u"Es"; }},
      {"an empty language", [](MemoryTable& t) { t.PutText(u"LangSelection", std::u16string(u"\0", 1)); },
       [](GameSettings& s) { s.langSelection = u""; }},
      {"any language code is kept", [](MemoryTable& t) { t.PutText(u"LangSelection", std::u16string(u"Fra\0", 4)); },
       [](GameSettings& s) { s.langSelection = u"Fra"; }},
      {"a language of 40 characters is ignored",
       [&](MemoryTable& t) { t.PutText(u"LangSelection", forty + u'\0'); }, [](GameSettings&) {}},
      {"31 characters without a terminator fill the 62 bytes",
       [&](MemoryTable& t) { t.PutText(u"LangSelection", thirtyOne); },
       [&](GameSettings& s) { s.langSelection = thirtyOne; }},
      {"31 characters with a terminator do not fit",
       [&](MemoryTable& t) { t.PutText(u"LangSelection", thirtyOne + u'\0'); }, [](GameSettings&) {}},
      {"language as expandable text is ignored",
       [](MemoryTable& t) { t.PutText(u"LangSelection", std::u16string(u"Spn\0", 4), kValueExpandText); },
       [](GameSettings&) {}},
      {"language as a number is ignored", [](MemoryTable& t) { t.PutDword(u"LangSelection", 1); },
       [](GameSettings&) {}},
  };
  for (const Case& c : cases) {
    MemoryTable table;
    c.store(table);
    GameSettings loaded;
    LoadGameSettings(table, &loaded);
    GameSettings expected;
    c.expect(expected);
    EXPECT_EQ(loaded, expected) << c.what;
    EXPECT_TRUE(table.writes.empty()) << c.what;
  }
}

TEST(LoadGameSettings, AStoredValueReplacesWhatTheRecordHeld) {
  MemoryTable table;
  table.PutDword(u"Resolution", 0);
  GameSettings settings;
  settings.resolution = 3;
  settings.musicOnOff = 1;  // not stored: kept
  LoadGameSettings(table, &settings);
  EXPECT_EQ(settings.resolution, 0u);
  EXPECT_EQ(settings.musicOnOff, 1u);
}

TEST(SaveGameSettings, WritesAllTenValuesLanguageFirst) {
  MemoryTable table;
  ASSERT_TRUE(SaveGameSettings(table, GameSettings()));
  std::vector<std::u16string> order = {u"LangSelection", u"Resolution",     u"WindowMode",   u"SoundOnOff",
                                       u"MusicOnOff",    u"VolumeLevel",    u"targetIndexFPS", u"HighGraphics",
                                       u"ShadowsDetails", u"HideMonsterHPBar"};
  EXPECT_EQ(table.writes, order);
  struct Expected {
    const char16_t* name;
    uint32_t type;
    std::string bytes;
  } expected[] = {
      {u"LangSelection", kValueText, std::string("E\0n\0g\0\0\0", 8)},
      {u"Resolution", kValueDword, DwordBytes(1)},
      {u"WindowMode", kValueDword, DwordBytes(1)},
      {u"SoundOnOff", kValueDword, DwordBytes(1)},
      {u"MusicOnOff", kValueDword, DwordBytes(0)},
      {u"VolumeLevel", kValueDword, DwordBytes(5)},
      {u"targetIndexFPS", kValueDword, DwordBytes(0)},
      {u"HighGraphics", kValueDword, DwordBytes(0)},
      {u"ShadowsDetails", kValueDword, DwordBytes(0)},
      {u"HideMonsterHPBar", kValueDword, DwordBytes(0)},
  };
  ASSERT_EQ(table.values.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(table.values[i].name, expected[i].name) << i;
    EXPECT_EQ(table.values[i].type, expected[i].type) << i;
    EXPECT_EQ(table.values[i].bytes, expected[i].bytes) << i;
  }
}

TEST(SaveGameSettings, AKeyThatCannotBeCreatedIsReportedAndNothingIsWritten) {
  MemoryTable table;
  table.refuseCreate = true;
  EXPECT_FALSE(SaveGameSettings(table, GameSettings()));
  EXPECT_TRUE(table.writes.empty());
  EXPECT_TRUE(table.values.empty());
}

TEST(SaveGameSettings, AValueTheKeyRefusesFailsTheSaveAndTheOthersAreStillWritten) {
  const std::vector<std::u16string> names = {u"LangSelection", u"Resolution",     u"WindowMode",   u"SoundOnOff",
                                             u"MusicOnOff",    u"VolumeLevel",    u"targetIndexFPS", u"HighGraphics",
                                             u"ShadowsDetails", u"HideMonsterHPBar"};
  for (const std::u16string& refused : names) {
    MemoryTable table;
    table.refuseValue = refused;
    EXPECT_FALSE(SaveGameSettings(table, GameSettings())) << WideToUtf8(refused);
    std::vector<std::u16string> others;
    for (const std::u16string& name : names) {
      if (name != refused) others.push_back(name);
    }
    EXPECT_EQ(table.writes, others) << WideToUtf8(refused);
    EXPECT_EQ(table.Find(refused), nullptr) << WideToUtf8(refused);
  }
}

TEST(SaveGameSettings, KeepsWhatWasLoadedForTheValuesTheDialogDoesNotShow) {
  MemoryTable table;
  table.PutDword(u"VolumeLevel", 12);
  table.PutDword(u"HideMonsterHPBar", 7);
  table.PutText(u"LangSelection", u"Klingon");
  GameSettings settings;
  LoadGameSettings(table, &settings);
  ASSERT_TRUE(SaveGameSettings(table, settings));
  EXPECT_EQ(table.Find(u"VolumeLevel")->bytes, DwordBytes(5));
  EXPECT_EQ(table.Find(u"HideMonsterHPBar")->bytes, DwordBytes(7));
  EXPECT_EQ(table.Find(u"LangSelection")->bytes, TextBytes(std::u16string(u"Klingon\0", 8)));
  GameSettings again;
  LoadGameSettings(table, &again);
  EXPECT_EQ(again, settings);
}

}  // namespace
