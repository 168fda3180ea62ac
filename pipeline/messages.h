// The download pipeline's texts: status lines, log lines and the reasons a file could not be
// brought into place, as the player and the log see them.
#pragma once
#include <string_view>

// Status line while a file downloads: its manifest path.
inline constexpr std::u16string_view kStatusDownloading = u"Descargando %s";
inline constexpr std::u16string_view kStatusUpdatingLauncher = u"Actualizando el launcher...";

// Log line after every failed attempt: the manifest path, the attempt's reason.
inline constexpr std::u16string_view kLogRetry = u"reintento %s: %s";
// Log line when a newer launcher is about to be fetched: its version.
inline constexpr std::u16string_view kLogSelfUpdate = u"autoactualizacion: v%d";

// The error of a file given up on: the manifest path, the last attempt's reason.
inline constexpr std::u16string_view kCannotDownload = u"No se pudo bajar %s: %s";

// Reasons of one failed attempt.
// The temporary file's path, the system's error text with its code.
inline constexpr std::u16string_view kCannotCreate = u"No se pudo crear %s: %s";
// The HTTP status code of an answer other than 200, for a file or for the manifest.
inline constexpr std::u16string_view kServerAnswered = u"el servidor respondió %d";
inline constexpr std::u16string_view kDiskWriteFailed = u"no se pudo escribir en el disco (¿está lleno?)";
inline constexpr std::u16string_view kDownloadDamaged = u"el archivo bajó dañado";
// The target's path, the system's error text with its code.
inline constexpr std::u16string_view kCannotReplace =
    u"No se pudo reemplazar %s: %s. ¿Está abierto el juego? Cerralo y volvé a intentar.";

// Appended to a target's path for the file it is downloaded into.
inline constexpr std::u16string_view kDownloadSuffix = u".crvdl";

// Patching a large file from the installation's own bytes and the chunk store
// (pipeline/chunk_patch.h). Log line when the file is fetched whole instead: the manifest path,
// the reason below.
inline constexpr std::u16string_view kLogPatchFallback = u"%s: se baja entero (%s)";
// The reasons. The server's answer or the transport's error for the index.
inline constexpr std::u16string_view kPatchNoIndex = u"sin índice de trozos: %s";
inline constexpr std::u16string_view kPatchIndexDamaged = u"el índice de trozos está dañado";
// The chunk's digest, the server's answer or the transport's error.
inline constexpr std::u16string_view kPatchChunkMissing = u"sin trozo %s: %s";
// The chunk's digest.
inline constexpr std::u16string_view kPatchChunkDamaged = u"el trozo %s bajó dañado";
// The local file's path.
inline constexpr std::u16string_view kPatchSourceUnreadable = u"no se pudo leer %s";
inline constexpr std::u16string_view kPatchSourceChanged = u"%s cambió mientras se copiaba";
// The leftover of a cut download ("<target>.crvdl") is wrong from its first chunk on, and there
// is no old version to build from: its path.
inline constexpr std::u16string_view kPatchLeftoverUseless = u"lo ya bajado en %s no sirve";
// Log line when a cut download goes on from what it left: the manifest path, the bytes kept.
inline constexpr std::u16string_view kLogResumed = u"%s: se sigue desde %d bytes";
