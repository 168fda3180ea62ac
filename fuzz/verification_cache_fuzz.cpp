// Arbitrary bytes as the verification cache file: loading must not fail on anything, and what it
// loads must come back the same after a save and a second load. The same bytes then follow the
// first line of a journal that belongs to the saved file: what the journal adds must come back the
// same after it is added to a new journal.
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/verification_cache.h"
#include "fuzz/fuzz_folder.h"
#include "support/work_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::u16string folder = FuzzFolder(u"cache");
  platform::CreateFolder(WorkFolderPath(folder));
  if (!WriteFuzzFile(CacheFilePath(folder), data, size)) std::abort();
  VerificationCache first;
  LoadCache(folder, &first);
  SavedCache saved = SaveCache(folder, first, 7);
  if (!saved.whole) std::abort();
  VerificationCache second;
  LoadCache(folder, &second);
  if (first != second) std::abort();

  char header[64];
  int length = snprintf(header, sizeof header, "base\t%" PRIu64 "\t%" PRIu64 "\n", saved.size, saved.writeTime);
  std::string journal(header, (size_t)length);
  journal.append(reinterpret_cast<const char*>(data), size);
  if (!WriteFuzzFile(CacheJournalPath(folder), reinterpret_cast<const uint8_t*>(journal.data()), journal.size())) {
    std::abort();
  }
  VerificationCache third;
  LoadCache(folder, &third);
  saved = SaveCache(folder, second, 0);
  std::vector<std::string> added;
  for (const auto& item : third) added.push_back(item.first);
  SaveCacheChanges(folder, third, added, &saved);
  VerificationCache fourth;
  LoadCache(folder, &fourth);
  if (fourth != third) std::abort();
  return 0;
}
