// The options dialog's own texts. The dialog's labels live in its template (res/options_dialog.rc).
#pragma once
#include <string_view>

#include "support/product_name.h"

inline constexpr std::u16string_view kOptionsSaveFailed = u"No se pudieron guardar las opciones.";
// The launcher's name, as the player knows it from the main window's caption.
inline constexpr std::u16string_view kOptionsWarningCaption = kProductName;
// The dialog's own caption, as its template says it; the Windows tests find the dialog by it.
inline constexpr std::u16string_view kOptionsDialogCaption = u"Opciones del juego";

// The frame-rate caps in the order of targetIndexFPS.
inline constexpr std::u16string_view kFpsChoices[] = {u"25", u"30", u"40", u"60"};

struct LanguageChoice {
  std::u16string_view text;  // shown
  std::u16string_view code;  // stored as LangSelection
};
inline constexpr LanguageChoice kLanguageChoices[] = {
    {u"Espa\u00f1ol", u"Spn"},
    {u"English", u"Eng"},
    {u"Portugu\u00eas", u"Por"},
};
