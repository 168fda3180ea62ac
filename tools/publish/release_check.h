// Re-reading a published folder the way players' launchers will: every listed gzip must be there,
// decode completely, and match its entry's size, digest and compressed size. Temporaries that an
// unfinished publish left (".crvpart") are problems too, and so is whatever the chunk store lacks
// for the release (tools/publish/store_check.h). When the folder has a "release.json", it
// must read, name manifest.json's exact size and digest and its version, and carry the launcher
// record of "launcher/legacy.json" (or none when there is no complete one); given a release key,
// "release.json.sig" must be its signature of release.json.
#pragma once
#include <string>
#include <vector>

#include "net/release_key.h"
#include "tools/publish/path_rules.h"
#include "tools/publish/release_publish.h"

struct CheckReport {
  size_t files = 0;  // entries checked, the launcher's own included
  std::vector<PathProblem> problems;
};

// Lists every problem found; the folder is never changed.
// releaseKey.present: the signature is checked with it.
void CheckRelease(const std::u16string& folder, int jobs, const ProgressCallback& progress, CheckReport* report,
                  const ReleaseKey& releaseKey = ReleaseKey());
