// The main window's looks as data: its colours, where each painted element and each child control
// sits at a given DPI, and how each button is filled in each state. The Windows painting reads
// these tables; the tests check them without a screen.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/status_board.h"
#include "shell/startup.h"

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

namespace colours {
inline constexpr Rgb kBackground{20, 16, 14};
inline constexpr Rgb kHeaderBand{34, 27, 24};
inline constexpr Rgb kAccentLine{150, 28, 28};
inline constexpr Rgb kGold{232, 194, 122};
inline constexpr Rgb kMutedText{154, 143, 134};
inline constexpr Rgb kStatusText{230, 220, 210};
inline constexpr Rgb kErrorText{255, 120, 110};
inline constexpr Rgb kFooter{70, 64, 60};
inline constexpr Rgb kPlayFill{190, 40, 36};
inline constexpr Rgb kPlayText{255, 240, 220};
inline constexpr Rgb kLinkFill{46, 37, 33};
inline constexpr Rgb kLinkBorder{80, 66, 58};
}  // namespace colours

// Text layout flags, with the values the system's text drawing gives them.
inline constexpr uint32_t kTextSingleLine = 0x20;
inline constexpr uint32_t kTextWordBreak = 0x10;
inline constexpr uint32_t kTextEndEllipsis = 0x8000;
inline constexpr uint32_t kTextNoPrefix = 0x800;

// Control ids.
inline constexpr int kIdPlay = 1001;
inline constexpr int kIdWeb = 1002;
inline constexpr int kIdRegister = 1003;
inline constexpr int kIdChat = 1004;
inline constexpr int kIdOptions = 1005;

// The refresh timer.
inline constexpr int kRefreshTimerId = 1;
inline constexpr uint32_t kRefreshIntervalMs = 150;
// The marquee's animation step.
inline constexpr uint32_t kMarqueeStepMs = 30;
// How long the destroyed window waits for the update worker.
inline constexpr uint32_t kWorkerStopWaitMs = 4000;

// Solid fills of the client area, painted in this order.
struct Fill {
  ScreenRect rect;
  Rgb colour;
};
std::array<Fill, 3> ClientFills(int clientWidth, int clientHeight, int dpi);

enum class PaintedText { Title, Subtitle, Status, Detail, Version, Count };
struct TextPlacement {
  ScreenRect rect;
  UiFont font;
  Rgb colour;
  uint32_t flags;  // kTextNoPrefix is added when drawing
};
// Where each painted text goes; the status line's colour depends on the phase.
TextPlacement PlaceText(PaintedText text, int clientWidth, int clientHeight, int dpi, UpdatePhase phase);

// The painted version line.
std::u16string VersionLineText();

// The child controls, in creation order.
struct ControlPlacement {
  int id;  // 0 for the progress bar
  std::u16string_view text;
  ScreenRect rect;
};
std::array<ControlPlacement, 6> PlaceControls(int clientWidth, int clientHeight, int dpi);

struct ButtonLook {
  Rgb fill, border, text;
  UiFont font;
};
ButtonLook LookOfButton(int id, bool disabled, bool pressed);
// The corner ellipse of the rounded buttons, logical pixels.
inline constexpr int kButtonCorner = 8;
