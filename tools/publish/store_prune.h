// --prune N: the chunk store keeps what the last N releases need and loses the rest, so that it
// does not grow with every patch. The releases are known by their lists in the store
// (tools/publish/store_release_list.h); the last N are the N highest versions, and the current
// manifest's version is kept too when it is not among them (a release published back on purpose
// with --force). Everything else goes: the lists of the other releases, then the indexes none of
// the kept lists names, then the chunks none of the kept indexes names, in that order, so that a
// prune cut short never leaves a kept list naming a missing index or a kept index a missing chunk.
//
// Nothing is removed unless every kept list and every index it names reads: without them it is not
// known which chunks are still needed. Files in the store that are not named as the store names
// things (temporaries of a publish that did not finish, anything put there by hand) are left
// alone; --check lists the temporaries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PruneReport {
  std::string error;  // why nothing was removed
  std::vector<int64_t> keptVersions;  // highest first
  size_t listsRemoved = 0;
  size_t indexesRemoved = 0;
  size_t chunksRemoved = 0;
  uint64_t bytesRemoved = 0;
  std::vector<std::string> failures;  // entries that could not be removed, with the reason
};

// keep is at least 1. currentVersion is the version manifest.json names, or -1 when there is none.
// True when everything that should go went.
bool PruneStore(const std::u16string& outFolder, int64_t keep, int64_t currentVersion, PruneReport* report);

// The line the command shows after a prune.
std::string PruneSummary(const PruneReport& report);
