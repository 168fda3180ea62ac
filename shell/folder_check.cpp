/*
 * Decides whether the player is asked before a first download, and words the question.
 * FolderCheckAsks stops early once the game exists; otherwise it lists the folder and lets
 * CountsAsForeign judge each name. The lister is a parameter, so the count works on whatever
 * entries it supplies.
 */
#include "shell/folder_check.h"

#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "shell/game_launch.h"
#include "shell/messages.h"
#include "support/case_fold.h"
#include "support/format.h"

bool CountsAsForeign(std::u16string_view name, std::u16string_view launcherName) {
  // These three must match exactly, while the next two names are compared without regard to case.
  if (name == u"." || name == u".." || name == u".launcher") return false;
  if (EqualIgnoringCase(name, launcherName) || EqualIgnoringCase(name, u"LEEME.txt")) return false;
  // A self-update's leftovers.
  if (name.find(u".old") != std::u16string_view::npos || name.find(u".new") != std::u16string_view::npos) return false;
  return true;
}

bool FolderCheckAsks(const std::u16string& installDir, const std::u16string& launcherPath, FolderLister list) {
  if (platform::PathExists(GamePath(installDir))) return false;
  std::vector<platform::FolderEntry> entries;
  // A listing that breaks off still saw what it read: a crowded folder is no less crowded for it.
  list(installDir, &entries);
  // For "C:\Games\Run.exe" the last backslash is at 8, so the name starts at 9: "Run.exe". A path
  // without one is taken whole.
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
  return FormatText(kCrowdedFolderQuestion, installDir, kProductName);
}
