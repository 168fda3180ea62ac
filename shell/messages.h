// The main window's texts: the play button's two labels and the detail line under the progress
// bar. The printf forms take plain C integers; the sizes arrive already formatted.
#pragma once
#include <string_view>

inline constexpr std::u16string_view kButtonPlay = u"JUGAR";
inline constexpr std::u16string_view kButtonRetry = u"REINTENTAR";

// filesDone, filesTotal.
inline constexpr char kDetailVerifying[] = "%ld / %ld archivos revisados";
// filesDone, filesTotal, done, total, speed (the sizes as FormatTransferSize gives them), time left.
inline constexpr char kDetailDownloading[] = "%ld / %ld archivos · %s de %s · %s/s%s";
// Hours and minutes from one hour on, minutes and seconds below.
inline constexpr char kTimeLeftHours[] = " · faltan %dh %02dm";
inline constexpr char kTimeLeftMinutes[] = " · faltan %dm %02ds";
// patchVersion, filesUpdated.
inline constexpr char kDetailUpdated[] = "Parche v%d · %d archivos actualizados";
// patchVersion.
inline constexpr char kDetailPatch[] = "Parche v%d";
