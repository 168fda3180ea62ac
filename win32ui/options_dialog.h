// The modal "Opciones del juego" dialog (resource 200): shows the game's settings from the
// registry and the resolution names of the installation in gShell.installDir, and writes every
// setting back on "Guardar".
#pragma once
#include <cstdint>

namespace win32ui {

// Runs the dialog on the calling thread until it is closed; owner is the main window (or null).
// IDOK (1) after "Guardar", whether or not saving worked; IDCANCEL (2) otherwise.
intptr_t OptionsDialog(void* owner);

}  // namespace win32ui
