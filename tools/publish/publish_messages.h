// Every text that corvane-publish shows, in one place, as whole forms for FormatText. The game
// team reads them in Spanish, like everything else the launcher shows.
#pragma once

namespace publish_text {

inline constexpr const char kUsage[] =
    "uso: corvane-publish --game CARPETA --out CARPETA --version N [--force]\n"
    "                     [--launcher ARCHIVO --launcher-version N] [--exclude PATRÓN]... [--jobs N]\n"
    "                     [--sign-key ARCHIVO] [--prune N]\n"
    "     corvane-publish --check CARPETA [--jobs N] [--release-key ARCHIVO]\n"
    "     corvane-publish --out CARPETA --prune N\n"
    "     corvane-publish --new-key ARCHIVO\n";

// --help: the usage, then what each option does and what is never published.
inline constexpr const char kHelpDetails[] =
    "\n"
    "  --game CARPETA          la copia maestra del juego: se publica todo lo que tiene adentro\n"
    "  --out CARPETA           la carpeta que ofrece el servidor web; se crea si falta y se pone\n"
    "                          al día para el parche siguiente\n"
    "  --version N             el número del parche (0 a 2147483647); tiene que ser mayor que el\n"
    "                          ya publicado en --out\n"
    "  --force                 publica aunque --version no sea mayor que el ya publicado\n"
    "  --launcher ARCHIVO      publica también el launcher: un programa de Windows de 32 bits con\n"
    "                          ventana\n"
    "  --launcher-version N    su número; los launchers de los jugadores se actualizan cuando es\n"
    "                          mayor que el suyo\n"
    "  --exclude PATRÓN        deja afuera archivos: * y ? no pasan de un nombre, ** cruza carpetas;\n"
    "                          sin / vale para un nombre a cualquier profundidad, con / para la ruta\n"
    "                          desde --game\n"
    "  --jobs N                hilos que comprimen (por omisión, uno por núcleo)\n"
    "  --sign-key ARCHIVO      firma release.json con esa clave privada (release.json.sig); el\n"
    "                          archivo tiene que poder leerlo solo tu usuario\n"
    "  --check CARPETA         revisa una carpeta publicada como la leen los launchers, su almacén\n"
    "                          de trozos y los temporales .crvpart que haya dejado una publicación\n"
    "                          cortada\n"
    "  --release-key ARCHIVO   con --check, comprueba también la firma con esa clave pública\n"
    "  --prune N               después de publicar, deja en el almacén de trozos (store/) solo lo\n"
    "                          que necesitan las últimas N versiones; con --out solo, poda y nada más\n"
    "  --new-key ARCHIVO       crea un par de claves: guarda la privada en ARCHIVO (que no tiene\n"
    "                          que existir) y escribe la pública en la salida, para el\n"
    "                          -DCORVANE_RELEASE_PUBLIC_KEY del launcher\n"
    "\n"
    "Nunca se publican los archivos de trabajo que el launcher deja en la copia maestra si se lo\n"
    "abrió ahí: la carpeta .launcher (registro, caché de verificación), las descargas a medias\n"
    "*.crvdl y los *.exe.new y *.exe.old de su autoactualización junto a él. Tampoco un enlace que\n"
    "apunte fuera de la carpeta del juego: la publicación se niega y lo nombra.\n"
    "Si no hay una publicación anterior en --out, lo avisa: la lista de archivos a borrar empieza\n"
    "de cero.\n"
    "Ctrl+C corta la publicación, borra los temporales y deja el manifest.json anterior.\n"
    "Los archivos de 1 MiB o más se cortan además en trozos en store/, para que un launcher pueda\n"
    "bajar solo los trozos que cambiaron; los que ya estaban no se vuelven a escribir.\n";

// Command line: the option; the option and its value.
inline constexpr const char kUnknownOption[] = "Opción desconocida: %s";
inline constexpr const char kMissingValue[] = "Falta el valor de %s";
inline constexpr const char kBadNumber[] = "Número inválido para %s: %s";
inline constexpr const char kMissingGame[] = "Falta --game.";
inline constexpr const char kMissingOut[] = "Falta --out.";
inline constexpr const char kMissingVersion[] = "Falta --version.";
inline constexpr const char kLauncherPair[] = "--launcher y --launcher-version van juntos.";
inline constexpr const char kThreadStartFailed[] =
    "No se pudieron iniciar los hilos de trabajo; probá con un --jobs menor.";
inline constexpr const char kCheckAlone[] =
    "--check no se combina con otras opciones que --jobs y --release-key.";
inline constexpr const char kNewKeyAlone[] = "--new-key no se combina con otras opciones.";
inline constexpr const char kReleaseKeyWithCheck[] = "--release-key va con --check.";
// The new version, then the one already published in --out.
inline constexpr const char kVersionNotGrowing[] =
    "La versión %d no es mayor que la ya publicada en --out (%d). Usá una versión mayor, o "
    "--force para publicarla igual.";
// --out: a folder without a manifest starts a new history.
inline constexpr const char kNoPreviousRelease[] =
    "Aviso: %s no tiene una publicación anterior (manifest.json); esta empieza de cero, sin lista de "
    "archivos a borrar.";
inline constexpr const char kInterrupted[] =
    "Publicación interrumpida: se borraron los temporales y manifest.json quedó como estaba.";

// Folders and files: the folder or file, then (where there is one) the system's reason.
inline constexpr const char kNoGameFolder[] = "No existe la carpeta del juego: %s";
inline constexpr const char kNestedFolders[] = "Las carpetas --game y --out no pueden estar una dentro de la otra.";
inline constexpr const char kCannotList[] = "No se pudo leer la carpeta %s: %s";
inline constexpr const char kCannotRead[] = "No se pudo leer %s: %s";
inline constexpr const char kCannotCreate[] = "No se pudo crear %s: %s";
inline constexpr const char kCannotWrite[] = "No se pudo escribir %s: %s";
// A write that failed without a reason of the system's.
inline constexpr const char kCannotWriteNoReason[] = "No se pudo escribir %s";
inline constexpr const char kCannotReplace[] = "No se pudo reemplazar %s: %s";
inline constexpr const char kNoLauncherFile[] = "No existe el archivo del launcher: %s";
// The file, then one of the four reasons below.
inline constexpr const char kBadLauncherFile[] = "El archivo de --launcher no sirve como launcher: %s: %s";
inline constexpr const char kNotAnExecutable[] = "no es un programa de Windows";
inline constexpr const char kNot32Bit[] =
    "es un programa de Windows, pero no de 32 bits para PC (i386), como el launcher de los jugadores";
inline constexpr const char kNotAProgram[] = "es una biblioteca (DLL), no un programa";
inline constexpr const char kNotAWindowProgram[] = "es un programa de consola, y el launcher es un programa con ventana";
// The previous manifest's path.
inline constexpr const char kDamagedPrevious[] =
    "%s está dañado; movelo a otro lado o arreglalo antes de publicar, porque de él sale la lista de "
    "archivos a borrar.";

// The release's signing key: the key file as given.
inline constexpr const char kNoSigningKey[] = "No existe la clave de firma: %s";
inline constexpr const char kSigningKeyShared[] =
    "La clave de firma %s puede leerla cualquiera: dejala solo para tu usuario (chmod 600; en "
    "Windows, sin permisos heredados).";
inline constexpr const char kNotASigningKey[] = "%s no es una clave de firma de corvane-publish.";
inline constexpr const char kSigningKeyExists[] =
    "%s ya existe, y una clave nunca se sobrescribe: elegí otro nombre.";
inline constexpr const char kCannotMakeKey[] = "No se pudo generar la clave: falló la fuente de azar del sistema.";
inline constexpr const char kCannotSign[] = "No se pudo firmar release.json.";
// The stale signature of an earlier release, then the system's reason.
inline constexpr const char kCannotDeleteSignature[] = "No se pudo borrar %s: %s";
// After --new-key, on the error stream (the public key alone goes to the output): the key file.
inline constexpr const char kNewKeyHint[] =
    "Clave privada guardada en %s, solo para tu usuario: guardala bien y no la publiques.\n"
    "La clave pública es la única línea de la salida (guardala con > clave.pub). Para un launcher\n"
    "que exija publicaciones firmadas con ella, configuralo con -DCORVANE_RELEASE_PUBLIC_KEY=<esa línea>.";
// --release-key: the file as given.
inline constexpr const char kBadReleaseKey[] =
    "%s no tiene una clave pública de corvane-publish (130 dígitos hexadecimales).";

// Files that players could not install.
inline constexpr const char kRefusedHeader[] =
    "No se publicó nada: los jugadores no podrían instalar estos archivos:";
// One line under it, and under the problems a check finds: the path, the reason.
inline constexpr const char kProblemLine[] = "  %s: %s";
inline constexpr const char kDroppedPath[] = "el launcher descarta esta ruta (vacía, con \\ o :, o con un tramo vacío, . o ..)";
inline constexpr const char kReservedName[] = "nombre reservado de Windows (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
inline constexpr const char kTrailingDotOrSpace[] = "un nombre termina en punto o en espacio, y Windows lo recorta";
inline constexpr const char kForbiddenCharacter[] = "tiene un carácter que Windows no admite (< > : \" | ? * o de control)";
// The path it clashes with.
inline constexpr const char kCaseClash[] = "solo difiere en mayúsculas de %s";
inline constexpr const char kFolderClash[] = "choca con la carpeta %s";
inline constexpr const char kGzFolderClash[] = "su .gz en el servidor tendría el nombre de la carpeta %s/";
inline constexpr const char kInexactName[] = "el nombre no tiene una forma UTF-8 exacta";
inline constexpr const char kNotRegularFile[] = "no es un archivo común (enlace a carpeta, dispositivo o similar)";
// Where the link points.
inline constexpr const char kLinkOutside[] = "es un enlace a un archivo fuera de la carpeta del juego: %s";

// Summary and progress; the megabytes as FormatMegabytes gives them.
inline constexpr const char kSummary[] = "manifest v%d: %d archivos, %s MB (%d comprimidos, %d reutilizados), %d para borrar";
inline constexpr const char kLauncherSummary[] = "launcher v%d: %s, %d bytes";
// The public key, as --new-key printed it.
inline constexpr const char kSignedSummary[] = "release.json firmado; clave pública %s";
inline constexpr const char kProgress[] = "%d / %d archivos, %s / %s MB, %s MB/s";

// Checking a published folder.
inline constexpr const char kCheckMissingManifest[] = "falta manifest.json";
inline constexpr const char kCheckDamagedManifest[] = "manifest.json no es una lista de archivos válida";
inline constexpr const char kCheckDroppedEntry[] = "el launcher descarta esta entrada (ruta insegura o sha256 sin 64 caracteres)";
inline constexpr const char kCheckNotLowercaseHex[] = "el sha256 no está en hexadecimal en minúsculas";
inline constexpr const char kCheckDuplicate[] = "aparece dos veces en la lista";
// The file; the file and the reason.
inline constexpr const char kCheckMissingGz[] = "falta %s";
inline constexpr const char kCheckUnreadableGz[] = "no se pudo leer %s: %s";
inline constexpr const char kCheckBadHeader[] = "el encabezado gzip no es válido";
inline constexpr const char kCheckCorrupt[] = "los datos comprimidos están dañados";
inline constexpr const char kCheckTruncated[] = "el .gz está cortado";
inline constexpr const char kCheckBadTrailer[] = "el CRC o el largo al final del .gz no coinciden";
inline constexpr const char kCheckSize[] = "descomprime a %d bytes y la lista dice %d";
inline constexpr const char kCheckDigest[] = "el sha256 no coincide";
inline constexpr const char kCheckCsize[] = "el .gz mide %d bytes y la lista dice csize %d";
inline constexpr const char kCheckLeftover[] = "temporal de una publicación que no terminó; se puede borrar";
inline constexpr const char kCheckDamagedLegacy[] = "launcher/legacy.json no es un registro de launcher válido";
inline constexpr const char kCheckDamagedRelease[] = "release.json no es un registro de publicación válido";
inline constexpr const char kCheckReleaseManifest[] = "su manifest no es el manifest.json publicado (tamaño o sha256)";
// release.json's version, then manifest.json's.
inline constexpr const char kCheckReleaseVersion[] = "dice versión %d y manifest.json %d";
// manifest.json.gz against the manifest release.json names: decoded bytes, then its own bytes.
inline constexpr const char kCheckManifestGzipSize[] = "descomprime a %d bytes y release.json dice %d";
inline constexpr const char kCheckManifestGzipCsize[] = "el .gz mide %d bytes y release.json dice gzip %d";
inline constexpr const char kCheckReleaseStore[] = "nombra un almacén de trozos (store/) que no está en la carpeta";
inline constexpr const char kCheckReleaseLauncher[] = "su launcher no es el de launcher/legacy.json";
inline constexpr const char kCheckMissingSignature[] = "falta release.json.sig";
inline constexpr const char kCheckBadSignature[] = "la firma no es de release.json con la clave de --release-key";
inline constexpr const char kCheckAllGood[] = "Revisados %d archivos: todo bien.";
inline constexpr const char kCheckProblems[] = "Revisados %d archivos: %d problemas.";

// The chunk store (tools/publish/store_publish.h, store_prune.h, store_check.h).
// The file's path.
inline constexpr const char kStoreFileChanged[] =
    "%s cambió mientras se publicaba; esperá a que nadie lo esté escribiendo y volvé a publicar.";
// Files cut, files reused, chunks written, their megabytes.
inline constexpr const char kStoreSummary[] =
    "almacén de trozos: %d archivos troceados, %d reutilizados, %d trozos nuevos (%s MB)";
inline constexpr const char kPruneAlone[] = "--prune sin publicar lleva solo --out (y --jobs).";
// The release list or index, the reason; nothing was removed.
inline constexpr const char kPruneUnreadable[] =
    "No se podó el almacén: no se puede leer %s (%s). Revisá la carpeta con --check.";
// The store's folder of release lists.
inline constexpr const char kPruneNoReleases[] =
    "No se podó el almacén: %s no tiene ninguna lista de versión, así que no se sabe qué hace falta.";
inline constexpr const char kPruneMissing[] = "falta";
inline constexpr const char kPruneDamaged[] = "está dañado";
// A store entry that could not be removed, the system's reason.
inline constexpr const char kPruneCannotDelete[] = "No se pudo borrar %s: %s";
// The versions kept, the lists, indexes and chunks removed, the megabytes freed.
inline constexpr const char kPruneSummary[] =
    "almacén de trozos: se conservan las versiones %s; se borraron %d listas de versión, %d índices y %d trozos (%s MB)";
// Problems --check finds in the store: listed under the file's path; the store object as named
// from the published folder, and a reason where there is one.
inline constexpr const char kCheckMissingIndex[] = "falta su índice de trozos %s";
inline constexpr const char kCheckDamagedIndex[] = "su índice de trozos %s no se puede usar: %s";
// The index, the size it describes, the size listed.
inline constexpr const char kCheckIndexSize[] = "su índice de trozos %s describe %d bytes y la lista dice %d";
inline constexpr const char kCheckMissingChunk[] = "falta el trozo %s";
inline constexpr const char kCheckDamagedChunk[] = "el trozo %s está dañado: %s";
inline constexpr const char kCheckChunkContent[] = "el trozo %s no descomprime a lo que su nombre dice";
// The release list; its version.
inline constexpr const char kCheckMissingReleaseList[] = "falta %s, la lista del almacén para la versión %d";
inline constexpr const char kCheckDamagedReleaseList[] = "%s no es una lista de índices válida";
// The release list.
inline constexpr const char kCheckNotInReleaseList[] = "%s no nombra su índice, y --prune lo borraría";
// Why an index cannot be used, one text per reason.
inline constexpr const char kIndexNotAnIndex[] = "no es un índice de trozos";
inline constexpr const char kIndexTooManyChunks[] = "tiene demasiados trozos";
inline constexpr const char kIndexWrongLength[] = "está cortado o le sobran bytes";
inline constexpr const char kIndexDamaged[] = "su suma de control no coincide";
inline constexpr const char kIndexBadParams[] = "los parámetros de corte no son válidos";
inline constexpr const char kIndexChunkLength[] = "un trozo tiene un largo fuera de los límites";
inline constexpr const char kIndexSizeMismatch[] = "los largos de los trozos no suman el tamaño del archivo";

}  // namespace publish_text
