/*
 * Shows a modal dialog filled from registry settings and a resolution list, and writes the choices
 * back when it ends with IDOK. WM_INITDIALOG leads to Initialise, which loads both sources and
 * lets BuildOptionsForm decide what the controls show. IDOK leads to Save, which gathers the
 * control states into an OptionsChoices and applies them to gSettings. Save therefore builds on
 * what Initialise loaded in the same opening. The state is global, so two dialogs open at once
 * would share it.
 */
#include "win32ui/options_dialog.h"

#include <windows.h>

#include <iterator>
#include <string>

#include "options/game_settings.h"
#include "options/messages.h"
#include "options/options_form.h"
#include "options/resolution_list.h"
#include "win32ui/registry.h"
#include "res/resource_ids.h"
#include "shell/shell_state.h"

namespace win32ui {

namespace {

// Owned by the dialog for the life of the process and reloaded at every opening, so nothing from
// an earlier opening shows in the next.
GameSettings gSettings;
std::vector<ResolutionEntry> gResolutions;

// The view need not be zero-terminated; holder keeps a terminated copy. The pointer is valid only
// until holder changes or goes out of scope. The cast relies on wchar_t being 16 bits wide on
// Windows.
const wchar_t* Wide(std::u16string_view text, std::u16string* holder) {
  holder->assign(text);
  return reinterpret_cast<const wchar_t*>(holder->c_str());
}

// Returns the position the combo box gave the item, or a negative value on failure. The local
// holder suffices because SendMessageW returns only after the message has been handled.
int AddItem(HWND list, std::u16string_view text) {
  std::u16string holder;
  return (int)SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text, &holder)));
}

// CB_ERR (-1) when nothing is selected.
int Selection(HWND dialog, int id) { return (int)SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0); }

void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Initialise(HWND dialog) {
  // Starts from defaults, so a setting the load leaves untouched does not keep its value from the
  // previous opening.
  gSettings = GameSettings();
  RegistryTable table(kGameSettingsKey);
  LoadGameSettings(table, &gSettings);
  gResolutions.clear();
  LoadResolutionList(gShell.installDir, &gResolutions);
  OptionsForm form = BuildOptionsForm(gSettings, gResolutions);

  HWND resolution = GetDlgItem(dialog, IDC_OPTIONS_RESOLUTION);
  for (size_t i = 0; i < form.resolutionNames.size(); ++i) {
    int item = AddItem(resolution, form.resolutionNames[i]);
    // The index travels with the item, so Save need not rely on list position: if the second item
    // carries index 4, choosing it saves 4, not 1.
    SendMessageW(resolution, CB_SETITEMDATA, item, (LPARAM)form.resolutionIndices[i]);
  }
  SendMessageW(resolution, CB_SETCURSEL, form.resolutionItem, 0);

  HWND fps = GetDlgItem(dialog, IDC_OPTIONS_FPS);
  for (std::u16string_view text : kFpsChoices) AddItem(fps, text);
  SendMessageW(fps, CB_SETCURSEL, form.fpsItem, 0);

  HWND language = GetDlgItem(dialog, IDC_OPTIONS_LANGUAGE);
  for (const LanguageChoice& choice : kLanguageChoices) AddItem(language, choice.text);
  SendMessageW(language, CB_SETCURSEL, form.languageItem, 0);

  Check(dialog, IDC_OPTIONS_WINDOW_MODE, form.windowMode);
  Check(dialog, IDC_OPTIONS_HIGH_GRAPHICS, form.highGraphics);
  Check(dialog, IDC_OPTIONS_SHADOWS, form.shadowsDetails);
  Check(dialog, IDC_OPTIONS_SOUND, form.soundOnOff);
  Check(dialog, IDC_OPTIONS_MUSIC, form.musicOnOff);
}

void Save(HWND dialog) {
  OptionsChoices choices;
  int resolution = Selection(dialog, IDC_OPTIONS_RESOLUTION);
  // With no selection, as in an empty list, the resolution fields of choices keep their initial
  // values.
  if (resolution != CB_ERR) {
    choices.hasResolution = true;
    choices.resolutionIndex =
        (int32_t)SendDlgItemMessageW(dialog, IDC_OPTIONS_RESOLUTION, CB_GETITEMDATA, resolution, 0);
  }
  // For these two lists the position itself is the choice, so item order must match kFpsChoices
  // and kLanguageChoices: position 2 stands for element 2. No selection is passed on as -1.
  choices.fpsItem = Selection(dialog, IDC_OPTIONS_FPS);
  choices.languageItem = Selection(dialog, IDC_OPTIONS_LANGUAGE);
  choices.windowMode = Checked(dialog, IDC_OPTIONS_WINDOW_MODE);
  choices.highGraphics = Checked(dialog, IDC_OPTIONS_HIGH_GRAPHICS);
  choices.shadowsDetails = Checked(dialog, IDC_OPTIONS_SHADOWS);
  choices.soundOnOff = Checked(dialog, IDC_OPTIONS_SOUND);
  choices.musicOnOff = Checked(dialog, IDC_OPTIONS_MUSIC);
  ApplyOptionsChoices(choices, &gSettings);

  RegistryTable table(kGameSettingsKey);
  if (!SaveGameSettings(table, gSettings)) {
    // Two holders, because both pointers must stay valid during the call; a shared one would be
    // overwritten by the second text.
    std::u16string text, caption;
    MessageBoxW(dialog, Wide(kOptionsSaveFailed, &text), Wide(kOptionsWarningCaption, &caption),
                MB_OK | MB_ICONWARNING);
  }
}

// TRUE marks a message as handled, FALSE leaves it to the default dialog handling. Notifications
// from the other controls also arrive as WM_COMMAND and fall through to FALSE.
INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    Initialise(dialog);
    return TRUE;  // the system puts the focus on the first tab stop
  }
  if (message != WM_COMMAND) return FALSE;
  // Enter and Esc arrive as IDOK and IDCANCEL, the close box as IDCANCEL.
  switch (LOWORD(wParam)) {
    case IDOK:
      // Runs before EndDialog, which hides the dialog, so that a warning still has a visible
      // owner.
      Save(dialog);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

// DialogBoxParamW runs its own message loop and returns the value given to EndDialog, or -1 if the
// dialog cannot be created.
intptr_t OptionsDialog(void* owner) {
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_OPTIONS), static_cast<HWND>(owner),
                         OptionsDialogProc, 0);
}

}  // namespace win32ui
