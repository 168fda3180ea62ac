// The shell's decisions that need no screen: start-up, the folder check, the graphics verdict,
// the game launch texts and the window's looks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/temp_folder.h"
#include "platform/file_sharing.h"
#include "platform/files.h"
#include "shell/folder_check.h"
#include "shell/game_launch.h"
#include "shell/graphics_check.h"
#include "shell/startup.h"
#include "shell/window_layout.h"
#include "support/launcher_version.h"
#include "support/text.h"

namespace {

// Wide results become UTF-8 here, so they can be compared with narrow literals and read in a
// failure message.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// Letter case is folded before the digits of the name are derived, so the three spellings of
// C:\Test share one lock, and so do the three accented ones. The digits are written out in full: a
// change to the derivation fails here even if the spellings still agree with each other.
TEST(Startup, InstanceMutexNames) {
  struct Case {
    std::u16string folder;
    const char* name;
  } cases[] = {
      {u"C:\\Test", "CorvaneLauncherWin7_6ca02688"},
      {u"c:\\test", "CorvaneLauncherWin7_6ca02688"},
      {u"C:\\TEST", "CorvaneLauncherWin7_6ca02688"},
      {u"", "CorvaneLauncherWin7_811c9dc5"},
      // Accented capitals fold too: the file system takes both spellings for one folder.
      {u"c:\\\u00e1rbol", "CorvaneLauncherWin7_1414ae3c"},
      {u"C:\\\u00c1RBOL", "CorvaneLauncherWin7_1414ae3c"},
      {u"C:\\\u00e1RBOL", "CorvaneLauncherWin7_1414ae3c"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(InstanceMutexName(c.folder)), c.name) << U8(c.folder);
}

// Every spelling of one existing folder, through the name the file system gives it, finds the
// same lock; a folder beside it does not. (The 8.3 short form, which only Windows has, is tried
// in tests/win32/instance_folder_test.cpp.)
TEST(Startup, InstanceMutexNameOfEverySpellingOfAFolder) {
  // The folders are really created because InstanceFolder asks the file system for the name;
  // InstanceMutexName alone works on the text it is given.
  TempFolder temp;
  std::u16string folder = temp.Child(u"Mi Jueg\u00f3");
  ASSERT_TRUE(platform::CreateFolder(folder));
  ASSERT_TRUE(platform::CreateFolder(temp.Child(u"Otro")));
  std::u16string name = InstanceMutexName(InstanceFolder(folder));
  // A trailing separator, and a detour through Otro and back up. Otro therefore serves twice: as a
  // step in this path and, at the end, as the neighbour that must get another lock.
  std::vector<std::u16string> spellings = {folder + u"\\", temp.Child(u"Otro\\..\\Mi Jueg\u00f3")};
#ifdef _WIN32
  // Letter case names another folder on Linux; on Windows the same one.
  std::u16string upper = folder;
  // Subtracting 32 turns only a to z into capitals (j, 106, becomes J, 74), so ó is mapped by
  // hand. Everything else in the path, separators included, stays as it is.
  for (char16_t& c : upper) c = c == u'\u00f3' ? u'\u00d3' : (c >= u'a' && c <= u'z' ? (char16_t)(c - 32) : c);
  spellings.push_back(upper);
#endif
  for (const std::u16string& spelling : spellings) {
    EXPECT_EQ(InstanceMutexName(InstanceFolder(spelling)), name) << U8(spelling);
  }
  // Without this check, a function that returned one fixed name for every folder would pass.
  EXPECT_NE(InstanceMutexName(InstanceFolder(temp.Child(u"Otro"))), name);
}

// InstallDirOf drops the last separator and what follows it; a path with no separator comes back
// whole, not empty. The switch is searched for as a piece of the command line, with its letter
// case: "x --after-updatey" counts and "--AFTER-UPDATE" does not. A null command line means no
// switch.
TEST(Startup, FolderAndSwitch) {
  EXPECT_EQ(InstallDirOf(u"C:\\Juegos\\Mi Juego\\launcher.exe"), u"C:\\Juegos\\Mi Juego");
  EXPECT_EQ(InstallDirOf(u"launcher.exe"), u"launcher.exe");
  EXPECT_FALSE(HasAfterUpdateSwitch(nullptr));
  EXPECT_FALSE(HasAfterUpdateSwitch(u""));
  EXPECT_FALSE(HasAfterUpdateSwitch(u"--AFTER-UPDATE"));
  EXPECT_TRUE(HasAfterUpdateSwitch(u"--after-update"));
  EXPECT_TRUE(HasAfterUpdateSwitch(u"x --after-updatey"));
}

// ShellDpi raises 72 to 96, so the window is never laid out smaller than its base size. Scaling
// multiplies by dpi / 96 and rounds to the nearest pixel: at 120 DPI, 620 becomes 775 and a title
// of 38 becomes 47.5, hence 48.
TEST(Startup, DpiScaleAndPlacement) {
  EXPECT_EQ(ShellDpi(72), 96);
  EXPECT_EQ(ShellDpi(120), 120);
  struct Case {
    int dpi, width, height, title;
  } cases[] = {{96, 620, 360, 38}, {120, 775, 450, 48}, {144, 930, 540, 57}};
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleToDpi(kClientWidth, c.dpi), c.width) << c.dpi;
    EXPECT_EQ(ScaleToDpi(kClientHeight, c.dpi), c.height) << c.dpi;
    EXPECT_EQ(ScaleToDpi(38, c.dpi), c.title) << c.dpi;
  }
  EXPECT_EQ(ScaleToDpi(-38, 120), -48);  // halves away from zero on both sides
  EXPECT_EQ(ScaleToDpi(1, 144), 2);
  EXPECT_EQ(ScaleToDpi(-1, 144), -2);
  // A task bar of 40 pixels at the bottom of a 1920 × 1080 screen.
  EXPECT_EQ(CentredInWorkArea({0, 0, 1920, 1040}, 636, 399), (ScreenRect{642, 320, 1278, 719}));
  // A window larger than the work area is neither shrunk nor pushed back inside: its top is 40 +
  // (560 - 600) / 2 = 20, above the area's own top of 40.
  EXPECT_EQ(CentredInWorkArea({0, 40, 800, 600}, 801, 600), (ScreenRect{0, 20, 801, 620}));  // -0.5 truncates to 0
}

// The result tells whether the folder is free of a leftover, not whether something was deleted, so
// it is also true when there was no ".old" to begin with.
TEST(Startup, LeftoverLauncher) {
  TempFolder folder;
  std::u16string launcher = folder.Child(u"launcher.exe");
  EXPECT_TRUE(RemoveLeftoverLauncher(launcher));  // nothing there
  WriteTestFile(launcher + u".old", "old build");
  EXPECT_TRUE(RemoveLeftoverLauncher(launcher));
  EXPECT_FALSE(platform::PathExists(launcher + u".old"));
}

// An unpacker may leave the launcher read-only, and the self-update's rename keeps the flag on the
// ".old" it leaves: the first attempt must still delete it.
TEST(Startup, ReadOnlyLeftoverLauncher) {
  TempFolder folder;
  std::u16string launcher = folder.Child(u"launcher.exe");
  WriteTestFile(launcher + u".old", "old build");
  // Asserted, because if the flag could not be set the rest would only repeat the test above.
  ASSERT_TRUE(platform::MarkReadOnly(launcher + u".old"));
  EXPECT_TRUE(RemoveLeftoverLauncher(launcher));
  EXPECT_FALSE(platform::PathExists(launcher + u".old"));
}

TEST(FolderCheck, WhatCounts) {
  // The launcher's own name and leeme.TXT are accepted in other letter cases, but ".launcher" and
  // the endings ".old" and ".new" must match exactly: ".Launcher" and "X.OLD" count as foreign.
  struct Case {
    const char16_t* name;
    bool foreign;
  } cases[] = {
      {u".", false},          {u"..", false},         {u".launcher", false},       {u".Launcher", true},
      {u"Launcher.EXE", false}, {u"leeme.TXT", false}, {u"launcher.exe.old", false}, {u"x.new", false},
      {u"X.OLD", true},       {u"copia.exe", true},   {u"Fotos", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CountsAsForeign(c.name, u"launcher.exe"), c.foreign) << U8(c.name);
}

// The folder grows step by step and each check builds on the entries already there. The first five
// writes leave only entries that do not count, so the tally of foreign ones starts at zero.
TEST(FolderCheck, CrowdedFolders) {
  TempFolder folder;
  std::u16string launcher = folder.Child(u"launcher.exe");
  WriteTestFile(launcher, "exe");
  WriteTestFile(folder.Child(u"LEEME.txt"), "");
  WriteTestFile(folder.Child(u".launcher\\win7_log.txt"), "");
  WriteTestFile(launcher + u".old", "");
  WriteTestFile(launcher + u".new", "");
  EXPECT_FALSE(FolderCheckAsks(folder.path(), launcher));
  for (int i = 0; i < 3; ++i) platform::CreateFolder(folder.Child(u"carpeta" + Utf8ToWide(std::to_string(i))));
  EXPECT_FALSE(FolderCheckAsks(folder.path(), launcher)) << "three foreign entries are still fine";
  WriteTestFile(folder.Child(u"foto.jpg"), "");
  EXPECT_TRUE(FolderCheckAsks(folder.path(), launcher)) << "the fourth asks";
  // Main.exe would itself be a fifth foreign entry, yet its presence settles the answer before the
  // tally matters.
  WriteTestFile(folder.Child(u"Main.exe"), "");
  EXPECT_FALSE(FolderCheckAsks(folder.path(), launcher)) << "an installed game is never questioned";
  // A folder that does not exist gives nothing to count, so no question is asked.
  EXPECT_FALSE(FolderCheckAsks(folder.Child(u"nowhere"), folder.Child(u"nowhere\\launcher.exe")));
  EXPECT_EQ(U8(CrowdedFolderQuestion(u"C:\\Users\\Ana\\Desktop")),
            "El juego (unos 2 GB y 28.000 archivos) se va a descargar en esta carpeta:\n\nC:\\Users\\Ana\\Desktop\n\nY "
            "ya tiene otras cosas adentro. Lo mejor es descomprimir el zip en una carpeta propia, por ejemplo "
            "C:\\QELD Corvane.\n\n\u00bfDescargar ac\u00e1 igual?");
}

// A listing that breaks off after the fourth foreign entry: what it read still makes the folder
// crowded.
bool ListFourThenFail(const std::u16string&, std::vector<platform::FolderEntry>* out) {
  // The launcher's own file comes first and does not count; the other four are just enough to pass
  // the limit of three.
  for (const char16_t* name : {u"launcher.exe", u"foto.jpg", u"notas.txt", u"Fotos", u"juego viejo"}) {
    platform::FolderEntry entry;
    entry.name = name;
    out->push_back(entry);
  }
  return false;
}

TEST(FolderCheck, AListingThatFailsPartWayCountsWhatItRead) {
  // The real folder stays empty, so a true answer can only come from the entries of the listing
  // passed in.
  TempFolder folder;
  std::u16string launcher = folder.Child(u"launcher.exe");
  EXPECT_TRUE(FolderCheckAsks(folder.path(), launcher, ListFourThenFail));
}

// The version needed is 3.3. A missing minor number reads as too low for "3" but does not matter
// for "4", and a text that does not start with a number, such as "OpenGL ES 3.2", is not
// sufficient. The question quotes the version only up to its first space, which is why that last
// case says "OpenGL OpenGL".
TEST(GraphicsCheck, VersionsAndQuestions) {
  struct Case {
    const char* version;
    const char* renderer;
    bool sufficient;
    const char* question;  // null: no question; "driver": the missing driver text
  } cases[] = {
      {"4.6.0 NVIDIA 531.18", "GeForce", true, nullptr},
      {"3.3.0 - Build 27.20.100.8681", "Intel", true, nullptr},
      {"4", "x", true, nullptr},
      {"3.1.0 - Build 9.17.10.4459", "Intel(R) HD Graphics", false,
       "Tu placa de video (Intel(R) HD Graphics) tiene OpenGL 3.1.0 y QELD Corvane necesita OpenGL 3.3 o m\u00e1s."},
      {"3", "Mesa", false, "Tu placa de video (Mesa) tiene OpenGL 3 y QELD"},
      {"1.1.0", "GDI Generic", false, "driver"},
      {"", "", false, "driver"},
      {"OpenGL ES 3.2", "x", false, "Tu placa de video (x) tiene OpenGL OpenGL y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(GlVersionSufficient(ParseGlVersion(c.version)), c.sufficient);
    if (!c.question) continue;
    std::string question = U8(GraphicsQuestion(c.version, c.renderer));
    std::string expected = std::string(c.question) == "driver"
                               ? "Windows no tiene instalado el driver de tu placa de video"
                               : std::string(c.question);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the table need not repeat the whole question.
    EXPECT_EQ(question.rfind(expected, 0), 0u) << question;
    const std::string ask = "\n\n\u00bfQuer\u00e9s intentar abrir el juego igual?";
    EXPECT_EQ(question.substr(question.size() - ask.size()), ask);
  }
  // The minor number ends at the space; the words after it are ignored.
  EXPECT_EQ(ParseGlVersion("2.1 Mesa").minor, 1);
  EXPECT_EQ(GraphicsReportText("4.5 (Core Profile) Mesa 22.3.6", "llvmpipe", "Mesa"),
            "GL_VERSION=4.5 (Core Profile) Mesa 22.3.6\r\nGL_RENDERER=llvmpipe\r\nGL_VENDOR=Mesa\r\n");
  // Empty values keep their lines, so the report has the same three lines whatever the driver
  // answered.
  EXPECT_EQ(GraphicsReportText("", "", ""), "GL_VERSION=\r\nGL_RENDERER=\r\nGL_VENDOR=\r\n");
}

TEST(GameLaunch, Texts) {
  std::u16string path = GamePath(u"C:\\Juegos\\Mi Juego");
  EXPECT_EQ(U8(path), "C:\\Juegos\\Mi Juego\\Main.exe");
  // The quotes keep a path with spaces together as the program's name; without them Windows could
  // take "C:\Juegos\Mi" for the program.
  EXPECT_EQ(U8(GameCommandLine(path)), "\"C:\\Juegos\\Mi Juego\\Main.exe\"");
  EXPECT_EQ(U8(GameMissingText(path)), "No se encontr\u00f3 C:\\Juegos\\Mi Juego\\Main.exe");
  EXPECT_EQ(U8(GameStartFailedText(193)), "No se pudo abrir el juego (error 193).");
  // The largest 32-bit code must print as unsigned, not as -1.
  EXPECT_EQ(U8(GameStartFailedText(4294967295u)), "No se pudo abrir el juego (error 4294967295).");
}

TEST(WindowLayout, AtNinetySixDpi) {
  auto fills = ClientFills(620, 360, 96);
  // The order of the fills matters: the first covers the whole client area, so the header band and
  // the two-pixel line below it have to be painted after it.
  EXPECT_EQ(fills[0].rect, (ScreenRect{0, 0, 620, 360}));
  EXPECT_EQ(fills[1].rect, (ScreenRect{0, 0, 620, 112}));
  EXPECT_EQ(fills[1].colour, (Rgb{34, 27, 24}));
  EXPECT_EQ(fills[2].rect, (ScreenRect{0, 112, 620, 114}));
  EXPECT_EQ(fills[2].colour, (Rgb{150, 28, 28}));
  struct Case {
    PaintedText text;
    ScreenRect rect;
    uint32_t flags;
  } cases[] = {
      {PaintedText::Title, {28, 22, 592, 70}, 0x20},
      {PaintedText::Subtitle, {28, 70, 592, 100}, 0x20},
      {PaintedText::Status, {28, 132, 592, 176}, 0x8010},
      {PaintedText::Detail, {28, 210, 592, 232}, 0x8020},
      {PaintedText::Version, {28, 338, 592, 356}, 0x20},
  };
  for (const Case& c : cases) {
    TextPlacement placed = PlaceText(c.text, 620, 360, 96, UpdatePhase::Verifying);
    EXPECT_EQ(placed.rect, c.rect) << (int)c.text;
    EXPECT_EQ(placed.flags, c.flags) << (int)c.text;
  }
  // Only the status line changes colour on failure; the title keeps its own in the same phase.
  EXPECT_EQ(PlaceText(PaintedText::Status, 620, 360, 96, UpdatePhase::Failed).colour, (Rgb{255, 120, 110}));
  EXPECT_EQ(PlaceText(PaintedText::Status, 620, 360, 96, UpdatePhase::UpToDate).colour, (Rgb{230, 220, 210}));
  EXPECT_EQ(PlaceText(PaintedText::Title, 620, 360, 96, UpdatePhase::Failed).colour, (Rgb{232, 194, 122}));
  EXPECT_EQ(U8(VersionLineText()), "Launcher Win7 v" + std::to_string(LauncherVersion));
}

TEST(WindowLayout, Controls) {
  auto at96 = PlaceControls(620, 360, 96);
  // Slot 0 is the bar across the full width between margins of 28. The four small buttons follow
  // from the left with gaps of 8, and the play button, id 1001, comes last although its id is the
  // lowest of the buttons. Code that picks controls by index relies on this order.
  std::vector<ScreenRect> expected = {{28, 184, 592, 204}, {28, 282, 98, 316},  {106, 282, 216, 316},
                                      {224, 282, 308, 316}, {316, 282, 406, 316}, {422, 272, 592, 324}};
  std::vector<int> ids = {0, 1002, 1003, 1004, 1005, 1001};
  for (size_t i = 0; i < at96.size(); ++i) {
    EXPECT_EQ(at96[i].rect, expected[i]) << i;
    EXPECT_EQ(at96[i].id, ids[i]) << i;
  }
  EXPECT_EQ(U8(at96[5].text), "JUGAR");
  EXPECT_EQ(U8(at96[2].text), "Crear cuenta");
  // At 120 DPI each value is scaled on its own: 28 → 35, 8 → 10, 70 → 88 (87.5 rounds up).
  auto at120 = PlaceControls(775, 450, 120);
  EXPECT_EQ(at120[1].rect, (ScreenRect{35, 450 - 98, 35 + 88, 450 - 98 + 43}));
  EXPECT_EQ(at120[2].rect.left, 35 + 88 + 10);
  // This button is measured from the right and bottom edges, with each part rounded before
  // subtracting: 170 wide becomes 212.5, hence 213, and the left edge is 775 - 35 - 213 = 527.
  // Scaling the finished edge, 422, would give 527.5 and so 528, one pixel off.
  EXPECT_EQ(at120[5].rect, (ScreenRect{775 - 35 - 213, 450 - 110, 775 - 35, 450 - 110 + 65}));
}

// Disabled wins over pressed: the first two rows look the same. Pressing an enabled button changes
// only its fill, while border and text stay.
TEST(WindowLayout, ButtonLooks) {
  struct Case {
    int id;
    bool disabled, pressed;
    Rgb fill, border, text;
  } cases[] = {
      {1001, true, false, {70, 64, 60}, {70, 64, 60}, {154, 143, 134}},
      {1001, true, true, {70, 64, 60}, {70, 64, 60}, {154, 143, 134}},
      {1001, false, true, {150, 28, 28}, {232, 194, 122}, {255, 240, 220}},
      {1001, false, false, {190, 40, 36}, {232, 194, 122}, {255, 240, 220}},
      {1002, false, true, {34, 27, 24}, {80, 66, 58}, {230, 220, 210}},
      {1005, false, false, {46, 37, 33}, {80, 66, 58}, {230, 220, 210}},
  };
  for (const Case& c : cases) {
    ButtonLook look = LookOfButton(c.id, c.disabled, c.pressed);
    EXPECT_EQ(look.fill, c.fill) << c.id << c.disabled << c.pressed;
    EXPECT_EQ(look.border, c.border) << c.id << c.disabled << c.pressed;
    EXPECT_EQ(look.text, c.text) << c.id << c.disabled << c.pressed;
    // The font depends on the id alone, so it must not change when the button is disabled or
    // pressed.
    EXPECT_EQ(look.font, c.id == 1001 ? UiFont::Play : UiFont::Button);
  }
}

}  // namespace
