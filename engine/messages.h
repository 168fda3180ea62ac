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
// Retired files left in place until the downloads have copied them (a release moved them); their
// count. They are deleted, and counted as deleted, once the downloads have ended.
inline constexpr std::u16string_view kLogRetiredKept = u"retirados que se guardan para copiarlos: %d";
// How the downloaded files' bytes came: received as chunks (with their indexes), received as whole
// gzips, copied from files the folder already held.
inline constexpr std::u16string_view kLogTransferred =
    u"bytes: %d recibidos en trozos, %d en archivos enteros, %d copiados de la carpeta";
// The manifest's version, files downloaded, files deleted.
inline constexpr std::u16string_view kLogDone = u"listo: parche v%d, bajados %d, borrados %d";

// The release record (engine/release_step.h).
// A key is in force and the release is not signed by it: no record, no signature, or a signature
// of other bytes or by another key. Which of them, the log says.
inline constexpr std::u16string_view kErrorReleaseNotSigned = u"La actualización publicada no tiene una firma válida.";
// A record this launcher cannot read, or one too large to be a record.
inline constexpr std::u16string_view kErrorReleaseDamaged =
    u"Los datos de la actualización publicada vinieron dañados. Probá de nuevo en un rato.";
// The record's version, then the highest one this folder has installed.
inline constexpr std::u16string_view kErrorReleaseRollback =
    u"El servidor ofrece una versión del juego más vieja que la instalada (v%d, instalada v%d). No se instala.";
inline constexpr std::u16string_view kLogNoReleaseRecord = u"release.json: no está en el servidor";
// The record's version and the manifest's size it names.
inline constexpr std::u16string_view kLogReleaseRecord = u"release.json: v%d, manifest de %d bytes";
inline constexpr std::u16string_view kLogReleaseSigned = u"release.json: firma válida";
// Why a release was refused, before the error line that the player sees too.
inline constexpr std::u16string_view kLogRefusedNoRecord = u"rechazado: no hay release.json y hace falta una firma";
inline constexpr std::u16string_view kLogRefusedNoSignature = u"rechazado: no hay release.json.sig";
inline constexpr std::u16string_view kLogRefusedBadSignature =
    u"rechazado: release.json.sig no es una firma de release.json con la clave de este launcher";
inline constexpr std::u16string_view kLogRefusedRecordDamaged = u"rechazado: release.json no se puede leer";
// The size and SHA-256 received, then the ones the record names.
inline constexpr std::u16string_view kLogRefusedManifest =
    u"rechazado: manifest.json (%d bytes, sha256 %s) no es el que nombra release.json (%d bytes, sha256 %s)";
// Where the manifest came from when the server has a record.
inline constexpr std::u16string_view kLogManifestKept = u"manifest.json: la copia guardada, igual a la que nombra release.json";
// The folder is as the last session left it, complete for the manifest the record names.
inline constexpr std::u16string_view kLogSettled =
    u"manifest.json: el mismo de la última sesión completa; la carpeta no ha cambiado desde entonces";
inline constexpr std::u16string_view kLogManifestFromServer = u"manifest.json: del servidor";
inline constexpr std::u16string_view kLogKeptManifestStale =
    u"manifest.json: la copia guardada no es la que nombra release.json; se pide de nuevo";

// The compressed manifest (engine/manifest_fetch.h). Its size on the server.
inline constexpr std::u16string_view kLogManifestGzip = u"manifest.json.gz: del servidor, %d bytes";
// Why it was not used: the transport's error, the server's answer or one of the texts below.
inline constexpr std::u16string_view kLogManifestGzipFallback = u"manifest.json.gz: %s; se pide manifest.json";
// The size release.json gives the compressed file.
inline constexpr std::u16string_view kManifestGzipTooLong = u"pasa de los %d bytes que dice release.json";
inline constexpr std::u16string_view kManifestGzipDamaged =
    u"el gzip está dañado, cortado o descomprime a más bytes que los que dice release.json";
// The size and SHA-256 decoded, then the ones the record names.
inline constexpr std::u16string_view kManifestGzipOther =
    u"descomprime a %d bytes (sha256 %s) y release.json nombra %d bytes (sha256 %s)";
