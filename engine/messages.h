// The update engine's own texts: status lines shown to the player and the mark of an error line in
// the session log.
#pragma once
#include <string_view>

inline constexpr std::u16string_view kStatusConnecting = u"Conectando...";
inline constexpr std::u16string_view kStatusCheckingFiles = u"Revisando archivos del juego...";
// Followed by the manifest path of the file being hashed.
inline constexpr std::u16string_view kStatusCheckingFile = u"Revisando ";

// Starts the log line of every error the session reports.
inline constexpr std::u16string_view kLogErrorPrefix = u"ERROR: ";
