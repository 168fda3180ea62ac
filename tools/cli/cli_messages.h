// Every text corvane shows, as whole forms for FormatText. Spanish, like everything the launcher
// shows a player.
#pragma once

namespace cli_text {

inline constexpr char kUsage[] =
    "uso: corvane COMANDO [OPCIONES]\n"
    "\n"
    "  update [--dir CARPETA] [--yes] [--release-key ARCHIVO]\n"
    "                                           pone al día la instalación (por omisión la carpeta\n"
    "                                           actual) desde el servidor de actualizaciones;\n"
    "                                           CORVANE_UPDATE_URL elige otro servidor. Si la\n"
    "                                           carpeta tiene otras cosas y no tiene el juego,\n"
    "                                           pregunta antes (sin terminal, no descarga salvo\n"
    "                                           con --yes). --release-key ARCHIVO exige que la\n"
    "                                           actualización esté firmada con esa clave (130\n"
    "                                           dígitos hexadecimales) en lugar de la del programa\n"
    "  check --manifest ARCHIVO --folder CARPETA  compara una instalación con una lista de archivos\n"
    "                                           y dice qué habría que descargar, sin cambiar nada\n"
    "  --help                                   muestra esta ayuda\n"
    "  --version                                muestra la versión\n";

// corvane update.
inline constexpr char kUpdateUsage[] = "uso: corvane update [--dir CARPETA] [--yes] [--release-key ARCHIVO]\n";
// The key file as given, then the system's reason.
inline constexpr char kReleaseKeyUnreadable[] = "No se pudo leer la clave de publicación %s: %s\n";
// The key file as given.
inline constexpr char kReleaseKeyMissing[] = "No existe el archivo de la clave de publicación: %s\n";
inline constexpr char kReleaseKeyInvalid[] =
    "%s no tiene una clave de publicación: hacen falta los 130 dígitos hexadecimales que imprime "
    "corvane-publish --new-key.\n";
inline constexpr char kNotFinished[] = "La actualización terminó sin completarse.\n";
// The progress line on a terminal: the bar's end and the share done in whole percent.
inline constexpr char kBarPercent[] = "] %3d%% ";
// After the window's own crowded-folder question, on a terminal: the answers it takes, No by default.
inline constexpr char kCrowdedFolderAsk[] = "%s [s/N] ";
// The folder: no terminal to ask on, and no --yes.
inline constexpr char kCrowdedFolderRefused[] =
    "No se descargó nada: la carpeta %s ya tiene otras cosas adentro y el juego no está instalado ahí. "
    "Si es la carpeta correcta, agregá --yes para descargar igual.\n";
inline constexpr char kCrowdedFolderDeclined[] = "No se descargó nada.\n";

// corvane check.
inline constexpr char kCheckUsage[] = "uso: corvane check --manifest ARCHIVO --folder CARPETA\n";
// The manifest file as given, then the system's reason.
inline constexpr char kManifestUnreadable[] = "No se pudo leer la lista de archivos: %s: %s\n";
// The manifest file as given.
inline constexpr char kManifestMissing[] = "No existe la lista de archivos: %s\n";
inline constexpr char kManifestDamaged[] = "La lista de archivos vino dañada: %s\n";
// The manifest's version, the files it lists, the files found correct.
inline constexpr char kCheckSummary[] = "Parche v%d: %d archivos listados, %d correctos.\n";
// A manifest path and its size as FormatTransferSize gives it.
inline constexpr char kWrongFile[] = "  falta o no coincide: %s (%s)\n";
inline constexpr char kAllCorrect[] = "La instalación coincide con la lista del servidor.\n";
// The files to download, their compressed and installed sizes as FormatTransferSize gives them.
inline constexpr char kWouldDownload[] = "Habría que descargar %d archivos: %s comprimidos, %s instalados.\n";

}  // namespace cli_text
