// The modal "Opciones del juego" dialog (template 200 in res/options_dialog.rc, control ids in
// res/resource_ids.h): shows the game's settings from the registry and the resolution names of the
// installation in gShell.installDir (shell/shell_state.h), and writes every setting back on
// "Guardar". What it shows and gives back is decided in options/options_form.h. A program that
// shows it links the resource objects of corvane_resources directly.
#pragma once
#include <cstdint>

namespace win32ui {

// Runs the dialog on the calling thread until it is closed; owner is the main window (or null).
// IDOK (1) after "Guardar", whether or not saving worked; IDCANCEL (2) otherwise.
intptr_t OptionsDialog(void* owner);

}  // namespace win32ui
