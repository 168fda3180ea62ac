// The --exclude patterns that leave files of the game folder out of a release, and the launcher's
// own working files, which are always left out.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// "*" matches any run of characters but "/", "**" any run including "/", "?" one character but
// "/"; everything else matches itself, letter case included.
bool MatchesGlob(std::string_view pattern, std::string_view text);

// A pattern without "/" is matched against the entry's name, at any depth; one with "/" against
// the whole path from the game folder (a leading "/" is allowed). The walk applies this to
// folders too, so excluding a folder leaves out everything below it.
bool IsExcluded(const std::vector<std::string>& patterns, std::string_view path);

// The files a launcher run in the master copy leaves there, which belong to no release: its
// working folder ".launcher" (log, verification cache, graphics report), the downloads it left
// half-way ("*.crvdl", at any depth) and its own executable's ".new" and ".old" beside it
// ("*.exe.new", "*.exe.old" at the top). Letter case is ignored, as Windows ignores it. Published,
// they would reach every player, be rewritten by the player's launcher and fetched again at every
// start.
bool IsLauncherWorkFile(std::string_view path);
