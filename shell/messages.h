// The main window's texts: the play button's two labels and the detail line under the progress
// bar, the captions and the questions of its message boxes. The forms are filled by FormatText;
// the sizes arrive already formatted.
#pragma once
#include <string_view>

#include "support/product_name.h"

inline constexpr std::u16string_view kButtonPlay = u"JUGAR";
inline constexpr std::u16string_view kButtonRetry = u"REINTENTAR";

// filesDone, filesTotal.
inline constexpr std::u16string_view kDetailVerifying = u"%d / %d archivos revisados";
// filesDone, filesTotal, done, total, speed (the sizes as FormatTransferSize gives them), time left.
inline constexpr std::u16string_view kDetailDownloading = u"%d / %d archivos · %s de %s · %s/s%s";
// Hours and minutes from one hour on, minutes and seconds below.
inline constexpr std::u16string_view kTimeLeftHours = u" · faltan %dh %02dm";
inline constexpr std::u16string_view kTimeLeftMinutes = u" · faltan %dm %02ds";
// patchVersion, filesUpdated.
inline constexpr std::u16string_view kDetailUpdated = u"Parche v%d · %d archivos actualizados";
// patchVersion.
inline constexpr std::u16string_view kDetailPatch = u"Parche v%d";

// The window's caption, and the caption of every message box of the shell.
inline constexpr std::u16string_view kLauncherCaption = kProductName;
// Painted in the header band; the title is the product name in capitals.
inline constexpr std::u16string_view kPaintedTitle = u"QELD CORVANE";
inline constexpr std::u16string_view kPaintedSubtitle =
    u"Launcher liviano para PCs más viejitas · Windows 7 / 8";
// LauncherVersion.
inline constexpr std::u16string_view kVersionLine = u"Launcher Win7 v%d";

// The four link buttons.
inline constexpr std::u16string_view kButtonWeb = u"Web";
inline constexpr std::u16string_view kButtonRegister = u"Crear cuenta";
inline constexpr std::u16string_view kButtonChat = u"Discord";
inline constexpr std::u16string_view kButtonOptions = u"Opciones";

// Asked when the window is closed during a download.
inline constexpr std::u16string_view kCloseDuringDownload =
    u"Se está descargando el juego. Si cerrás ahora, la próxima vez sigue desde donde quedó.\n\n¿Cerrar igual?";

// The folder check's question: the installation folder, then the product name for the folder the
// player could make instead.
inline constexpr std::u16string_view kCrowdedFolderQuestion =
    u"El juego (unos 2 GB y 28.000 archivos) se va a descargar en esta carpeta:\n\n%s\n\nY ya tiene otras cosas "
    u"adentro. Lo mejor es descomprimir el zip en una carpeta propia, por ejemplo C:\\%s.\n\n¿Descargar acá "
    u"igual?";

// The graphics question. Its caption: the product name.
inline constexpr std::u16string_view kGraphicsCaption = u"%s - Placa de video";
inline constexpr std::u16string_view kGraphicsNoDriver =
    u"Windows no tiene instalado el driver de tu placa de video (está usando el modo genérico sin aceleración)."
    u"\n\nInstalá el driver desde la página de NVIDIA, AMD o Intel (o del fabricante de tu PC/notebook) y volvé a "
    u"probar.";
// The renderer, its OpenGL version and the product name.
inline constexpr std::u16string_view kGraphicsOld =
    u"Tu placa de video (%s) tiene OpenGL %s y %s necesita OpenGL 3.3 o más.\n\nProbá actualizar el driver de "
    u"video desde la página de NVIDIA, AMD o Intel. Si es una placa muy vieja (por ejemplo Intel HD 2000/3000 o "
    u"anterior) puede que el juego no abra.";
// kGraphicsNoDriver or kGraphicsOld, then the question.
inline constexpr std::u16string_view kGraphicsQuestion = u"%s\n\n¿Querés intentar abrir el juego igual?";
// version, renderer, vendor, as the driver gave them.
inline constexpr char kGraphicsReportForm[] = "GL_VERSION=%s\r\nGL_RENDERER=%s\r\nGL_VENDOR=%s\r\n";

// The game launch: the full path looked for.
inline constexpr std::u16string_view kGameMissing = u"No se encontró %s";
// The system's error code.
inline constexpr std::u16string_view kGameStartFailed = u"No se pudo abrir el juego (error %d).";
