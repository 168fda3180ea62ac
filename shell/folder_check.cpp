#include "shell/folder_check.h"

#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "shell/game_launch.h"
#include "shell/messages.h"

namespace {

// Letters compared without regard to case, as the system compares file names: ASCII and the
// Latin-1 letters, which are what a launcher's or read-me's name is written with.
char16_t Fold(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return (char16_t)(c + 32);
  return c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

}  // namespace

bool CountsAsForeign(std::u16string_view name, std::u16string_view launcherName) {
  if (name == u"." || name == u".." || name == u".launcher") return false;
  if (EqualNoCase(name, launcherName) || EqualNoCase(name, u"LEEME.txt")) return false;
  // A self-update's leftovers.
  if (name.find(u".old") != std::u16string_view::npos || name.find(u".new") != std::u16string_view::npos) return false;
  return true;
}

bool FolderCheckAsks(const std::u16string& installDir, const std::u16string& launcherPath, FolderLister list) {
  if (platform::PathExists(GamePath(installDir))) return false;
  std::vector<platform::FolderEntry> entries;
  // A listing that breaks off still saw what it read: a crowded folder is no less crowded for it.
  list(installDir, &entries);
  size_t slash = launcherPath.find_last_of(u'\\');
  std::u16string_view launcherName(launcherPath);
  if (slash != std::u16string::npos) launcherName = launcherName.substr(slash + 1);
  int foreign = 0;
  for (const platform::FolderEntry& entry : entries) {
    if (CountsAsForeign(entry.name, launcherName)) ++foreign;
  }
  return foreign > kCrowdedFolderLimit;
}

std::u16string CrowdedFolderQuestion(const std::u16string& installDir) {
  return std::u16string(kCrowdedFolderBefore) + installDir + std::u16string(kCrowdedFolderAfter);
}
