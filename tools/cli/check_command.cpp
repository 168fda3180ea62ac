/*
 * Parses the two options, reads the manifest, compares the folder with it and prints the
 * difference. Failures up to the parsing of the manifest return kExitUsage before anything is
 * written to out, so the summary appears only for a usable manifest. The verification works on the
 * shared board, reset just before, and its result supplies both the report and the exit code.
 */
#include "tools/cli/check_command.h"

#include "records/manifest_reader.h"
#include "records/status_board.h"
#include "engine/verification.h"
#include "records/verification_cache.h"
#include "platform/folders.h"
#include "support/format.h"
#include "support/read_small_file.h"
#include "support/text.h"
#include "tools/cli/cli_messages.h"

int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err) {
  std::string manifestArg, folderArg;
  for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
    if (arguments[i] == "--manifest") manifestArg = arguments[i + 1];
    if (arguments[i] == "--folder") folderArg = arguments[i + 1];
  }
  // Two pairs have to fill two different options, so the count and the empty checks together also
  // reject unknown and repeated options: "--manifest a --manifest b" leaves folderArg empty.
  if (arguments.size() != 4 || manifestArg.empty() || folderArg.empty()) {
    fputs(cli_text::kCheckUsage, err);
    return kExitUsage;
  }

  std::u16string manifestPath = platform::AbsolutePath(Utf8ToWide(manifestArg));
  std::u16string folder = platform::AbsolutePath(Utf8ToWide(folderArg));
  std::string text, reason;
  int read = ReadSmallFile(manifestPath, &text, &reason);
  if (read == 0) {
    fputs(FormatText(cli_text::kManifestMissing, manifestArg).c_str(), err);
    return kExitUsage;
  }
  if (read != 1) {
    fputs(FormatText(cli_text::kManifestUnreadable, manifestArg, reason).c_str(), err);
    return kExitUsage;
  }
  Manifest manifest;
  if (!ReadManifest(text, folder, &manifest)) {
    fputs(FormatText(cli_text::kManifestDamaged, manifestArg).c_str(), err);
    return kExitUsage;
  }
  // The raw text is no longer needed; a fresh string drops its buffer before the verification,
  // where clear() would normally keep the capacity.
  text = std::string();

  VerificationCache cache;
  LoadCache(folder, &cache);
  StatusBoard& board = Board();
  ResetBoard(board);
  VerificationResult result = VerifyInstallation(manifest.entries, cache, board);

  // Correct files are counted by subtraction: with 10 entries and 3 to download, 7 are correct.
  fputs(FormatText(cli_text::kCheckSummary, manifest.version, manifest.entries.size(),
                   manifest.entries.size() - result.toDownload.size())
            .c_str(),
        out);
  for (const ManifestEntry& entry : result.toDownload) {
    fputs(FormatText(cli_text::kWrongFile, entry.path, FormatTransferSize(entry.size)).c_str(), out);
  }
  if (result.toDownload.empty()) {
    fputs(cli_text::kAllCorrect, out);
    return kExitDone;
  }
  fputs(FormatText(cli_text::kWouldDownload, result.toDownload.size(), FormatTransferSize((int64_t)result.csizeSum),
                   FormatTransferSize((int64_t)result.sizeSum))
            .c_str(),
        out);
  return kExitFailed;
}
