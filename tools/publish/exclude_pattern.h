// The --exclude patterns that leave files of the game folder out of a release.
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
