// The texts corvane shows about the folder it is asked to update. Spanish, like everything the
// launcher shows a player.
#pragma once

namespace cli_text {

// After the window's own crowded-folder question, on a terminal: the answers it takes, No by default.
inline constexpr const char kAnswerYesNo[] = " [s/N] ";
// printf form, with the folder: no terminal to ask on, and no --yes.
inline constexpr const char kCrowdedFolderRefused[] =
    "No se descargó nada: la carpeta %s ya tiene otras cosas adentro y el juego no está instalado ahí. "
    "Si es la carpeta correcta, agregá --yes para descargar igual.\n";
inline constexpr const char kCrowdedFolderDeclined[] = "No se descargó nada.\n";

}  // namespace cli_text
