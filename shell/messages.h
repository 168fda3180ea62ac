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

// The window's caption, and the caption of every message box of the shell.
inline constexpr std::u16string_view kLauncherCaption = u"QELD Corvane";
// Painted in the header band.
inline constexpr std::u16string_view kPaintedTitle = u"QELD CORVANE";
inline constexpr std::u16string_view kPaintedSubtitle =
    u"Launcher liviano para PCs más viejitas · Windows 7 / 8";
// LauncherVersion.
inline constexpr char kVersionLine[] = "Launcher Win7 v%d";

// The four link buttons.
inline constexpr std::u16string_view kButtonWeb = u"Web";
inline constexpr std::u16string_view kButtonRegister = u"Crear cuenta";
inline constexpr std::u16string_view kButtonChat = u"Discord";
inline constexpr std::u16string_view kButtonOptions = u"Opciones";

// Asked when the window is closed during a download.
inline constexpr std::u16string_view kCloseDuringDownload =
    u"Se está descargando el juego. Si cerrás ahora, la próxima vez sigue desde donde quedó.\n\n¿Cerrar igual?";

// The folder check's question, around the installation folder.
inline constexpr std::u16string_view kCrowdedFolderBefore =
    u"El juego (unos 2 GB y 28.000 archivos) se va a descargar en esta carpeta:\n\n";
inline constexpr std::u16string_view kCrowdedFolderAfter =
    u"\n\nY ya tiene otras cosas adentro. Lo mejor es descomprimir el zip en una carpeta propia, por ejemplo "
    u"C:\\QELD Corvane.\n\n¿Descargar acá igual?";

// The graphics question.
inline constexpr std::u16string_view kGraphicsCaption = u"QELD Corvane - Placa de video";
inline constexpr std::u16string_view kGraphicsNoDriver =
    u"Windows no tiene instalado el driver de tu placa de video (está usando el modo genérico sin aceleración)."
    u"\n\nInstalá el driver desde la página de NVIDIA, AMD o Intel (o del fabricante de tu PC/notebook) y volvé a "
    u"probar.";
inline constexpr std::u16string_view kGraphicsOldBefore = u"Tu placa de video (";
inline constexpr std::u16string_view kGraphicsOldMiddle = u") tiene OpenGL ";
inline constexpr std::u16string_view kGraphicsOldAfter =
    u" y QELD Corvane necesita OpenGL 3.3 o más.\n\nProbá actualizar el driver de video desde la página de NVIDIA, "
    u"AMD o Intel. Si es una placa muy vieja (por ejemplo Intel HD 2000/3000 o anterior) puede que el juego no abra.";
inline constexpr std::u16string_view kGraphicsAskAnyway = u"\n\n¿Querés intentar abrir el juego igual?";
// version, renderer, vendor, as the driver gave them.
inline constexpr char kGraphicsReportForm[] = "GL_VERSION=%s\r\nGL_RENDERER=%s\r\nGL_VENDOR=%s\r\n";

// The game launch. The first is followed by the full path looked for.
inline constexpr std::u16string_view kGameMissing = u"No se encontró ";
// The system's error code.
inline constexpr char kGameStartFailed[] = "No se pudo abrir el juego (error %lu).";
