/*
 * Finds out which OpenGL version the driver offers before the game starts. A small window that is
 * never shown carries a temporary context, the driver's strings are copied out of it, and both are
 * destroyed again. The strings then go into the report file and decide whether the player is
 * asked.
 */
#include <cstdio>
#include <string>

#include <GL/gl.h>

#include "platform/files.h"
#include "win32ui/launcher_window.h"
#include "shell/graphics_check.h"
#include "shell/messages.h"
#include "shell/shell_state.h"
#include "support/work_folder.h"

namespace win32ui {

namespace {

constexpr wchar_t kProbeClass[] = L"CorvaneGLProbe";

// glGetString returns null on an error; an empty string stands for that, since std::string must
// not be built from null.
std::string GlText(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

struct DriverStrings {
  std::string version, renderer, vendor;
};

// Each step that fails returns the strings still empty, so the caller handles a driver without
// OpenGL like one with no version text.
DriverStrings ReadDriverStrings(HDC dc) {
  DriverStrings strings;
  PIXELFORMATDESCRIPTOR format;
  ZeroMemory(&format, sizeof format);
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.cDepthBits = 24;
  int chosen = ChoosePixelFormat(dc, &format);
  if (chosen == 0 || !SetPixelFormat(dc, chosen, &format)) return strings;
  HGLRC context = wglCreateContext(dc);
  if (context == nullptr) return strings;
  if (wglMakeCurrent(dc, context)) {
    strings.version = GlText(GL_VERSION);
    strings.renderer = GlText(GL_RENDERER);
    strings.vendor = GlText(GL_VENDOR);
    // The context is released from the thread before it is deleted; the strings are copies by then
    // and outlive it.
    wglMakeCurrent(nullptr, nullptr);
  }
  wglDeleteContext(context);
  return strings;
}

}  // namespace

bool ProbeGraphics() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW probeClass;
  ZeroMemory(&probeClass, sizeof probeClass);
  probeClass.lpfnWndProc = DefWindowProcW;
  probeClass.hInstance = instance;
  probeClass.lpszClassName = kProbeClass;
  RegisterClassW(&probeClass);  // already registered by an earlier press: fine
  HWND window = CreateWindowExW(0, kProbeClass, L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, instance, nullptr);
  // Without a window nothing can be learnt, so the game may start, with no report and no question.
  if (window == nullptr) return true;
  HDC dc = GetDC(window);
  DriverStrings strings = ReadDriverStrings(dc);
  ReleaseDC(window, dc);
  DestroyWindow(window);

  std::string report = GraphicsReportText(strings.version, strings.renderer, strings.vendor);
  // Written before the version is judged, so the report is there whatever the player answers; a
  // file that cannot be opened does not hold up the launch.
  if (FILE* file = platform::OpenStream(WorkFilePath(gShell.installDir, kGraphicsReportName), "wb")) {
    fwrite(report.data(), 1, report.size(), file);
    fclose(file);
  }
  if (GlVersionSufficient(ParseGlVersion(strings.version))) return true;
  std::u16string question = GraphicsQuestion(strings.version, strings.renderer);
  std::u16string caption = GraphicsCaption();
  // No is the default button, so pressing Enter at once does not start the game.
  return MessageBoxW(Launcher().main, W(question), W(caption), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

}  // namespace win32ui
