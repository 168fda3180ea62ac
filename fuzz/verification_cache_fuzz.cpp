// Arbitrary bytes as the verification cache file: loading must not fail on anything, and what it
// loads must come back the same after a save and a second load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "records/verification_cache.h"
#include "fuzz/fuzz_folder.h"
#include "support/work_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::u16string folder = FuzzFolder(u"cache");
  platform::CreateFolder(WorkFolderPath(folder));
  if (!WriteFuzzFile(CacheFilePath(folder), data, size)) std::abort();
  VerificationCache first;
  LoadCache(folder, &first);
  SaveCache(folder, first, 7);
  VerificationCache second;
  LoadCache(folder, &second);
  if (first != second) std::abort();
  return 0;
}
