// Before the game is first downloaded into the launcher's folder: does that folder hold more than
// the launcher's own things? A crowded folder (the desktop, the downloads folder) earns a question,
// since a session would write and delete files among someone else's. The launcher's own things are
// its program, ".launcher", "LEEME.txt" and names with ".old" or ".new" in them; `corvane update`
// asks the same question on its console.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"

// More entries than this that are not the launcher's own make the folder crowded.
inline constexpr int kCrowdedFolderLimit = 3;

// Whether one folder entry counts as something else's. launcherName is the launcher's own file name.
bool CountsAsForeign(std::u16string_view name, std::u16string_view launcherName);

// Reads a folder's entries the way platform::ListFolder does, keeping those read before a failure.
using FolderLister = bool (*)(const std::u16string& folder, std::vector<platform::FolderEntry>* out);

// True when the player must be asked: the game ("Main.exe") is not installed yet and the folder
// holds more than kCrowdedFolderLimit foreign entries. A folder that cannot be listed counts as
// empty; one whose listing fails part-way counts what was read before the failure.
bool FolderCheckAsks(const std::u16string& installDir, const std::u16string& launcherPath,
                     FolderLister list = platform::ListFolder);

// The question, naming the folder.
std::u16string CrowdedFolderQuestion(const std::u16string& installDir);
