// The game settings through the real registry of the project's Wine prefix, read back
// independently with the system's own reg.exe ("query" for names, types and numbers, "export" for
// the language's terminator). A key that cannot be created comes from a volatile parent key, below
// which Windows refuses a lasting key. Part of corvane_win32_tests.exe (see options_dialog_test.cpp
// for how to run it).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "helpers/memory_table.h"
#include "helpers/temp_folder.h"
#include "options/game_settings.h"
#include "tests/win32/driver/command_output.h"
#include "win32ui/registry.h"
#include "tests/win32/driver/registry_setup.h"
#include "support/text.h"
#include "support/read_small_file.h"

namespace {

constexpr std::u16string_view kGameKeyParent = u"SOFTWARE\\Halvex\\Qeld2";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(driver::DeleteRegistryTree(kGameKeyParent)); }
  void TearDown() override { driver::DeleteRegistryTree(kGameKeyParent); }

  // Writes one raw value the way another program could have left it. The bytes are followed by
  // non-zero ones: the system adds a text's terminator that the length leaves out when the next
  // unit in the caller's buffer is zero.
  void Store(std::u16string_view name, uint32_t type, const std::string& bytes) {
    std::unique_ptr<ValueKey> key = table_.OpenForWriting();
    ASSERT_TRUE(key);
    std::string followed = bytes + "XX";
    ASSERT_TRUE(key->Set(name, type, followed.data(), (uint32_t)bytes.size()));
    key = table_.OpenForReading();
    ASSERT_TRUE(key);
    char back[256];
    uint32_t storedType = 0, size = 0;
    ASSERT_TRUE(key->Query(name, back, sizeof back, &storedType, &size));
    ASSERT_EQ(std::string(back, size), bytes);
  }

  win32ui::RegistryTable table_{kGameSettingsKey};
};

// "name" -> "TYPE data" from the lines reg.exe prints for one key.
std::map<std::string, std::string> RegQuery(const std::string& key) {
  std::string output;
  EXPECT_TRUE(driver::RunForOutput(u"reg.exe query \"" + Utf8ToWide(key) + u"\"", &output)) << output;
  std::map<std::string, std::string> values;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("    ", 0) != 0) continue;  // the key's own line and blank lines
    line = line.substr(4);
    size_t gap = line.find("    ");
    if (gap == std::string::npos) continue;
    values[line.substr(0, gap)] = line.substr(gap + 4);
  }
  return values;
}

TEST_F(RegistryTest, WithoutAKeyLoadingKeepsTheDefaults) {
  EXPECT_FALSE(table_.OpenForReading());
  GameSettings settings;
  LoadGameSettings(table_, &settings);
  EXPECT_EQ(settings, GameSettings());
}

TEST_F(RegistryTest, SavedValuesReadBackThroughRegExe) {
  GameSettings saved;
  saved.langSelection = u"Spn";
  saved.resolution = 7;
  saved.windowMode = 0;
  saved.soundOnOff = 1;
  saved.musicOnOff = 1;
  saved.volumeLevel = 9;
  saved.targetIndexFPS = 2;
  saved.highGraphics = 1;
  saved.shadowsDetails = 0;
  saved.hideMonsterHPBar = 4294967295u;
  ASSERT_TRUE(SaveGameSettings(table_, saved));

  std::map<std::string, std::string> expected = {
      {"LangSelection", "REG_SZ    Spn"},
      {"Resolution", "REG_DWORD    0x7"},
      {"WindowMode", "REG_DWORD    0x0"},
      {"SoundOnOff", "REG_DWORD    0x1"},
      {"MusicOnOff", "REG_DWORD    0x1"},
      {"VolumeLevel", "REG_DWORD    0x9"},
      {"targetIndexFPS", "REG_DWORD    0x2"},
      {"HighGraphics", "REG_DWORD    0x1"},
      {"ShadowsDetails", "REG_DWORD    0x0"},
      {"HideMonsterHPBar", "REG_DWORD    0xffffffff"},
  };
  // Names as the game spells them, "targetIndexFPS" with its lower-case start included.
  EXPECT_EQ(RegQuery("HKCU\\SOFTWARE\\Halvex\\Qeld2\\Config"), expected);

  // reg.exe shows a text only up to its first zero. An export drops the text's last code unit,
  // which is the terminator when there is one: "Spn" in the export proves the stored zero.
  TempFolder folder;
  std::u16string exported = folder.Child(u"config.reg");
  std::string output;
  ASSERT_TRUE(driver::RunForOutput(u"reg.exe export \"HKCU\\SOFTWARE\\Halvex\\Qeld2\\Config\" \"" + exported + u"\" /y",
                                   &output))
      << output;
  std::string utf16 = ReadTestFile(exported);
  ASSERT_GE(utf16.size(), 2u);
  std::u16string text;
  for (size_t i = 2; i + 1 < utf16.size(); i += 2) {
    text.push_back((char16_t)((uint8_t)utf16[i] | (uint8_t)utf16[i + 1] << 8));
  }
  EXPECT_NE(text.find(u"\"LangSelection\"=\"Spn\"\r\n"), std::u16string::npos) << WideToUtf8(text);

  // The stored bytes themselves: three code units and the terminator.
  std::unique_ptr<ValueKey> key = table_.OpenForReading();
  ASSERT_TRUE(key);
  char bytes[64];
  uint32_t type = 0, size = 0;
  ASSERT_TRUE(key->Query(u"LangSelection", bytes, sizeof bytes, &type, &size));
  EXPECT_EQ(type, (uint32_t)kValueText);
  EXPECT_EQ(std::string(bytes, size), std::string("S\0p\0n\0\0\0", 8));
  key.reset();

  GameSettings loaded;
  LoadGameSettings(table_, &loaded);
  EXPECT_EQ(loaded, saved);
}

TEST_F(RegistryTest, LoadingAppliesTheRulesToWhatTheRegistryGives) {
  std::u16string forty(40, u'x');
  struct Case {
    const char* what;
    std::u16string name;
    uint32_t type;
    std::string bytes;
    std::function<void(GameSettings&)> expect;
  } cases[] = {
      {"volume 12", u"VolumeLevel", kValueDword, DwordBytes(12), [](GameSettings&) {}},
      {"volume 9", u"VolumeLevel", kValueDword, DwordBytes(9), [](GameSettings& s) { s.volumeLevel = 9; }},
      {"volume with every bit set", u"VolumeLevel", kValueDword, DwordBytes(4294967295u), [](GameSettings&) {}},
      {"frame-rate index 7", u"targetIndexFPS", kValueDword, DwordBytes(7),
       [](GameSettings& s) { s.targetIndexFPS = 3; }},
      {"window mode as text", u"WindowMode", kValueText, TextBytes(std::u16string(u"0\0", 2)), [](GameSettings&) {}},
      {"resolution 42", u"Resolution", kValueDword, DwordBytes(42), [](GameSettings& s) { s.resolution = 42; }},
      {"a number of 8 bytes", u"Resolution", kValueDword, DwordBytes(3) + DwordBytes(0), [](GameSettings&) {}},
      {"language without a terminator", u"LangSelection", kValueText, TextBytes(u"Por"),
       [](GameSettings& s) { s.langSelection = u"Por"; }},
      {"language of 40 characters", u"LangSelection", kValueText, TextBytes(forty + u'\0'), [](GameSettings&) {}},
      {"language as expandable text", u"LangSelection", kValueExpandText, TextBytes(std::u16string(u"Spn\0", 4)),
       [](GameSettings&) {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(driver::DeleteRegistryTree(kGameKeyParent));
    Store(c.name, c.type, c.bytes);
    GameSettings loaded;
    LoadGameSettings(table_, &loaded);
    GameSettings expected;
    c.expect(expected);
    EXPECT_EQ(loaded, expected) << c.what;
  }
}

// The game's key, removed by another program once the save has opened it and written the
// first value: the registry refuses every later value of the open key.
class KeyRemovedWhileSaving : public ValueTable {
 public:
  explicit KeyRemovedWhileSaving(ValueTable* real) : real_(real) {}
  std::unique_ptr<ValueKey> OpenForReading() override { return real_->OpenForReading(); }
  std::unique_ptr<ValueKey> OpenForWriting() override {
    std::unique_ptr<ValueKey> key = real_->OpenForWriting();
    return key ? std::make_unique<Key>(std::move(key)) : nullptr;
  }

 private:
  class Key : public ValueKey {
   public:
    explicit Key(std::unique_ptr<ValueKey> real) : real_(std::move(real)) {}
    bool Query(std::u16string_view name, void* buffer, uint32_t capacity, uint32_t* type, uint32_t* size) override {
      return real_->Query(name, buffer, capacity, type, size);
    }
    bool Set(std::u16string_view name, uint32_t type, const void* data, uint32_t size) override {
      bool written = real_->Set(name, type, data, size);
      if (!removed_) removed_ = driver::DeleteRegistryTree(kGameKeyParent);
      return written;
    }

   private:
    std::unique_ptr<ValueKey> real_;
    bool removed_ = false;
  };
  ValueTable* real_;
};

TEST_F(RegistryTest, AValueTheOpenKeyRefusesMakesSavingFail) {
  KeyRemovedWhileSaving table(&table_);
  EXPECT_FALSE(SaveGameSettings(table, GameSettings()));
  EXPECT_FALSE(table_.OpenForReading());
}

TEST_F(RegistryTest, AKeyThatCannotBeCreatedMakesSavingFail) {
  // Windows keeps no lasting key below one held in memory only.
  ASSERT_TRUE(driver::CreateVolatileRegistryKey(kGameKeyParent));
  EXPECT_FALSE(SaveGameSettings(table_, GameSettings()));
  EXPECT_FALSE(table_.OpenForReading());
}

}  // namespace
