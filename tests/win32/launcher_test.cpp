// corvane-launcher.exe as a player meets it, on a display: started from a folder of its own
// against a release that nginx serves, read and clicked from outside, and photographed.
//
// corvane_launcher_tests.exe runs on the shipped 32-bit build under 32-bit Wine and qemu with an
// Xvfb display: every case at 96 DPI, the four that photograph verifying, up to date, failed and
// downloading again at 120 and 144 DPI (set through Wine's own LogPixels), and once more with
// MESA_GL_VERSION_OVERRIDE=3.1; about 8 minutes in all. Each case publishes a small release with
// corvane-publish's library into nginx's folder, copies the launcher into a scratch folder and
// starts it with CORVANE_UPDATE_URL on the plain-HTTP server (which never self-updates).
//
// Through the driver it finds the window by class, reads the controls' ids, texts, states and
// positions, waits for "JUGAR", photographs the screen and checks the painting by pixel: client
// size 620 × 360, header band, accent line, background, gold only inside the title rectangle, the
// status line in the error colour only after a failure, the version line, the play button's
// enabled and disabled fills and a link button. Pressing "JUGAR" runs the real WGL probe
// (answering its question if Wine's OpenGL is below 3.3) and starts the tests' own Main.exe, which
// records its command line in the installation folder; the launcher must end with 0.
//
// Other cases: a 404 gives "REINTENTAR", and pressing it shows "JUGAR", disabled, at the next
// refresh (the driver runs the window's refresh timer once) before the new session installs; a
// second start from the same folder ("Un Juegó") in other letters, accent included, or through its
// 8.3 short form ends with 0 and restores the minimised first window, while another folder's
// launcher runs beside it, and with both minimised a start from either folder restores that
// folder's window and leaves the other minimised; a repaint of the window's own area (what a
// refresh does) leaves every button and the progress bar on the screen; "Opciones" opens the
// dialog of template 200, modal over the window, and "Cancelar" closes it; a crowded folder asks,
// No ends with 0 and no window, Yes goes on; closing during a (slowed) download asks, No lets it
// go on, Yes ends the launcher and a later start finishes it; with OpenGL 3.1 the question names
// the renderer and 3.1, No keeps the window and Yes starts the game; a copy of the game put in the
// folder by hand is read file by file before "JUGAR", and photographed while the reading goes on:
// the reading passes in about a second, so the driver suspends every thread of the launcher but
// its window's for the picture (tests/win32/driver/program_driver.h) and lets them go again.
//
// Self-update: the release publishes test launcher 3 with --launcher; test launcher 2
// (test_launcher_identity.cpp), started over the TLS server, ends with 0 after replacing its own
// file, and the launcher it started (its command line, read from its process parameters, holds
// "--after-update"; a player's start does not) waits for the lock, leaves no ".old" or ".new"
// file, installs the game in a session whose log opens with "Launcher Win7 v3" and paints another
// version line than launcher 2 does. The test launchers require the test servers' release key, so
// the release carries a record signed with it; with no signature, or one of other bytes, launcher
// 2 replaces nothing, installs nothing and offers "REINTENTAR", its log naming the refusal.
//
// Under emulation the window repaints late, so a phase's picture is taken again until its detail
// line shows, as long as the phase lasts. The pictures are left in
// build/win32/tests/win32/launcher_<phase>_<dpi>.png (phases verifying, downloading, uptodate,
// failed); the 96 DPI ones of each phase are copied to build/pictures/, and
// docs/launcher_uptodate_96.png is one of them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/messages.h"
#include "helpers/signed_release.h"
#include "helpers/temp_folder.h"
#include "helpers/test_servers.h"
#include "options/messages.h"
#include "pipeline/self_update.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/win32/driver/dialog_driver.h"
#include "tests/win32/driver/program_driver.h"
#include "png_file.h"
#include "res/resource_ids.h"
#include "shell/folder_check.h"
#include "shell/graphics_check.h"
#include "shell/messages.h"
#include "shell/startup.h"
#include "shell/window_layout.h"
#include "support/format.h"
#include "support/json.h"
#include "support/launcher_version.h"
#include "support/text.h"
#include "support/work_folder.h"
#include "tools/publish/release_publish.h"

namespace {

// Far beyond what a start or a close takes, also for 32-bit Wine under an emulator; only a hang
// reaches it.
constexpr int kWaitMs = 60000;
constexpr int kSessionMs = 240000;  // a whole session on a busy machine, emulated
constexpr int kOk = 1, kCancel = 2, kYes = 6, kNo = 7;
const std::u16string kClass = kWindowClassName;

std::string U8(std::u16string_view text) { return WideToUtf8(text); }

using Pixel = std::tuple<int, int, int>;
Pixel Of(const Rgb& c) { return {c.r, c.g, c.b}; }

// A picture of the main window with client-area coordinates.
struct ClientPicture {
  driver::Image image;
  int offsetX = 0, offsetY = 0;  // where the client area starts in the picture
  int width = 0, height = 0;     // of the client area
  Pixel At(int x, int y) const {
    size_t at = ((size_t)(y + offsetY) * image.width + (x + offsetX)) * 3;
    return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
  }
  // Pixels within the rectangle no farther than tolerance from the colour in every channel.
  int CountNear(const ScreenRect& r, const Rgb& colour, int tolerance) const {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        auto [red, green, blue] = At(x, y);
        if (std::abs(red - colour.r) <= tolerance && std::abs(green - colour.g) <= tolerance &&
            std::abs(blue - colour.b) <= tolerance) {
          ++count;
        }
      }
    }
    return count;
  }
};

ClientPicture TakePicture(driver::Window window) {
  ClientPicture picture;
  picture.image = driver::CaptureScreenOf(window);
  driver::Rect frame = driver::ScreenRect(window), client = driver::ClientScreenRect(window);
  picture.offsetX = client.left - frame.left;
  picture.offsetY = client.top - frame.top;
  picture.width = client.right - client.left;
  picture.height = client.bottom - client.top;
  return picture;
}

// The ids of the controls (the progress bar is 0) of which the picture shows hardly more than the
// window's background: painted over, or not drawn yet. Every control's own drawing covers most of
// its rectangle.
std::vector<int> UndrawnControls(const ClientPicture& picture) {
  int dpi = ShellDpi(driver::ScreenDpi());
  std::vector<int> undrawn;
  for (const ControlPlacement& control : PlaceControls(picture.width, picture.height, dpi)) {
    const ScreenRect& r = control.rect;
    int area = (r.right - r.left) * (r.bottom - r.top);
    if (picture.CountNear(r, colours::kBackground, 0) * 2 > area) undrawn.push_back(control.id);
  }
  return undrawn;
}

// The launcher paints on its own thread, and its buttons' paint messages wait for an empty queue:
// everything of it is asked to paint again, and the picture is taken once the controls show on
// the screen (on a busy machine that may take a while).
ClientPicture Photograph(driver::Window window, const std::string& name) {
  int dpi = ShellDpi(driver::ScreenDpi());
  ClientPicture picture;
  for (int attempt = 0; attempt < 20; ++attempt) {
    driver::Redraw(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    picture = TakePicture(window);
    if (picture.image.width == 0 || picture.width != ScaleToDpi(kClientWidth, dpi)) continue;
    if (UndrawnControls(picture).empty()) break;
  }
  if (picture.image.width > 0) WritePng(platform::AbsolutePath(Utf8ToWide(name)), picture.image);
  return picture;
}

// Pictures until one shows the detail line under the progress bar, for as long as still() says
// the phase goes on (and at most looks of them): the window refreshes on its own time, late on a
// busy emulated machine. The last picture, and whether it was taken in the phase with its detail
// line.
bool PhotographWithDetail(driver::Window window, const std::string& name, const std::function<bool()>& still,
                          ClientPicture* picture, int looks = INT_MAX) {
  int dpi = ShellDpi(driver::ScreenDpi());
  int cw = ScaleToDpi(kClientWidth, dpi), ch = ScaleToDpi(kClientHeight, dpi);
  ScreenRect detail = PlaceText(PaintedText::Detail, cw, ch, dpi, UpdatePhase::Idle).rect;
  for (int look = 0; look < looks; ++look) {
    *picture = Photograph(window, name);
    if (!still()) return false;  // taken before this look, so perhaps after the phase
    if (picture->width == cw && picture->CountNear(detail, colours::kMutedText, 16) > 10) return true;
  }
  return false;
}

// The same for a phase that passes faster than a picture is taken here: the launcher's work is
// held still around each try, only its window's thread running. A try that shows nothing lets go
// for a moment, since the phase may not have begun, or a held thread may hold what painting needs.
bool PhotographHeld(driver::Window window, const std::string& name, const std::function<bool()>& still,
                    ClientPicture* picture) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    {
      driver::HeldThreads held(window);
      if (held.Count() == 0 || !still()) return false;
      if (PhotographWithDetail(window, name, still, picture, 2)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Polls done() every 50 ms until it holds or timeoutMs has passed; whether it held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Asks every launcher window still open to close, and waits up to waitMs for each to go.
void CloseLauncherWindows(int waitMs) {
  for (int i = 0; i < 3 && driver::CountWindowsOfClass(kClass) > 0; ++i) {
    driver::Window window = driver::WaitForWindowOfClass(kClass, 0);
    if (window) driver::PostClose(window);
    driver::WaitUntilGone(window, waitMs);
  }
}

// Bytes that do not compress, so that the gzip is as large as the file.
std::string NoiseBytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t seed = 12345;
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = (char)(seed >> 23);
  }
  return bytes;
}

// Whether a control of the message box shows text containing part.
bool BoxSays(driver::Window box, std::u16string_view part) {
  for (driver::Window control : driver::Controls(box)) {
    if (driver::Text(control).find(part) != std::u16string::npos) return true;
  }
  return false;
}

class LauncherTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    release_ = temp_.Name();
    published_ = servers_.www + u"\\" + Utf8ToWide(release_);
    launcherBytes_ = ReadTestFile(UnixPathToLocal(CORVANE_LAUNCHER_EXE));
    ASSERT_FALSE(launcherBytes_.empty());
    // A run meant for another DPI must not pass at the one it happened to get.
    const char* dpi = getenv("CORVANE_EXPECT_DPI");
    if (dpi != nullptr) {
      ASSERT_EQ(driver::ScreenDpi(), atoi(dpi));
    }
  }
  void TearDown() override {
    for (driver::Program program : programs_) {
      uint32_t code = 0;
      if (!driver::WaitForExit(program, 0, &code)) CloseLauncherWindows(2000);
      driver::EndProgram(program);
    }
    // A launcher started by another one (the self-update) is no program of ours to end.
    CloseLauncherWindows(kWaitMs);
    if (!published_.empty()) platform::RemoveTree(published_);
  }

  std::u16string Folder(const std::u16string& name) const { return temp_.Child(name); }
  std::u16string Game() const { return Folder(u"game"); }

  // The launcher copied into a folder of its own.
  std::u16string PlaceLauncher(const std::u16string& folder) {
    platform::CreateFolder(folder);
    std::u16string path = folder + u"\\corvane-launcher.exe";
    WriteTestFile(path, launcherBytes_);
    return path;
  }
  // The game: "Main.exe" writes its command line beside itself, and two data files.
  void Publish(size_t bigSize = 0, const std::u16string& launcherFile = u"", int64_t launcherVersion = 0) {
    WriteTestFile(Game() + u"\\Main.exe", ReadTestFile(UnixPathToLocal(CORVANE_TEST_CHILD)));
    if (bigSize > 0) WriteTestFile(Game() + u"\\Data\\grande.bin", NoiseBytes(bigSize));
    WriteTestFile(Game() + u"\\Data\\uno.bin", std::string(300000, 'u'));
    WriteTestFile(Game() + u"\\Data\\dos.bin", "dos");
    PublishOptions options;
    options.gameFolder = Game();
    options.outFolder = published_;
    options.version = 7;
    options.jobs = 2;
    options.launcherFile = launcherFile;
    options.launcherVersion = launcherVersion;
    PublishReport report;
    ASSERT_TRUE(PublishRelease(options, nullptr, &report)) << report.error;
  }
  // The release record of what Publish wrote (its manifest and its launcher), signed as asked with the test servers' release key, which the test launchers require.
  void WriteReleaseRecord(Signing how) {
    SigningKey key;
    ASSERT_TRUE(ReadTestServersReleaseKey(&key)) << "CORVANE_TEST_RELEASE_KEY names no key: start the servers";
    JsonValue legacy;
    std::string legacyText = ReadTestFile(published_ + u"\\launcher\\legacy.json");
    ASSERT_TRUE(ParseDocument(legacyText.data(), legacyText.size(), &legacy));
    LauncherRecord launcher;
    ReadLauncherRecord(legacy, &launcher);
    std::string record = ReleaseRecordText(7, ReadTestFile(published_ + u"\\manifest.json"), &launcher);
    WriteSignedRelease(published_, record, key, how);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(servers_.http) + "/" + release_ + "/"; }
  // nginx over TLS, with a certificate for "localhost" from the test authority.
  std::string HttpsUrl() const {
    return "https://localhost:" + std::to_string(servers_.https) + "/" + release_ + "/";
  }
  // The same release trickling out of the scripted server, 16 KiB every 20 ms.
  std::string SlowUrl() const {
    return "http://127.0.0.1:" + std::to_string(servers_.scripted) + "/release/slow/" + release_ + "/";
  }

  driver::Program Start(const std::u16string& launcher, const std::string& url) {
    driver::SetEnvironment(u"CORVANE_UPDATE_URL", Utf8ToWide(url));
    driver::Program program = driver::StartProgram(launcher, u"", InstallDirOf(launcher));
    EXPECT_NE(program, 0u);
    if (program) programs_.push_back(program);
    return program;
  }

  // Waits until the play button reads label and is (or is not) enabled.
  static bool WaitForButton(driver::Window play, std::u16string_view label, bool enabled, int timeoutMs) {
    return WaitUntil([&] { return driver::Text(play) == label && driver::IsEnabled(play) == enabled; }, timeoutMs);
  }

  TempFolder temp_;
  std::string release_;
  std::u16string published_;
  std::string launcherBytes_;
  std::vector<driver::Program> programs_;
};

void ExpectControls(driver::Window window) {
  driver::Rect client = driver::ClientScreenRect(window);
  auto expected = PlaceControls(client.right - client.left, client.bottom - client.top, ShellDpi(driver::ScreenDpi()));
  std::vector<driver::Window> controls = driver::Controls(window);
  ASSERT_EQ(controls.size(), expected.size());
  for (size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(driver::ClassName(controls[i]), i == 0 ? u"msctls_progress32" : u"Button");
    EXPECT_EQ(driver::ControlId(controls[i]), expected[i].id);
    if (i > 0 && i < 5) {
      EXPECT_EQ(driver::Text(controls[i]), expected[i].text);
    }
    driver::Rect r = driver::ScreenRect(controls[i]);
    EXPECT_EQ(r.left - client.left, expected[i].rect.left);
    EXPECT_EQ(r.top - client.top, expected[i].rect.top);
    EXPECT_EQ(r.right - client.left, expected[i].rect.right);
    EXPECT_EQ(r.bottom - client.top, expected[i].rect.bottom);
    EXPECT_TRUE(driver::IsVisible(controls[i]));
  }
}

// The painting at the screen's DPI, checked at points of its table.
void ExpectPainting(const ClientPicture& shot, bool failed, bool playEnabled, bool detailShown) {
  ASSERT_GT(shot.image.width, 0);
  int dpi = ShellDpi(driver::ScreenDpi());
  auto s = [dpi](int logical) { return ScaleToDpi(logical, dpi); };
  int cw = s(620), ch = s(360);
  EXPECT_EQ(shot.width, cw);
  EXPECT_EQ(shot.height, ch);
  if (shot.width != cw || shot.height != ch) return;
  EXPECT_EQ(shot.At(s(4), s(4)), Of(colours::kHeaderBand));
  EXPECT_EQ(shot.At(cw - s(10), s(108)), Of(colours::kHeaderBand));
  EXPECT_EQ(shot.At(s(4), s(112)), Of(colours::kAccentLine));
  EXPECT_EQ(shot.At(cw - s(10), s(113)), Of(colours::kAccentLine));
  EXPECT_EQ(shot.At(s(4), s(114)), Of(colours::kBackground));
  EXPECT_EQ(shot.At(cw - s(10), s(250)), Of(colours::kBackground));
  EXPECT_EQ(shot.At(s(4), ch - s(5)), Of(colours::kBackground));
  // Gold title pixels inside the title's rectangle and none elsewhere in the header.
  ScreenRect title = PlaceText(PaintedText::Title, cw, ch, dpi, UpdatePhase::Idle).rect;
  EXPECT_GT(shot.CountNear(title, colours::kGold, 24), 50);
  EXPECT_EQ(shot.CountNear({0, 0, cw, title.top}, colours::kGold, 24), 0);
  EXPECT_EQ(shot.CountNear({0, title.bottom, cw, s(112)}, colours::kGold, 24), 0);
  EXPECT_EQ(shot.CountNear({0, 0, title.left, s(112)}, colours::kGold, 24), 0);
  // The status line in the error colour only after a failure.
  ScreenRect status = PlaceText(PaintedText::Status, cw, ch, dpi, UpdatePhase::Idle).rect;
  EXPECT_EQ(shot.CountNear(status, colours::kErrorText, 16) > 10, failed);
  EXPECT_EQ(shot.CountNear(status, colours::kStatusText, 16) > 10, !failed);
  // The detail line under the progress bar, empty after a failure.
  ScreenRect detail = PlaceText(PaintedText::Detail, cw, ch, dpi, UpdatePhase::Idle).rect;
  EXPECT_EQ(shot.CountNear(detail, colours::kMutedText, 16) > 10, detailShown);
  // The version line in the footer colour.
  EXPECT_GT(shot.CountNear(PlaceText(PaintedText::Version, cw, ch, dpi, UpdatePhase::Idle).rect, colours::kFooter, 12),
            10);
  // The play button's fill just inside its left edge, away from its text, and its border.
  auto controls = PlaceControls(cw, ch, dpi);
  ScreenRect play = controls[5].rect;
  int middle = (play.top + play.bottom) / 2;
  EXPECT_EQ(shot.At(play.left + s(6), middle), Of(playEnabled ? colours::kPlayFill : colours::kFooter));
  EXPECT_EQ(shot.At(play.left, middle), Of(playEnabled ? colours::kGold : colours::kFooter));
  // A link button's fill and border.
  ScreenRect web = controls[1].rect;
  middle = (web.top + web.bottom) / 2;
  EXPECT_EQ(shot.At(web.left + s(4), middle), Of(colours::kLinkFill));
  EXPECT_EQ(shot.At(web.left, middle), Of(colours::kLinkBorder));
}

std::string PictureName(const char* phase) {
  return std::string("launcher_") + phase + "_" + std::to_string(ShellDpi(driver::ScreenDpi())) + ".png";
}

TEST_F(LauncherTest, FirstStartInstallsTheGameAndPlayStartsIt) {
  Publish();
  std::u16string install = Folder(u"Mi Juego");
  std::u16string launcher = PlaceLauncher(install);
  driver::Program program = Start(launcher, Url());
  driver::Window window = driver::WaitForWindowOfClass(kClass, kWaitMs);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(driver::Text(window), kLauncherCaption);
  driver::Window play = driver::Control(window, kIdPlay);
  ASSERT_TRUE(WaitForButton(play, kButtonPlay, true, kSessionMs)) << U8(driver::Text(play));
  ExpectControls(window);
  ClientPicture shot = Photograph(window, PictureName("uptodate"));
  ExpectPainting(shot, false, true, true);

  for (const char16_t* path : {u"Main.exe", u"Data\\uno.bin", u"Data\\dos.bin"}) {
    EXPECT_EQ(ReadTestFile(install + u"\\" + path), ReadTestFile(Game() + u"\\" + path)) << U8(path);
  }

  // Play: the graphics probe, then the game with its quoted path, in the installation folder.
  driver::PostClick(play);
  uint32_t code = 99;
  // Mesa's OpenGL on the virtual display is recent enough: nothing is asked.
  bool ended = driver::WaitForExit(program, kWaitMs, &code);
  ASSERT_TRUE(ended) << (driver::WaitForAnyDialog(GraphicsCaption(), 0) ? "the launcher asked about the graphics"
                                                                         : "the launcher did not end");
  EXPECT_EQ(code, 0u);
  std::string recorded;
  WaitUntil([&] { return platform::PathExists(install + u"\\command-line.txt"); }, kWaitMs);
  recorded = ReadTestFile(install + u"\\command-line.txt");
  EXPECT_EQ(recorded, U8(install) + "\\Main.exe\n");
  std::string report = ReadTestFile(WorkFilePath(install, u"\\placa_video.txt"));
  printf("graphics report:\n%s", report.c_str());
  EXPECT_EQ(report.rfind("GL_VERSION=", 0), 0u) << report;
  EXPECT_NE(report.find("\r\nGL_RENDERER="), std::string::npos) << report;
}

// A copy of the game put in the folder by other means: every file is read once before the
// launcher says it is up to date; the reading is held for a picture of that phase.
TEST_F(LauncherTest, AGameCopiedInIsVerifiedFirst) {
  // About a second of reading on an emulated 32-bit PC, so that it can be caught in the act.
  const std::string map(48 << 20, 'm');
  std::vector<std::u16string> paths = {u"Main.exe", u"Data\\uno.bin", u"Data\\dos.bin"};
  for (const char16_t* name : {u"Mapas\\a.bin", u"Mapas\\b.bin", u"Mapas\\c.bin", u"Mapas\\d.bin"}) {
    WriteTestFile(Game() + u"\\" + name, map);
    paths.push_back(name);
  }
  Publish();
  std::u16string install = Folder(u"copia");
  std::u16string launcher = PlaceLauncher(install);
  for (const std::u16string& path : paths) {
    WriteTestFile(install + u"\\" + path, ReadTestFile(Game() + u"\\" + path));
  }
  Start(launcher, Url());
  driver::Window window = driver::WaitForWindowOfClass(kClass, kWaitMs);
  ASSERT_NE(window, 0u);
  std::u16string logPath = WorkFilePath(install, kLogFileName);
  std::string manifestRead = "manifest v", verified = "verificado: faltan ";
  WaitUntil([&] { return ReadTestFile(logPath).find(manifestRead) != std::string::npos; }, kSessionMs);
  ClientPicture shot;
  auto reading = [&] {
    std::string log = ReadTestFile(logPath);
    return log.find(manifestRead) != std::string::npos && log.find(verified) == std::string::npos;
  };
  ASSERT_TRUE(PhotographHeld(window, PictureName("verifying"), reading, &shot))
      << "the reading ended before a picture showed it:\n" << ReadTestFile(logPath);
  ExpectPainting(shot, false, false, true);
  driver::Window play = driver::Control(window, kIdPlay);
  ASSERT_TRUE(WaitForButton(play, kButtonPlay, true, kSessionMs)) << U8(driver::Text(play));
  std::string log = ReadTestFile(logPath);
  EXPECT_NE(log.find(verified + "0 archivos ("), std::string::npos) << log;
}

TEST_F(LauncherTest, AFailedSessionOffersARetryThatInstalls) {
  std::u16string install = Folder(u"install");
  std::u16string launcher = PlaceLauncher(install);
  Start(launcher, Url());  // nothing published yet: the manifest is a 404
  driver::Window window = driver::WaitForWindowOfClass(kClass, kWaitMs);
  ASSERT_NE(window, 0u);
  driver::Window play = driver::Control(window, kIdPlay);
  ASSERT_TRUE(WaitForButton(play, kButtonRetry, true, kSessionMs)) << U8(driver::Text(play));
  ClientPicture shot = Photograph(window, PictureName("failed"));
  ExpectPainting(shot, true, true, false);

  // The press starts the new session; the refresh after it shows "JUGAR", not yet to be pressed.
  Publish();
  driver::Click(play);
  driver::RunTimer(window, kRefreshTimerId);
  EXPECT_EQ(driver::Text(play), kButtonPlay);
  EXPECT_FALSE(driver::IsEnabled(play));
  EXPECT_TRUE(WaitForButton(play, kButtonPlay, true, kSessionMs)) << U8(driver::Text(play));
  EXPECT_EQ(ReadTestFile(install + u"\\Data\\dos.bin"), "dos");
}

// The other window of this class: the launcher of another folder.
driver::Window OtherWindowOfClass(driver::Window window) {
  for (driver::Window other : driver::WindowsOfClass(kClass)) {
    if (other != window) return other;
  }
  return 0;
}

void MinimiseAndWait(driver::Window window) {
  driver::Minimise(window);
  WaitUntil([&] { return driver::IsMinimised(window); }, kWaitMs);
  ASSERT_TRUE(driver::IsMinimised(window));
}

TEST_F(LauncherTest, OneLauncherPerFolder) {
  Publish();
  // A space and an accent: the folder's 8.3 short form is another spelling altogether.
  std::u16string install = Folder(u"Un Jueg\u00f3");
  std::u16string launcher = PlaceLauncher(install);
  Start(launcher, Url());
  driver::Window first = driver::WaitForWindowOfClass(kClass, kWaitMs);
  ASSERT_NE(first, 0u);

  // The same folder spelled otherwise: the second ends at once and brings the first back.
  std::u16string upper = launcher;
  for (char16_t& c : upper) c = c == u'\u00f3' ? u'\u00d3' : (c >= u'a' && c <= u'z' ? (char16_t)(c - 32) : c);
  std::u16string shortForm = driver::ShortPathOf(launcher);
  ASSERT_NE(InstallDirOf(shortForm).find(u'~'), std::u16string::npos) << U8(shortForm);
  struct Spelling {
    const char* what;
    std::u16string path;
  } spellings[] = {{"every letter in the other case", upper}, {"the 8.3 short form", shortForm}};
  for (const Spelling& spelling : spellings) {
    SCOPED_TRACE(spelling.what);
    MinimiseAndWait(first);
    driver::Program second = Start(spelling.path, Url());
    uint32_t code = 99;
    ASSERT_TRUE(driver::WaitForExit(second, kWaitMs, &code)) << U8(spelling.path);
    EXPECT_EQ(code, 0u);
    WaitUntil([&] { return !driver::IsMinimised(first); }, kWaitMs);
    EXPECT_FALSE(driver::IsMinimised(first));
    EXPECT_EQ(driver::CountWindowsOfClass(kClass), 1);
  }

  // Another folder runs beside it.
  std::u16string otherLauncher = PlaceLauncher(Folder(u"Dos"));
  Start(otherLauncher, Url());
  WaitUntil([&] { return driver::CountWindowsOfClass(kClass) >= 2; }, kWaitMs);
  ASSERT_EQ(driver::CountWindowsOfClass(kClass), 2);
  driver::Window second = OtherWindowOfClass(first);
  ASSERT_NE(second, 0u);

  // With both minimised, a start from either folder brings back its own folder's window only.
  struct Again {
    std::u16string launcher;
    driver::Window own, other;
  } agains[] = {{launcher, first, second}, {otherLauncher, second, first}};
  for (const Again& again : agains) {
    SCOPED_TRACE(U8(again.launcher));
    MinimiseAndWait(again.own);
    MinimiseAndWait(again.other);
    driver::Program late = Start(again.launcher, Url());
    uint32_t code = 99;
    ASSERT_TRUE(driver::WaitForExit(late, kWaitMs, &code));
    EXPECT_EQ(code, 0u);
    WaitUntil([&] { return !driver::IsMinimised(again.own); }, kWaitMs);
    EXPECT_FALSE(driver::IsMinimised(again.own));
    EXPECT_TRUE(driver::IsMinimised(again.other));
  }
  EXPECT_EQ(driver::CountWindowsOfClass(kClass), 2);
}

// The window repaints its whole client area from an off-screen copy whenever a refresh changes
// what it shows. Its controls must stay on the screen through that paint: painted over, they
// come back only when they draw themselves again after it, a flicker all through a download.
TEST_F(LauncherTest, RepaintingTheWindowLeavesItsControlsOnTheScreen) {
  std::u16string launcher = PlaceLauncher(Folder(u"repintar"));
  Start(launcher, Url());  // nothing published: the session fails, and then nothing moves
  driver::Window window = driver::WaitForWindowOfClass(kClass, kWaitMs);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(WaitForButton(driver::Control(window, kIdPlay), kButtonRetry, true, kSessionMs));
  ClientPicture before = Photograph(window, PictureName("repaint"));
  ASSERT_EQ(UndrawnControls(before), std::vector<int>()) << "the controls never showed";

  // Looks for a while after the window's own paint: the screen may show it late.
  driver::RepaintOwnArea(window);
  for (int look = 0; look < 4; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ClientPicture after = TakePicture(window);
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(UndrawnControls(after), std::vector<int>()) << "look " << look;
  }
}

// The options button of the shipped launcher opens the settings dialog of its own template 200,
// modal over the window, and "Cancelar" closes it.
TEST_F(LauncherTest, OptionsOpensTheSettingsDialogAndCancelClosesIt) {
  std::u16string launcher = PlaceLauncher(Folder(u"opciones"));
  driver::Program program = Start(launcher, Url());
  driver::Window window = driver::WaitForWindowOfClass(kClass, kWaitMs);
  ASSERT_NE(window, 0u);
  driver::PostClick(driver::Control(window, kIdOptions));
  driver::Window dialog = driver::WaitForAnyDialog(kOptionsDialogCaption, kWaitMs);
  ASSERT_NE(dialog, 0u) << "the options button opened no dialog";
  for (int id : {IDC_OPTIONS_RESOLUTION, IDC_OPTIONS_WINDOW_MODE, IDC_OPTIONS_FPS, IDC_OPTIONS_HIGH_GRAPHICS,
                 IDC_OPTIONS_SHADOWS, IDC_OPTIONS_SOUND, IDC_OPTIONS_MUSIC, IDC_OPTIONS_LANGUAGE, kOk}) {
    EXPECT_NE(driver::Control(dialog, id), 0u) << id;
  }
  driver::Window cancel = driver::Control(dialog, kCancel);
  ASSERT_NE(cancel, 0u);
  EXPECT_EQ(driver::Text(cancel), u"Cancelar");
  EXPECT_FALSE(driver::IsEnabled(window)) << "the dialog is not modal over the window";

  driver::PostClick(cancel);
  EXPECT_TRUE(driver::WaitUntilGone(dialog, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return driver::IsEnabled(window); }, kWaitMs));
  uint32_t code = 99;
  EXPECT_FALSE(driver::WaitForExit(program, 0, &code)) << "the launcher ended";
}

TEST_F(LauncherTest, ACrowdedFolderAsksFirst) {
  Publish();
  std::u16string install = Folder(u"Escritorio");
  std::u16string launcher = PlaceLauncher(install);
  for (const char16_t* name : {u"a.txt", u"b.txt", u"c.doc", u"Fotos\\x.jpg"}) WriteTestFile(install + u"\\" + name, "x");

  struct Case {
    int answer;
    bool window;
  } cases[] = {{kNo, false}, {kYes, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    driver::Program program = Start(launcher, Url());
    driver::Window question = driver::WaitForAnyDialog(kLauncherCaption, kWaitMs);
    ASSERT_NE(question, 0u);
    bool named = false;
    for (driver::Window control : driver::Controls(question)) {
      if (driver::Text(control) == CrowdedFolderQuestion(install)) named = true;
    }
    EXPECT_TRUE(named);
    driver::PostClick(driver::Control(question, c.answer));
    if (!c.window) {
      uint32_t code = 99;
      ASSERT_TRUE(driver::WaitForExit(program, kWaitMs, &code));
      EXPECT_EQ(code, 0u);
      EXPECT_EQ(driver::CountWindowsOfClass(kClass), 0);
      EXPECT_FALSE(platform::PathExists(install + u"\\Main.exe"));
    } else {
      driver::Window window = driver::WaitForWindowOfClass(kClass, kWaitMs);
      ASSERT_NE(window, 0u);
      EXPECT_TRUE(WaitForButton(driver::Control(window, kIdPlay), kButtonPlay, true, kSessionMs));
    }
  }
}

// Mesa reads the version it reports from the Unix environment that Wine was started with, so
// ./test.sh runs this case in a Wine of its own with MESA_GL_VERSION_OVERRIDE=3.1.
TEST_F(LauncherTest, ADriverBelowOpenGl33AsksBeforeTheGameStarts) {
  const char* old = getenv("MESA_GL_VERSION_OVERRIDE");
  if (old == nullptr || std::string(old) != "3.1") GTEST_SKIP() << "needs MESA_GL_VERSION_OVERRIDE=3.1 in Wine's environment";
  Publish();
  std::u16string install = Folder(u"probe");
  std::u16string launcher = PlaceLauncher(install);
  driver::Program program = Start(launcher, Url());
  driver::Window window = driver::WaitForWindowOfClass(kClass, kWaitMs);
  ASSERT_NE(window, 0u);
  driver::Window play = driver::Control(window, kIdPlay);
  ASSERT_TRUE(WaitForButton(play, kButtonPlay, true, kSessionMs));

  // No: the window stays as it was.
  driver::PostClick(play);
  driver::Window question = driver::WaitForAnyDialog(GraphicsCaption(), kWaitMs);
  ASSERT_NE(question, 0u);
  EXPECT_TRUE(BoxSays(question, u") tiene OpenGL 3.1 y QELD Corvane necesita OpenGL 3.3 o m\u00e1s."));
  std::string report = ReadTestFile(WorkFilePath(install, u"\\placa_video.txt"));
  size_t renderer = report.find("GL_RENDERER=");
  ASSERT_NE(renderer, std::string::npos);
  std::string rendererName = report.substr(renderer + 12, report.find('\r', renderer) - renderer - 12);
  EXPECT_TRUE(BoxSays(question, u"Tu placa de video (" + Utf8ToWide(rendererName) + u")")) << rendererName;
  driver::PostClick(driver::Control(question, kNo));
  EXPECT_TRUE(driver::WaitUntilGone(question, kWaitMs));
  EXPECT_TRUE(WaitForButton(play, kButtonPlay, true, 0));
  EXPECT_FALSE(platform::PathExists(install + u"\\command-line.txt"));

  // Yes: the game starts and the launcher ends.
  driver::PostClick(play);
  question = driver::WaitForAnyDialog(GraphicsCaption(), kWaitMs);
  ASSERT_NE(question, 0u);
  driver::PostClick(driver::Control(question, kYes));
  uint32_t code = 99;
  ASSERT_TRUE(driver::WaitForExit(program, kWaitMs, &code));
  EXPECT_EQ(code, 0u);
  WaitUntil([&] { return platform::PathExists(install + u"\\command-line.txt"); }, kWaitMs);
  EXPECT_TRUE(platform::PathExists(install + u"\\command-line.txt"));
}

TEST_F(LauncherTest, ClosingDuringADownloadAsksFirst) {
  Publish(24 << 20);  // some thirty seconds at the slow server's pace
  std::u16string install = Folder(u"cerrar");
  std::u16string launcher = PlaceLauncher(install);
  driver::Program program = Start(launcher, SlowUrl());
  driver::Window window = driver::WaitForWindowOfClass(kClass, kWaitMs);
  ASSERT_NE(window, 0u);
  std::u16string partial = install + u"\\Data\\grande.bin.crvdl";
  WaitUntil([&] { return platform::PathExists(partial); }, kSessionMs);
  ASSERT_TRUE(platform::PathExists(partial));
  ClientPicture shot;
  auto downloading = [&] { return !platform::PathExists(install + u"\\Data\\grande.bin"); };
  ASSERT_TRUE(PhotographWithDetail(window, PictureName("downloading"), downloading, &shot))
      << "the download ended before a picture showed it";
  ExpectPainting(shot, false, false, true);

  // No: everything goes on.
  driver::PostClose(window);
  driver::Window question = driver::WaitForAnyDialog(kLauncherCaption, kWaitMs);
  ASSERT_NE(question, 0u);
  EXPECT_TRUE(BoxSays(question, kCloseDuringDownload));
  driver::PostClick(driver::Control(question, kNo));
  EXPECT_TRUE(driver::WaitUntilGone(question, kWaitMs));
  platform::PathInfo before, after;
  ASSERT_TRUE(platform::GetPathInfo(partial, &before));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(platform::GetPathInfo(partial, &after));
  EXPECT_GT(after.size, before.size) << "the download stopped";
  uint32_t code = 99;
  EXPECT_FALSE(driver::WaitForExit(program, 0, &code));

  // Yes: the launcher ends within its four seconds of waiting for the download to stop.
  driver::PostClose(window);
  question = driver::WaitForAnyDialog(kLauncherCaption, kWaitMs);
  ASSERT_NE(question, 0u);
  driver::PostClick(driver::Control(question, kYes));
  ASSERT_TRUE(driver::WaitForExit(program, 4000 + kWaitMs, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(platform::PathExists(install + u"\\Data\\grande.bin"));

  // A later start finishes the installation.
  Start(launcher, Url());
  window = driver::WaitForWindowOfClass(kClass, kWaitMs);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(WaitForButton(driver::Control(window, kIdPlay), kButtonPlay, true, kSessionMs));
  EXPECT_EQ(ReadTestFile(install + u"\\Data\\grande.bin"), ReadTestFile(Game() + u"\\Data\\grande.bin"));
}

// The test builds of the launcher, numbered 2 and 3, which trust the local TLS server's authority:
// the older one, started in a folder whose release publishes the newer, replaces itself, starts
// the new one and ends; the new one waits for the old one's lock, removes it and runs its session.
TEST_F(LauncherTest, AnOlderLauncherReplacesItselfWithThePublishedOne) {
  std::string older = ReadTestFile(UnixPathToLocal(CORVANE_TEST_LAUNCHER_V2));
  std::string newer = ReadTestFile(UnixPathToLocal(CORVANE_TEST_LAUNCHER_V3));
  ASSERT_FALSE(older.empty()) << "the targets corvane-launcher-test2 and corvane-launcher-test3 were not built";
  ASSERT_FALSE(newer.empty());
  ASSERT_NE(older, newer);
  Publish(0, UnixPathToLocal(CORVANE_TEST_LAUNCHER_V3), 3);
  WriteReleaseRecord(Signing::Good);
  std::u16string install = Folder(u"Nueva version");
  platform::CreateFolder(install);
  std::u16string launcher = install + u"\\corvane-launcher.exe";
  WriteTestFile(launcher, older);

  driver::Program program = Start(launcher, HttpsUrl());
  uint32_t code = 99;
  ASSERT_TRUE(driver::WaitForExit(program, kSessionMs, &code)) << "the older launcher did not hand over";
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(ReadTestFile(launcher), newer);

  driver::Window window = driver::WaitForWindowOfClass(kClass, kWaitMs);
  ASSERT_NE(window, 0u) << "the new launcher shows no window";
  std::u16string successor = driver::CommandLineOf(window);
  EXPECT_NE(successor.find(kAfterUpdateSwitch), std::u16string::npos) << U8(successor);
  driver::Window play = driver::Control(window, kIdPlay);
  ASSERT_TRUE(WaitForButton(play, kButtonPlay, true, kSessionMs)) << U8(driver::Text(play));
  EXPECT_FALSE(platform::PathExists(launcher + kOldLauncherSuffix));
  EXPECT_FALSE(platform::PathExists(launcher + kNewLauncherSuffix));
  EXPECT_EQ(ReadTestFile(install + u"\\Data\\dos.bin"), "dos");
  // The session that installed the game is the new launcher's own.
  std::string log = ReadTestFile(WorkFilePath(install, kLogFileName));
  std::string opening = U8(FormatText(kLogSessionStart, 3, install, HttpsUrl()));
  EXPECT_NE(log.find(opening), std::string::npos) << log;

  // Its version line differs from the older build's, painted in the same place.
  int dpi = ShellDpi(driver::ScreenDpi());
  ClientPicture shot = Photograph(window, PictureName("version3"));
  ASSERT_EQ(shot.width, ScaleToDpi(kClientWidth, dpi));
  driver::PostClose(window);
  ASSERT_TRUE(driver::WaitUntilGone(window, kWaitMs));
  std::u16string plain = Folder(u"Version dos");
  platform::CreateFolder(plain);
  WriteTestFile(plain + u"\\corvane-launcher.exe", older);
  Start(plain + u"\\corvane-launcher.exe", Url());  // no self-update over plain HTTP
  window = driver::WaitForWindowOfClass(kClass, kWaitMs);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(WaitForButton(driver::Control(window, kIdPlay), kButtonPlay, true, kSessionMs));
  // A player's start, read the same way, carries no such switch.
  std::u16string started = driver::CommandLineOf(window);
  EXPECT_NE(started.find(u"corvane-launcher.exe"), std::u16string::npos) << U8(started);
  EXPECT_EQ(started.find(kAfterUpdateSwitch), std::u16string::npos) << U8(started);
  ClientPicture before = Photograph(window, PictureName("version2"));
  ASSERT_EQ(before.width, shot.width);
  ScreenRect line = PlaceText(PaintedText::Version, shot.width, shot.height, dpi, UpdatePhase::Idle).rect;
  int differing = 0;
  for (int y = line.top; y < line.bottom; ++y) {
    for (int x = line.left; x < line.right; ++x) differing += shot.At(x, y) != before.At(x, y);
  }
  EXPECT_GT(differing, 0);
}

// The test launchers require the tests' release key: a release whose record is not signed by it
// offers no update and installs nothing, and the window says why.
TEST_F(LauncherTest, AnOlderLauncherRefusesAReleaseWithoutAValidSignature) {
  std::string older = ReadTestFile(UnixPathToLocal(CORVANE_TEST_LAUNCHER_V2));
  ASSERT_FALSE(older.empty()) << "the targets corvane-launcher-test2 and corvane-launcher-test3 were not built";
  Publish(0, UnixPathToLocal(CORVANE_TEST_LAUNCHER_V3), 3);
  struct Case {
    const char* name;
    const char16_t* folder;
    Signing signing;
  } cases[] = {
      {"unsigned record", u"Sin firma", Signing::None},
      {"signature of other bytes", u"Firma ajena", Signing::OtherBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteReleaseRecord(c.signing);
    std::u16string install = Folder(c.folder);
    platform::CreateFolder(install);
    std::u16string launcher = install + u"\\corvane-launcher.exe";
    WriteTestFile(launcher, older);
    Start(launcher, HttpsUrl());
    driver::Window window = driver::WaitForWindowOfClass(kClass, kWaitMs);
    ASSERT_NE(window, 0u);
    driver::Window play = driver::Control(window, kIdPlay);
    ASSERT_TRUE(WaitForButton(play, kButtonRetry, true, kSessionMs)) << U8(driver::Text(play));
    EXPECT_EQ(ReadTestFile(launcher), older);
    EXPECT_FALSE(platform::PathExists(launcher + kNewLauncherSuffix));
    EXPECT_FALSE(platform::PathExists(install + u"\\Data\\dos.bin"));
    std::string log = ReadTestFile(WorkFilePath(install, kLogFileName));
    EXPECT_NE(log.find("ERROR: " + U8(kErrorReleaseNotSigned) + "\r\n"), std::string::npos) << log;
    driver::PostClose(window);
    ASSERT_TRUE(driver::WaitUntilGone(window, kWaitMs));
  }
}

}  // namespace
