// The walk over the game team's master copy: every file below the game folder with the manifest
// path it will be published under.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/publish/path_rules.h"

struct GameFile {
  std::string path;  // "/"-separated UTF-8, relative to the game folder
  std::u16string localPath;
  uint64_t size = 0;  // as listed; the bytes read when publishing are what counts
};

// Lists every file below the folder that no pattern excludes and that is not one of the
// launcher's working files (IsLauncherWorkFile), sorted by path byte by byte, so that the
// manifest's order is the same on every system. Entries that cannot be published as files (links
// to folders, links to files outside the folder, names without an exact UTF-8 form) go to
// *problems. False when a folder cannot be read (message in *error).
bool ScanGameFolder(const std::u16string& folder, const std::vector<std::string>& excludes,
                    std::vector<GameFile>* files, std::vector<PathProblem>* problems, std::string* error);
