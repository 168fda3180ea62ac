#include "tools/cli/check_command.h"

#include "records/manifest.h"
#include "records/status_board.h"
#include "engine/verification.h"
#include "records/verification_cache.h"
#include "platform/folders.h"
#include "support/format.h"
#include "support/json.h"
#include "support/text.h"
#include "support/whole_file.h"

namespace {

constexpr char kManifestUnreadable[] = "No se pudo leer la lista de archivos: %s: %s\n";
constexpr char kManifestMissing[] = "No existe la lista de archivos: %s\n";
constexpr char kManifestDamaged[] = "La lista de archivos vino dañada: %s\n";
constexpr char kSummary[] = "Parche v%d: %zu archivos listados, %zu correctos.\n";
constexpr char kWrongFile[] = "  falta o no coincide: %s (%s)\n";
constexpr char kAllCorrect[] = "La instalación coincide con la lista del servidor.\n";
constexpr char kWouldDownload[] = "Habría que descargar %zu archivos: %s comprimidos, %s instalados.\n";

std::string Narrow(const std::u16string& text) { return WideToUtf8(text); }

}  // namespace

int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err) {
  std::string manifestArg, folderArg;
  for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
    if (arguments[i] == "--manifest") manifestArg = arguments[i + 1];
    if (arguments[i] == "--folder") folderArg = arguments[i + 1];
  }
  if (arguments.size() != 4 || manifestArg.empty() || folderArg.empty()) {
    fputs(kCheckUsage, err);
    return 2;
  }

  std::u16string manifestPath = platform::AbsolutePath(Utf8ToWide(manifestArg));
  std::u16string folder = platform::AbsolutePath(Utf8ToWide(folderArg));
  std::string text, reason;
  int read = ReadWholeFile(manifestPath, &text, &reason);
  if (read == 0) {
    fprintf(err, kManifestMissing, manifestArg.c_str());
    return 2;
  }
  if (read != 1) {
    fprintf(err, kManifestUnreadable, manifestArg.c_str(), reason.c_str());
    return 2;
  }
  JsonValue root;
  if (!ParseManifestDocument(text, &root)) {
    fprintf(err, kManifestDamaged, manifestArg.c_str());
    return 2;
  }
  text = std::string();

  Manifest manifest;
  BuildManifest(root, folder, &manifest);
  VerificationCache cache;
  LoadCache(folder, &cache);
  StatusBoard& board = Board();
  ResetBoard(board);
  VerificationResult result = VerifyInstallation(manifest.entries, cache, board);

  fprintf(out, kSummary, manifest.version, manifest.entries.size(),
          manifest.entries.size() - result.toDownload.size());
  for (const ManifestEntry& entry : result.toDownload) {
    fprintf(out, kWrongFile, entry.path.c_str(), Narrow(FormatTransferSize(entry.size)).c_str());
  }
  if (result.toDownload.empty()) {
    fputs(kAllCorrect, out);
    return 0;
  }
  fprintf(out, kWouldDownload, result.toDownload.size(),
          Narrow(FormatTransferSize((int64_t)result.csizeSum)).c_str(),
          Narrow(FormatTransferSize((int64_t)result.sizeSum)).c_str());
  return 1;
}
