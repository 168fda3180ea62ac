#include "engine/session_mark.h"

#include "platform/files.h"
#include "support/work_files.h"

namespace {

// FAT keeps write times to two seconds; a file written just after the mark may show an earlier time.
constexpr uint64_t kClockSlack = 4 * 10000000ULL;  // 100 ns units
constexpr char kMarkText[] = "installing\n";

std::u16string MarkPath(const std::u16string& installDir) { return WorkFilePath(installDir, kSessionMarkName); }

}  // namespace

void PutSessionMark(const std::u16string& installDir) {
  std::u16string path = MarkPath(installDir);
  if (platform::PathExists(path)) return;
  platform::CreateFolder(WorkFolderPath(installDir));
  platform::OutputFile file;
  if (!file.Create(path)) return;
  // The one flush of the session: the mark must be on the disk before any file it covers.
  file.Write(kMarkText, sizeof kMarkText - 1);
  file.Flush();
  file.Close();
}

void RemoveSessionMark(const std::u16string& installDir) { platform::DeleteRegularFile(MarkPath(installDir)); }

size_t ForgetUnfinishedWrites(const std::u16string& installDir, VerificationCache* cache) {
  platform::PathInfo mark;
  if (!platform::GetPathInfo(MarkPath(installDir), &mark)) return 0;
  uint64_t since = mark.writeTime > kClockSlack ? mark.writeTime - kClockSlack : 0;
  size_t forgotten = 0;
  for (auto it = cache->begin(); it != cache->end();) {
    if (it->second.writeTime >= since) {
      it = cache->erase(it);
      ++forgotten;
    } else {
      ++it;
    }
  }
  return forgotten;
}
