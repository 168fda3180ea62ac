/*
 * Paints the main window and its owner-drawn buttons with GDI, and creates the fonts both use.
 * Positions, colours and button looks come from layout functions; the code here turns them into
 * GDI calls. The window is composed in a memory bitmap and copied to the screen in one step, which
 * avoids flicker. CreateUiFonts has to run before the first painting, since the drawing code takes
 * its fonts from Launcher().
 */
#include "records/status_board.h"
#include "win32ui/launcher_window.h"
#include "shell/messages.h"
#include "shell/shell_state.h"
#include "shell/window_layout.h"

namespace win32ui {

namespace {

COLORREF Colour(const Rgb& c) { return RGB(c.r, c.g, c.b); }
RECT Rect(const ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }

void FillSolid(HDC dc, const ScreenRect& r, const Rgb& colour) {
  HBRUSH brush = CreateSolidBrush(Colour(colour));
  RECT rect = Rect(r);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Leaves its font and text colour set in dc, so the caller must put the old font back. DT_NOPREFIX
// makes an ampersand appear as itself instead of underlining the next letter.
void DrawTextLine(HDC dc, const std::u16string& text, const ScreenRect& r, HFONT font, const Rgb& colour,
                  UINT flags) {
  SelectObject(dc, font);
  SetTextColor(dc, Colour(colour));
  RECT rect = Rect(r);
  DrawTextW(dc, W(text), (int)text.size(), &rect, flags | DT_NOPREFIX);
}

void DrawPlaced(HDC dc, PaintedText which, const std::u16string& text, int cw, int ch, UpdatePhase phase) {
  TextPlacement placed = PlaceText(which, cw, ch, gShell.dpi, phase);
  DrawTextLine(dc, text, placed.rect, Launcher().fonts[(int)placed.font], placed.colour, placed.flags);
}

}  // namespace

void PaintMainWindow(HWND window) {
  PAINTSTRUCT paint;
  // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
  HDC screen = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  int cw = client.right, ch = client.bottom;
  HDC dc = CreateCompatibleDC(screen);
  // Made from screen, not dc: a new memory DC holds a 1x1 monochrome bitmap, and a bitmap
  // compatible with that would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, cw, ch);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  // Remembered before the text calls replace it, so that none of the shared fonts is still
  // selected when the DC goes away.
  HGDIOBJ oldFont = GetCurrentObject(dc, OBJ_FONT);

  // Drawn in list order, so a later fill covers an earlier one where they overlap.
  for (const Fill& fill : ClientFills(cw, ch, gShell.dpi)) FillSolid(dc, fill.rect, fill.colour);
  SetBkMode(dc, TRANSPARENT);
  DrawPlaced(dc, PaintedText::Title, std::u16string(kPaintedTitle), cw, ch, UpdatePhase::Idle);
  DrawPlaced(dc, PaintedText::Subtitle, std::u16string(kPaintedSubtitle), cw, ch, UpdatePhase::Idle);
  StatusBoard& board = Board();
  // Read once, so the choice between error and status text and the placement of the lower lines
  // follow the same phase.
  UpdatePhase phase = GetPhase(board);
  std::u16string status = phase == UpdatePhase::Failed ? GetError(board) : GetStatus(board);
  DrawPlaced(dc, PaintedText::Status, status, cw, ch, phase);
  DrawPlaced(dc, PaintedText::Detail, Launcher().detailText, cw, ch, phase);
  DrawPlaced(dc, PaintedText::Version, VersionLineText(), cw, ch, phase);

  BitBlt(screen, 0, 0, cw, ch, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldFont);
  // The bitmap must be deselected before it can be deleted.
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EndPaint(window, &paint);
}

void DrawButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  // RoundRect leaves the corners outside its curve untouched, so they get the window background
  // first.
  FillSolid(dc, {r.left, r.top, r.right, r.bottom}, colours::kBackground);
  ButtonLook look =
      LookOfButton((int)item.CtlID, (item.itemState & ODS_DISABLED) != 0, (item.itemState & ODS_SELECTED) != 0);
  HBRUSH brush = CreateSolidBrush(Colour(look.fill));
  HPEN pen = CreatePen(PS_SOLID, 1, Colour(look.border));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  int corner = ScaleToDpi(kButtonCorner, gShell.dpi);
  RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
  // The DC belongs to the caller: the old objects go back in, which also frees the brush and pen
  // for deletion.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);

  // Holds 63 characters and the terminating zero; a longer caption is cut.
  wchar_t text[64];
  int length = GetWindowTextW(item.hwndItem, text, 64);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, Launcher().fonts[(int)look.font]);
  SetTextColor(dc, Colour(look.text));
  DrawTextW(dc, text, length, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

// Entry i of kFontSpecs must describe the UiFont with value i. Sizes are scaled by gShell.dpi,
// which has to be set beforehand.
void CreateUiFonts() {
  for (int i = 0; i < (int)UiFont::Count; ++i) {
    const FontSpec& spec = kFontSpecs[i];
    // A negative height asks for character height without internal leading: a scaled size of 20 is
    // passed as -20.
    Launcher().fonts[i] = CreateFontW(-ScaleToDpi(spec.size, gShell.dpi), 0, 0, 0, spec.weight, FALSE, FALSE, FALSE,
                                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0,
                                      reinterpret_cast<const wchar_t*>(spec.face));
  }
}

}  // namespace win32ui
