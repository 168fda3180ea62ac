// Re-reading a published folder the way players' launchers will: every listed gzip must be there,
// decode completely, and match its entry's size, digest and compressed size. Temporaries that an
// unfinished publish left (".crvpart") are problems too, and so is whatever the chunk store lacks
// for the release (tools/publish/store_check.h).
#pragma once
#include <string>
#include <vector>

#include "tools/publish/path_rules.h"
#include "tools/publish/release_publish.h"

struct CheckReport {
  size_t files = 0;  // entries checked, the launcher's own included
  std::vector<PathProblem> problems;
};

// Lists every problem found; the folder is never changed.
void CheckRelease(const std::u16string& folder, int jobs, const ProgressCallback& progress, CheckReport* report);
