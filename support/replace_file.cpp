/*
 * Creates, writes and closes a neighbouring file, then moves it onto the target.
 */
#include "support/replace_file.h"

#include "platform/files.h"

bool ReplaceFileWhole(const std::u16string& target, std::string_view bytes) {
  std::u16string temporary = target + std::u16string(kReplacementSuffix);
  platform::OutputFile file;
  if (!file.Create(temporary)) return false;
  bool written = file.Write(bytes.data(), bytes.size());
  // Close is tested first so that it runs even after a failed write, before any delete.
  if (!file.Close() || !written || !platform::MoveReplacing(temporary, target)) {
    platform::DeleteRegularFile(temporary);
    return false;
  }
  return true;
}
