// The options dialog as a player meets it: opened on a display, read, changed and closed through
// its controls, with the real registry and a resolution file in a scratch installation. The dialog
// runs modally on a thread of its own while the test reads and clicks its controls through the
// driver (tests/win32/driver/dialog_driver.h). The layout test checks every control of the
// template for its id, text, visibility, room for its text and overlaps, and saves a picture of
// the dialog as options_dialog.png in the working folder (build/win32/tests/win32/) for a person to
// look at.
//
// corvane_win32_tests.exe runs the shipped 32-bit build under Wine on a virtual display (Xvfb at
// 96 DPI). By hand (the Wine server must start with the display, hence the --stop first):
//   ./scripts/run-win32.sh --stop
//   cd build/win32/tests/win32
//   xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" ../../../../scripts/run-win32.sh ./corvane_win32_tests.exe
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <tuple>
#include <vector>

#include "helpers/temp_folder.h"
#include "options/game_settings.h"
#include "options/messages.h"
#include "platform/folders.h"
#include "tests/win32/driver/dialog_driver.h"
#include "win32ui/options_dialog.h"
#include "win32ui/registry.h"
#include "tests/win32/driver/registry_setup.h"
#include "png_file.h"
#include "res/resource_ids.h"
#include "shell/shell_state.h"
#include "support/text.h"

namespace {

// SetUp and TearDown delete this whole tree, so each test starts with no stored settings. The
// tests depend on kGameSettingsKey lying beneath it: the checks for a missing key and the failing
// save both work through this parent.
constexpr std::u16string_view kGameKeyParent = u"SOFTWARE\\Halvex\\Qeld2";
constexpr std::u16string_view kCaption = kOptionsDialogCaption;
constexpr int kWaitMs = 4000;  // far beyond what opening or closing takes; only a hang reaches it
// Each number serves twice: as the id of the button to click and as the result the modal dialog
// returns for it. They equal Win32's IDOK and IDCANCEL, and the warning box's button is found by
// the same id.
constexpr int kOk = 1, kCancel = 2;

// The dialog running modally on a thread of its own, as on the launcher's main thread, while the
// test reads and clicks it from outside.
class OpenDialog {
 public:
  // The thread starts in the initializer list, and the body then looks for the dialog by its
  // caption. Tests must check window() against 0 before touching any control, since 0 stands for a
  // dialog that did not appear in time.
  OpenDialog() : thread_([this] { result_ = win32ui::OptionsDialog(nullptr); }) {
    window_ = driver::WaitForDialog(kCaption, kWaitMs);
  }
  // A failed ASSERT returns from the test with the dialog still open, and join would then wait
  // forever on the modal loop. The wait of 0 ms only asks whether the window is still there; if
  // so, Cancel ends it. After Finish the join meets the empty thread put there.
  ~OpenDialog() {
    if (!driver::WaitUntilGone(window_, 0)) driver::PostClick(Control(kCancel));
    thread_.join();
  }
  driver::Window window() const { return window_; }
  driver::Window Control(int id) const { return driver::Control(window_, id); }
  // Waits for the dialog to end; its result.
  intptr_t Finish() {
    // Nothing limits this wait, so a click that ends the dialog must be posted first. The join
    // also orders the dialog thread's write to result_ before the read below, which is why no lock
    // is needed.
    thread_.join();
    // Joining a thread twice throws std::system_error, which would end the program when it came
    // from the destructor. A thread that does nothing keeps thread_ joinable for it.
    thread_ = std::thread([] {});
    return result_;
  }

 private:
  // Must stay declared above thread_: members are initialized in declaration order, and the new
  // thread writes here. Declared below, its initializer could overwrite a result already stored.
  intptr_t result_ = 0;
  std::thread thread_;
  driver::Window window_ = 0;
};

class OptionsDialogTest : public ::testing::Test {
 protected:
  // The resolution file is looked up under gShell.installDir, so it must point at the scratch
  // folder before a dialog opens. That folder starts without the file, which gives the built-in
  // list unless a test calls WriteResolutions.
  void SetUp() override {
    ASSERT_TRUE(driver::DeleteRegistryTree(kGameKeyParent));
    gShell.installDir = install_.path();
  }
  // Runs after a failed ASSERT too. The test's local OpenDialog is destroyed before this, so no
  // dialog is left to write settings after the delete.
  void TearDown() override { driver::DeleteRegistryTree(kGameKeyParent); }

  // Reads through the game's own loader, so the result is what a next start would see and not the
  // raw registry: a stored volume of 12 comes back as 5.
  GameSettings Stored() {
    GameSettings settings;
    LoadGameSettings(table_, &settings);
    return settings;
  }
  // Call it before constructing OpenDialog, so that the list is filled from this file.
  void WriteResolutions(std::string_view xml) { WriteTestFile(install_.Child(u"Data\\Resolutions.xml"), xml); }

  TempFolder install_;
  win32ui::RegistryTable table_{kGameSettingsKey};
};

// What the controls show at one moment. The three selections are positions in their lists, -1 when
// nothing is selected, and resolutionData[i] is the number attached to resolutions[i].
struct Shown {
  std::vector<std::u16string> resolutions, fps, languages;
  std::vector<intptr_t> resolutionData;
  int resolution, fpsItem, language;
  bool windowMode, highGraphics, shadows, sound, music;
};

// Works only while the dialog is open, so take the copy before posting OK or Cancel; it can be
// compared after the window is gone.
Shown Read(const OpenDialog& dialog) {
  Shown shown;
  driver::Window resolution = dialog.Control(IDC_OPTIONS_RESOLUTION);
  shown.resolutions = driver::ComboItems(resolution);
  for (size_t i = 0; i < shown.resolutions.size(); ++i) {
    shown.resolutionData.push_back(driver::ComboItemData(resolution, (int)i));
  }
  shown.resolution = driver::ComboSelection(resolution);
  shown.fps = driver::ComboItems(dialog.Control(IDC_OPTIONS_FPS));
  shown.fpsItem = driver::ComboSelection(dialog.Control(IDC_OPTIONS_FPS));
  shown.languages = driver::ComboItems(dialog.Control(IDC_OPTIONS_LANGUAGE));
  shown.language = driver::ComboSelection(dialog.Control(IDC_OPTIONS_LANGUAGE));
  shown.windowMode = driver::IsChecked(dialog.Control(IDC_OPTIONS_WINDOW_MODE));
  shown.highGraphics = driver::IsChecked(dialog.Control(IDC_OPTIONS_HIGH_GRAPHICS));
  shown.shadows = driver::IsChecked(dialog.Control(IDC_OPTIONS_SHADOWS));
  shown.sound = driver::IsChecked(dialog.Control(IDC_OPTIONS_SOUND));
  shown.music = driver::IsChecked(dialog.Control(IDC_OPTIONS_MUSIC));
  return shown;
}

// Inverts each box and does not set it. From the defaults, window mode and sound go off while high
// graphics, shadows and music go on, so every flag differs from its default afterwards.
void ClickEveryBox(const OpenDialog& dialog) {
  for (int id : {IDC_OPTIONS_WINDOW_MODE, IDC_OPTIONS_HIGH_GRAPHICS, IDC_OPTIONS_SHADOWS, IDC_OPTIONS_SOUND,
                 IDC_OPTIONS_MUSIC}) {
    driver::Click(dialog.Control(id));
  }
}

TEST_F(OptionsDialogTest, WithNothingStoredShowsTheDefaultsAndSavesThem) {
  OpenDialog dialog;
  ASSERT_NE(dialog.window(), 0u);
  Shown shown = Read(dialog);
  EXPECT_EQ(shown.resolutions,
            (std::vector<std::u16string>{u"800x600", u"1024x768", u"1280x1024", u"1366x768", u"1920x1080"}));
  // In the built-in list number and position agree, so this alone cannot tell them apart; the test
  // with indexes 10 to 12 does.
  EXPECT_EQ(shown.resolutionData, (std::vector<intptr_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(shown.resolution, 1);
  EXPECT_EQ(shown.fps, (std::vector<std::u16string>{u"25", u"30", u"40", u"60"}));
  EXPECT_EQ(shown.fpsItem, 0);
  EXPECT_EQ(shown.languages, (std::vector<std::u16string>{u"Espa\u00f1ol", u"English", u"Portugu\u00eas"}));
  EXPECT_EQ(shown.language, 1);
  EXPECT_TRUE(shown.windowMode);
  EXPECT_FALSE(shown.highGraphics);
  EXPECT_FALSE(shown.shadows);
  EXPECT_TRUE(shown.sound);
  EXPECT_FALSE(shown.music);
  EXPECT_FALSE(table_.OpenForReading()) << "opening wrote to the registry";

  driver::PostClick(dialog.Control(kOk));
  EXPECT_EQ(dialog.Finish(), kOk);
  std::unique_ptr<ValueKey> key = table_.OpenForReading();
  ASSERT_TRUE(key);
  // Asks for each value by name, because comparing Stored() with the defaults could also succeed
  // when a value was never written.
  for (const char16_t* name : {u"LangSelection", u"Resolution", u"WindowMode", u"SoundOnOff", u"MusicOnOff",
                               u"VolumeLevel", u"targetIndexFPS", u"HighGraphics", u"ShadowsDetails",
                               u"HideMonsterHPBar"}) {
    char bytes[64];
    uint32_t type = 0, size = 0;
    EXPECT_TRUE(key->Query(name, bytes, sizeof bytes, &type, &size)) << WideToUtf8(name);
  }
  key.reset();
  EXPECT_EQ(Stored(), GameSettings());
}

TEST_F(OptionsDialogTest, SavingWritesWhatEveryControlShows) {
  WriteResolutions(
      "<Resolutions>\n <Resolution index=\"10\" name=\"1024x768\"/>\n <Resolution index=\"11\" name=\"Pantalla "
      "\xC3\xBA"
      "nica\"/>\n <Resolution index=\"12\" name=\"1920x1080\"/>\n</Resolutions>\n");
  GameSettings before;
  before.resolution = 10;
  before.volumeLevel = 12;  // loads as 5
  // Neither the volume nor this flag has a control in the dialog. Both are set away from their
  // plain defaults to show that a save carries them along.
  before.hideMonsterHPBar = 1;
  ASSERT_TRUE(SaveGameSettings(table_, before));

  OpenDialog dialog;
  ASSERT_NE(dialog.window(), 0u);
  Shown shown = Read(dialog);
  EXPECT_EQ(shown.resolutions, (std::vector<std::u16string>{u"1024x768", u"Pantalla \u00fanica", u"1920x1080"}));
  EXPECT_EQ(shown.resolution, 0);
  // Position 2 is 1920x1080 with index 12, so 12 must be stored. The frame rate is stored as its
  // position: item 3, shown as 60, is saved as 3.
  driver::SelectComboItem(dialog.Control(IDC_OPTIONS_RESOLUTION), 2);
  driver::SelectComboItem(dialog.Control(IDC_OPTIONS_FPS), 3);
  driver::SelectComboItem(dialog.Control(IDC_OPTIONS_LANGUAGE), 0);
  ClickEveryBox(dialog);
  driver::PostClick(dialog.Control(kOk));
  EXPECT_EQ(dialog.Finish(), kOk);

  GameSettings expected;
  expected.langSelection = u"Spn";
  expected.resolution = 12;
  expected.windowMode = 0;
  expected.soundOnOff = 0;
  expected.musicOnOff = 1;
  expected.volumeLevel = 5;
  expected.targetIndexFPS = 3;
  expected.highGraphics = 1;
  expected.shadowsDetails = 1;
  expected.hideMonsterHPBar = 1;
  EXPECT_EQ(Stored(), expected);
}

TEST_F(OptionsDialogTest, CancellingWritesNothingAndTheNextOpeningShowsTheStoredValues) {
  // Without a key, cancelling must not create one.
  {
    OpenDialog dialog;
    ASSERT_NE(dialog.window(), 0u);
    ClickEveryBox(dialog);
    driver::PostClick(dialog.Control(kCancel));
    EXPECT_EQ(dialog.Finish(), kCancel);
  }
  EXPECT_FALSE(table_.OpenForReading());

  GameSettings stored;
  stored.langSelection = u"Por";
  // Number 3 is 1366x768, also at position 3 in the built-in list. With language item 2 and frame
  // rate item 1, each list has a selection other than its default.
  stored.resolution = 3;
  stored.targetIndexFPS = 1;
  stored.musicOnOff = 1;
  ASSERT_TRUE(SaveGameSettings(table_, stored));
  // Declared outside the block so that it outlives the first dialog, which must be gone before the
  // second opens: dialogs are found by caption, and both have the same one.
  Shown first;
  {
    OpenDialog dialog;
    ASSERT_NE(dialog.window(), 0u);
    first = Read(dialog);
    driver::SelectComboItem(dialog.Control(IDC_OPTIONS_RESOLUTION), 0);
    driver::SelectComboItem(dialog.Control(IDC_OPTIONS_FPS), 3);
    driver::SelectComboItem(dialog.Control(IDC_OPTIONS_LANGUAGE), 0);
    ClickEveryBox(dialog);
    driver::PostClick(dialog.Control(kCancel));
    EXPECT_EQ(dialog.Finish(), kCancel);
  }
  EXPECT_EQ(Stored(), stored);
  OpenDialog again;
  ASSERT_NE(again.window(), 0u);
  Shown second = Read(again);
  EXPECT_EQ(second.resolution, 3);
  EXPECT_EQ(second.fpsItem, 1);
  EXPECT_EQ(second.language, 2);
  EXPECT_EQ(std::tie(second.windowMode, second.highGraphics, second.shadows, second.sound, second.music),
            std::tie(first.windowMode, first.highGraphics, first.shadows, first.sound, first.music));
  // The comparison above would also hold if both openings ignored the registry. Music is off by
  // default and stored as on, so this shows that the stored value was read.
  EXPECT_TRUE(second.music);
}

// Neither "Fra" nor 42 matches a list entry, so both lists open with no selection. Saving must
// then leave the stored value alone and not replace it with a default or with -1.
TEST_F(OptionsDialogTest, AnUnknownLanguageAndAnUnmatchedResolutionSurviveASave) {
  GameSettings stored;
  stored.langSelection = u"Fra";
  stored.resolution = 42;
  ASSERT_TRUE(SaveGameSettings(table_, stored));
  OpenDialog dialog;
  ASSERT_NE(dialog.window(), 0u);
  Shown shown = Read(dialog);
  EXPECT_EQ(shown.resolution, -1);
  EXPECT_EQ(shown.language, -1);
  driver::PostClick(dialog.Control(kOk));
  EXPECT_EQ(dialog.Finish(), kOk);
  EXPECT_EQ(Stored(), stored);
}

TEST_F(OptionsDialogTest, AKeyThatCannotBeWrittenGivesOneWarningAndTheDialogCloses) {
  // Windows refuses to create a lasting key under a volatile one, whatever the user's rights. With
  // the parent volatile, the settings key cannot be created and the save fails.
  ASSERT_TRUE(driver::CreateVolatileRegistryKey(kGameKeyParent));
  OpenDialog dialog;
  ASSERT_NE(dialog.window(), 0u);
  // The handler of this click stays inside the warning box until the test answers it below, so the
  // test must not wait for the click to be handled.
  driver::PostClick(dialog.Control(kOk));
  driver::Window box = driver::WaitForDialog(kOptionsWarningCaption, kWaitMs);
  ASSERT_NE(box, 0u);
  EXPECT_EQ(driver::CountDialogs(kOptionsWarningCaption), 1);
  bool textShown = false;
  for (driver::Window control : driver::Controls(box)) {
    if (driver::Text(control) == kOptionsSaveFailed) textShown = true;
  }
  EXPECT_TRUE(textShown);
  EXPECT_TRUE(driver::IsVisible(dialog.window())) << "the dialog closed before the warning was answered";
  driver::PostClick(driver::Control(box, kOk));
  // A failed save still ends the dialog with the OK result; the warning is the only sign of it.
  EXPECT_EQ(dialog.Finish(), kOk);
  EXPECT_EQ(driver::CountDialogs(kOptionsWarningCaption), 0);
  EXPECT_FALSE(table_.OpenForReading());
}

// Strict comparisons let neighbours touch: a control ending at x = 100 and one starting at 100
// share no pixel and do not count as overlapping.
bool Overlap(const driver::Rect& a, const driver::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(OptionsDialogTest, EveryControlOfTheTemplateIsVisibleAndNoneOverlapsAnother) {
  // Text sizes and the 16 pixels allowed for a check box hold for 96 DPI, so another setting stops
  // the test here.
  ASSERT_EQ(driver::ScreenDpi(), 96);
  OpenDialog dialog;
  ASSERT_NE(dialog.window(), 0u);
  EXPECT_EQ(driver::Text(dialog.window()), kCaption);
  // Rows are matched to the window's controls by position, so their order must follow that of
  // driver::Controls. Labels share the id -1, and a combo box's text is its selected item, here
  // the default.
  struct Expected {
    int id;
    const char16_t* className;
    const char16_t* text;
  } expected[] = {
      {-1, u"Static", u"Resoluci\u00f3n:"},
      {IDC_OPTIONS_RESOLUTION, u"ComboBox", u"1024x768"},
      {-1, u"Static", u"FPS m\u00e1ximos:"},
      {IDC_OPTIONS_FPS, u"ComboBox", u"25"},
      {-1, u"Static", u"Idioma:"},
      {IDC_OPTIONS_LANGUAGE, u"ComboBox", u"English"},
      {IDC_OPTIONS_WINDOW_MODE, u"Button", u"Modo ventana"},
      {IDC_OPTIONS_HIGH_GRAPHICS, u"Button", u"Gr\u00e1ficos altos"},
      {IDC_OPTIONS_SHADOWS, u"Button", u"Sombras"},
      {IDC_OPTIONS_SOUND, u"Button", u"Sonido"},
      {IDC_OPTIONS_MUSIC, u"Button", u"M\u00fasica"},
      {-1, u"Static",
       u"Para PCs viejas: 800x600 o 1024x768, modo ventana, 30 FPS y gr\u00e1ficos altos y sombras apagados."},
      {kOk, u"Button", u"Guardar"},
      {kCancel, u"Button", u"Cancelar"},
  };
  std::vector<driver::Window> controls = driver::Controls(dialog.window());
  // Must stop the test when it fails, because the loop below uses one index for both lists.
  ASSERT_EQ(controls.size(), std::size(expected));
  driver::Rect client = driver::ClientScreenRect(dialog.window());
  driver::Image shot = driver::CaptureWindow(dialog.window());
  ASSERT_GT(shot.width, 0);
  EXPECT_TRUE(WritePng(platform::AbsolutePath(u"options_dialog.png"), shot));
  driver::Rect frame = driver::ScreenRect(dialog.window());
  // The dialog's face colour, from a corner of the client area where no control is.
  auto pixel = [&](int x, int y) {
    // The picture starts at the frame's top left corner, with three bytes a pixel and no padding
    // between rows. For a frame at (100, 50) and a width of 300, screen point (110, 52) is at (2 *
    // 300 + 10) * 3 = 1830.
    size_t at = ((size_t)(y - frame.top) * shot.width + (x - frame.left)) * 3;
    return std::make_tuple(shot.rgb[at], shot.rgb[at + 1], shot.rgb[at + 2]);
  };
  auto face = pixel(client.left + 2, client.bottom - 2);

  for (size_t i = 0; i < controls.size(); ++i) {
    driver::Window control = controls[i];
    std::string what = WideToUtf8(expected[i].text) + " (" + std::to_string(expected[i].id) + ")";
    EXPECT_EQ(driver::ControlId(control), expected[i].id) << what;
    EXPECT_EQ(driver::ClassName(control), expected[i].className) << what;
    EXPECT_EQ(driver::Text(control), expected[i].text) << what;
    EXPECT_TRUE(driver::IsVisible(control)) << what;
    driver::Rect r = driver::ScreenRect(control);
    EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right && r.bottom <= client.bottom)
        << what << " leaves the dialog";
    EXPECT_TRUE(r.right > r.left && r.bottom > r.top) << what;
    // Starting at i + 1 tests each pair once and never a control against itself.
    for (size_t j = i + 1; j < controls.size(); ++j) {
      EXPECT_FALSE(Overlap(r, driver::ScreenRect(controls[j]))) << what << " overlaps " << WideToUtf8(expected[j].text);
    }
    // Labels and boxes show their whole text: it fits the width, and wrapped it fits the height.
    if (expected[i].className != std::u16string(u"ComboBox")) {
      // Guardar and Cancelar are of class Button too, but their ids 1 and 2 lie below the options'
      // ids. A check box given an id below IDC_OPTIONS_RESOLUTION would be measured as a push
      // button, without room for its square.
      bool box = expected[i].className == std::u16string(u"Button") && expected[i].id >= IDC_OPTIONS_RESOLUTION;
      int width = r.right - r.left - (box ? 16 : 0);  // a check box's square and its gap
      driver::Rect need = driver::TextExtent(control, width, true);
      EXPECT_LE(need.right, width) << what << " is cut";
      EXPECT_LE(need.bottom, r.bottom - r.top) << what << " is cut";
    }
    // On the screen, something of the control is drawn in its rectangle.
    int drawn = 0;
    // The picture covers only the frame. A control reaching beyond it has failed the check above,
    // but EXPECT lets the loop go on, and without these limits pixel would read outside the image.
    for (int y = std::max(r.top, frame.top); y < std::min(r.bottom, frame.bottom); ++y) {
      for (int x = std::max(r.left, frame.left); x < std::min(r.right, frame.right); ++x) {
        if (pixel(x, y) != face) ++drawn;
      }
    }
    // Counts pixels unlike the dialog's face colour. A control can report itself visible and still
    // not be painted, which the checks on window state would miss.
    EXPECT_GT(drawn, 10) << what << " is not on the screen";
  }
}

}  // namespace
