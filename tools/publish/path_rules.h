// Which game files players could not install: paths the launcher drops (a "\" or ":", an empty,
// "." or ".." name), names Windows cannot hold (CON, PRN, AUX, NUL, COM1-9, LPT1-9 with any
// extension; a trailing dot or space; < > : " | ? * or control characters; support/paths.h), and
// names that one Windows folder cannot hold side by side (two paths that differ only in letter
// case, a file and a folder with the same name apart from case, a file whose ".gz" would take the
// name of a folder).
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct PathProblem {
  std::string path;
  std::string reason;
};

// Why this manifest path cannot be installed on a player's PC, or empty when it can.
std::string InstallProblem(std::string_view path);

// The reason a single file or folder name is not one Windows can hold, or empty.
std::string WindowsNameProblem(std::string_view name);

// Upper-cases the letters Windows treats as equal regardless of case: Latin (with its accented
// letters), Greek and Cyrillic. Other characters stay as they are.
std::string FoldCase(std::string_view path);

// Paths that would land on the same Windows name: two files that differ only in case, a file
// whose name is also a folder's, and a file whose ".gz" on the server would be a folder's name.
// One problem per offending path; paths in any order.
std::vector<PathProblem> FindNameClashes(const std::vector<std::string>& paths);
