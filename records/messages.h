// The texts the records write themselves: the board's first status and the lines its errors
// leave in the session log, and the manifest reader's notes on entries it leaves out.
#pragma once
#include <string_view>

inline constexpr std::u16string_view kStatusConnecting = u"Conectando...";

// A thread of the session could not go on (in practice: the memory ran out).
inline constexpr std::u16string_view kErrorOutOfMemory =
    u"No alcanzó la memoria para seguir con la actualización. Cerrá otros programas y volvé a intentar.";

// The log line of every error the session reports: the message.
inline constexpr std::u16string_view kLogError = u"ERROR: %s";

// The manifest path; the later entries of a path listed twice are left out.
inline constexpr std::u16string_view kLogDuplicatePath = u"manifest: ruta repetida, se usa la primera: %s";

// The manifest path; an entry whose path cannot be installed in the folder (one that would leave
// it, or a name Windows cannot hold) is left out.
inline constexpr std::u16string_view kLogUnusablePath = u"manifest: ruta que no se puede instalar, se omite: %s";
