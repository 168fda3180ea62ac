/*
 * Turns a fixed design in logical pixels into rectangles, colours and fonts for the client size
 * and DPI it is given. Painted texts go through Scale, which can measure a side from the far edge
 * of the client area; fills and controls are scaled directly. Nothing is kept between calls, so
 * after a change of size or DPI the caller just asks again.
 */
#include "shell/window_layout.h"

#include "shell/messages.h"
#include "support/format.h"
#include "support/launcher_version.h"
#include "support/text.h"

namespace {

// Left, top, right and bottom in logical pixels; right and bottom measured from the client's right
// and bottom edges when the flag says so.
struct Logical {
  int left, top, right, bottom;
  // With topFromEdge the top too is counted up from the client's bottom, so a text keeps its
  // height while following that edge.
  bool rightFromEdge, bottomFromEdge, topFromEdge;
};

ScreenRect Scale(const Logical& l, int cw, int ch, int dpi) {
  ScreenRect r;
  r.left = ScaleToDpi(l.left, dpi);
  r.top = l.topFromEdge ? ch - ScaleToDpi(l.top, dpi) : ScaleToDpi(l.top, dpi);
  r.right = l.rightFromEdge ? cw - ScaleToDpi(l.right, dpi) : ScaleToDpi(l.right, dpi);
  r.bottom = l.bottomFromEdge ? ch - ScaleToDpi(l.bottom, dpi) : ScaleToDpi(l.bottom, dpi);
  return r;
}

}  // namespace

// The background must come first, as it covers the whole client area. Band and line share the
// scaled 112 as their boundary, so no gap opens between them: at 144 DPI the band ends at 168 and
// the line fills 168 to 171.
std::array<Fill, 3> ClientFills(int cw, int ch, int dpi) {
  return {{
      {{0, 0, cw, ch}, colours::kBackground},
      {{0, 0, cw, ScaleToDpi(112, dpi)}, colours::kHeaderBand},
      {{0, ScaleToDpi(112, dpi), cw, ScaleToDpi(114, dpi)}, colours::kAccentLine},
  }};
}

TextPlacement PlaceText(PaintedText text, int cw, int ch, int dpi, UpdatePhase phase) {
  switch (text) {
    case PaintedText::Title:
      return {Scale({28, 22, 28, 70, true, false, false}, cw, ch, dpi), UiFont::Title, colours::kGold, kTextSingleLine};
    case PaintedText::Subtitle:
      return {Scale({28, 70, 28, 100, true, false, false}, cw, ch, dpi), UiFont::Subtitle, colours::kMutedText,
              kTextSingleLine};
    case PaintedText::Status:
      return {Scale({28, 132, 28, 176, true, false, false}, cw, ch, dpi), UiFont::Status,
              phase == UpdatePhase::Failed ? colours::kErrorText : colours::kStatusText,
              kTextWordBreak | kTextEndEllipsis};
    case PaintedText::Detail:
      return {Scale({28, 210, 28, 232, true, false, false}, cw, ch, dpi), UiFont::Small, colours::kMutedText,
              kTextSingleLine | kTextEndEllipsis};
    default:
      // In a client 360 high at 96 DPI this line takes 338 to 356.
      return {Scale({28, 22, 28, 4, true, true, true}, cw, ch, dpi), UiFont::Small, colours::kFooter, kTextSingleLine};
  }
}

std::u16string VersionLineText() { return FormatText(kVersionLine, LauncherVersion); }

std::array<ControlPlacement, 6> PlaceControls(int cw, int ch, int dpi) {
  auto s = [dpi](int logical) { return ScaleToDpi(logical, dpi); };
  std::array<ControlPlacement, 6> controls{};
  int left = s(28);
  controls[0] = {0, u"", {left, s(184), left + (cw - s(56)), s(184) + s(20)}};
  struct Link {
    int id;
    std::u16string_view text;
    int width;
  } links[] = {{kIdWeb, kButtonWeb, 70}, {kIdRegister, kButtonRegister, 110}, {kIdChat, kButtonChat, 84},
               {kIdOptions, kButtonOptions, 90}};
  int x = left;
  int top = ch - s(78);
  // x advances by the scaled width and the scaled gap, so the gaps stay equal at any DPI. At 96
  // DPI the links start at 28, 106, 224 and 316.
  for (int i = 0; i < 4; ++i) {
    controls[1 + i] = {links[i].id, links[i].text, {x, top, x + s(links[i].width), top + s(34)}};
    x += s(links[i].width) + s(8);
  }
  int playLeft = cw - s(28) - s(170);
  int playTop = ch - s(88);
  controls[5] = {kIdPlay, kButtonPlay, {playLeft, playTop, playLeft + s(170), playTop + s(52)}};
  return controls;
}

// Disabled outranks pressed for the play button; the link buttons ignore disabled.
ButtonLook LookOfButton(int id, bool disabled, bool pressed) {
  if (id == kIdPlay) {
    if (disabled) return {colours::kFooter, colours::kFooter, colours::kMutedText, UiFont::Play};
    return {pressed ? colours::kAccentLine : colours::kPlayFill, colours::kGold, colours::kPlayText, UiFont::Play};
  }
  return {pressed ? colours::kHeaderBand : colours::kLinkFill, colours::kLinkBorder, colours::kStatusText,
          UiFont::Button};
}
