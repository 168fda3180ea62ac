// The download pipeline's texts: status lines, log lines and the reasons a file could not be
// brought into place, as the player and the log see them.
#pragma once
#include <string_view>

// Status line while a file downloads; followed by its manifest path.
inline constexpr std::u16string_view kStatusDownloading = u"Descargando ";
inline constexpr std::u16string_view kStatusUpdatingLauncher = u"Actualizando el launcher...";

// Log line after every failed attempt: lead-in, manifest path, ": ", the attempt's reason.
inline constexpr std::u16string_view kLogRetry = u"reintento ";
// Log line when a newer launcher is about to be fetched; followed by its version.
inline constexpr std::u16string_view kLogSelfUpdate = u"autoactualizacion: v";

// The error of a file given up on: lead-in, manifest path, ": ", the last attempt's reason.
inline constexpr std::u16string_view kCannotDownload = u"No se pudo bajar ";

// Reasons of one failed attempt.
// Followed by the temporary file's path, ": " and the system's error text with its code.
inline constexpr std::u16string_view kCannotCreate = u"No se pudo crear ";
// Formatted with the HTTP status code (also the session driver's wording for the manifest).
inline constexpr char kServerAnswered[] = "el servidor respondió %d";
inline constexpr std::u16string_view kDiskWriteFailed = u"no se pudo escribir en el disco (¿está lleno?)";
inline constexpr std::u16string_view kDownloadDamaged = u"el archivo bajó dañado";
// Lead-in, the target's path, ": ", the system's error text with its code, then the hint.
inline constexpr std::u16string_view kCannotReplace = u"No se pudo reemplazar ";
inline constexpr std::u16string_view kCannotReplaceHint = u". ¿Está abierto el juego? Cerralo y volvé a intentar.";

// Appended to a target's path for the file it is downloaded into.
inline constexpr std::u16string_view kDownloadSuffix = u".crvdl";
