// The update engine's own texts: status lines shown to the player, the session's error messages
// and the lines it writes to the session log.
#pragma once
#include <string_view>

inline constexpr std::u16string_view kStatusCheckingFiles = u"Revisando archivos del juego...";
// The manifest path of the file being hashed.
inline constexpr std::u16string_view kStatusCheckingFile = u"Revisando %s";
inline constexpr std::u16string_view kStatusContactingServer = u"Conectando con el servidor de actualizaciones...";
inline constexpr std::u16string_view kStatusLookingForUpdates = u"Buscando actualizaciones...";
inline constexpr std::u16string_view kStatusUpToDate = u"El juego está actualizado.";

// The system refused the session's thread.
inline constexpr std::u16string_view kErrorNoSessionThread = u"No se pudo iniciar la actualización.";
inline constexpr std::u16string_view kErrorBadUrl = u"URL de actualización inválida";
// Another session (another launcher window, or the command-line program) holds the folder.
inline constexpr std::u16string_view kErrorSessionInProgress = u"Ya hay una actualización en curso en esta carpeta.";
// installDir, then the product name for the folder the player could make instead.
inline constexpr std::u16string_view kErrorNotWritable =
    u"No puedo escribir en %s. Mové la carpeta del juego a un lugar propio, por ejemplo C:\\%s, y volvé a abrir el "
    u"launcher.";
// The transport's error text, the server's answer (kServerAnswered) or kManifestTooLarge.
inline constexpr std::u16string_view kErrorManifestFetch = u"No se pudo buscar actualizaciones: %s";
// The manifest did not fit the in-memory document cap.
inline constexpr std::u16string_view kManifestTooLarge = u"la lista de archivos pasa de 64 MB";
inline constexpr std::u16string_view kErrorManifestDamaged =
    u"La lista de archivos del servidor vino dañada. Probá de nuevo en un rato.";
// Needed and available, both as FormatGigabytes gives them.
inline constexpr std::u16string_view kErrorNoSpace = u"No hay espacio en el disco: hacen falta %s y quedan %s libres.";

// The session's first line: the launcher's version, installDir, the base URL.
inline constexpr std::u16string_view kLogSessionStart = u"Launcher Win7 v%d carpeta=%s url=%s";
// The manifest's version and the number of entries it lists.
inline constexpr std::u16string_view kLogManifest = u"manifest v%d, %d archivos";
// The files that an unfinished session may have written are read again; their count.
inline constexpr std::u16string_view kLogUnfinished = u"la sesión anterior no terminó; archivos a revisar de nuevo: %d";
// The last session ended up to date, and the system may have started again before its files
// reached the disk; the count of files read again.
inline constexpr std::u16string_view kLogEndUnconfirmed =
    u"no consta que la última actualización llegara al disco; archivos a revisar de nuevo: %d";
// Files to download, their compressed whole MiB, files deleted.
inline constexpr std::u16string_view kLogVerified = u"verificado: faltan %d archivos (%d MB comprimidos), borrados %d";
// The manifest's version, files downloaded, files deleted.
inline constexpr std::u16string_view kLogDone = u"listo: parche v%d, bajados %d, borrados %d";
