// The update engine's own texts: status lines shown to the player, the session's error messages
// and the lines it writes to the session log.
#pragma once
#include <string_view>

inline constexpr std::u16string_view kStatusCheckingFiles = u"Revisando archivos del juego...";
// Followed by the manifest path of the file being hashed.
inline constexpr std::u16string_view kStatusCheckingFile = u"Revisando ";
inline constexpr std::u16string_view kStatusContactingServer = u"Conectando con el servidor de actualizaciones...";
inline constexpr std::u16string_view kStatusLookingForUpdates = u"Buscando actualizaciones...";
inline constexpr std::u16string_view kStatusUpToDate = u"El juego está actualizado.";

// The system refused the session's thread.
inline constexpr std::u16string_view kErrorNoSessionThread = u"No se pudo iniciar la actualización.";
inline constexpr std::u16string_view kErrorBadUrl = u"URL de actualización inválida";
// Another session (another launcher window, or the command-line program) holds the folder.
inline constexpr std::u16string_view kErrorSessionInProgress = u"Ya hay una actualización en curso en esta carpeta.";
// installDir goes between the two halves.
inline constexpr std::u16string_view kErrorNotWritable = u"No puedo escribir en ";
inline constexpr std::u16string_view kErrorNotWritableAdvice =
    u". Mové la carpeta del juego a un lugar propio, por ejemplo C:\\QELD Corvane, y volvé a abrir el launcher.";
// Followed by the transport's error text, kServerAnswered or kManifestTooLarge.
inline constexpr std::u16string_view kErrorManifestFetch = u"No se pudo buscar actualizaciones: ";
// printf form, with the HTTP status.
inline constexpr char kServerAnswered[] = "el servidor respondió %d";
// The manifest did not fit the in-memory document cap.
inline constexpr std::u16string_view kManifestTooLarge = u"la lista de archivos pasa de 64 MB";
inline constexpr std::u16string_view kErrorManifestDamaged =
    u"La lista de archivos del servidor vino dañada. Probá de nuevo en un rato.";
// needed + kErrorNoSpaceMiddle + available + kErrorNoSpaceEnd, both in FormatGigabytes form.
inline constexpr std::u16string_view kErrorNoSpace = u"No hay espacio en el disco: hacen falta ";
inline constexpr std::u16string_view kErrorNoSpaceMiddle = u" y quedan ";
inline constexpr std::u16string_view kErrorNoSpaceEnd = u" libres.";

// The session's first line: kLogStart + version + kLogFolder + installDir + kLogUrl + baseUrl.
inline constexpr std::u16string_view kLogStart = u"Launcher Win7 v";
inline constexpr std::u16string_view kLogFolder = u" carpeta=";
inline constexpr std::u16string_view kLogUrl = u" url=";
// kLogManifest + version + ", " + count + kLogManifestFiles.
inline constexpr std::u16string_view kLogManifest = u"manifest v";
inline constexpr std::u16string_view kLogManifestFiles = u" archivos";
// kLogUnfinished + count: the files that an unfinished session may have written are read again.
inline constexpr std::u16string_view kLogUnfinished = u"la sesión anterior no terminó; archivos a revisar de nuevo: ";
// kLogEndUnconfirmed + count: the last session ended up to date, and the system may have started
// again before its files reached the disk.
inline constexpr std::u16string_view kLogEndUnconfirmed =
    u"no consta que la última actualización llegara al disco; archivos a revisar de nuevo: ";
// kLogVerified + count + kLogVerifiedMegabytes + MB + kLogVerifiedDeleted + deleted.
inline constexpr std::u16string_view kLogVerified = u"verificado: faltan ";
inline constexpr std::u16string_view kLogVerifiedMegabytes = u" archivos (";
inline constexpr std::u16string_view kLogVerifiedDeleted = u" MB comprimidos), borrados ";
// kLogDone + version + kLogDoneDownloaded + downloaded + kLogDoneDeleted + deleted.
inline constexpr std::u16string_view kLogDone = u"listo: parche v";
inline constexpr std::u16string_view kLogDoneDownloaded = u", bajados ";
inline constexpr std::u16string_view kLogDoneDeleted = u", borrados ";
