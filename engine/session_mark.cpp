#include "engine/session_mark.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "support/read_small_file.h"
#include "support/replace_file.h"
#include "support/work_folder.h"

namespace {

// FAT keeps write times to two seconds; a file written just after the mark may show an earlier time.
constexpr uint64_t kClockSlack = 4 * 10000000ULL;  // 100 ns units
// How long the system must have run on after a session's end before its files are taken to be on
// the disk. Systems write their file memory back within seconds to a minute (Linux after 30 s);
// a slow disk behind a large memory needs longer, and a later session inside this margin loses
// nothing: it keeps the mark.
constexpr uint64_t kWriteBackMarginMs = 5 * 60 * 1000;
// Two readings of the start of one run of the system differ by the jitter and drift of its two
// clocks. A new run starts later than the old one by at least the old one's up time at the
// session's end and the time a restart takes, which is well above this.
constexpr uint64_t kSameRunSlack = 5 * 10000000ULL;  // 100 ns units

constexpr char kInstalling[] = "installing";
constexpr char kInstalled[] = "installed";

enum class MarkKind { None, Installing, Installed, Unreadable };

// What the mark file says, in one line of numbers after a word. "installing B U": a session of
// the run of the system that started at B, U milliseconds after that start, installs or did not
// end up to date; its files are in doubt since the mark's own write time. "installing B U S": the
// same, with the doubt dating from S, for a mark that an earlier session left and this one took
// over. "installed B U S": the last session that installed ended up to date in the run started at
// B, U milliseconds after that start, and every file written since S is in doubt. Anything else
// (a mark cut short by a crash) leaves every record in doubt.
struct Mark {
  MarkKind kind = MarkKind::None;
  uint64_t bootTime = 0;
  uint64_t upMs = 0;
  uint64_t since = 0;  // a file time, as the cache's records hold them
};

std::u16string MarkPath(const std::u16string& installDir) { return WorkFilePath(installDir, kSessionMarkName); }
std::u16string MarkTemporary(const std::u16string& installDir) {
  return MarkPath(installDir) + std::u16string(kReplacementSuffix);
}

bool ParseNumber(const std::string& word, uint64_t* value) {
  if (word.empty() || word.size() > 20 || word.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::strtoull(word.c_str(), nullptr, 10);
  return true;
}

// At most max words of text, split at spaces, tabs and line ends. Plain code rather than a string
// stream, which would bring the C library's locale functions into every program.
std::vector<std::string> Words(const std::string& text, size_t max) {
  std::vector<std::string> words;
  size_t at = 0;
  while (words.size() < max) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos) break;
    size_t end = text.find_first_of(" \t\r\n", at);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

Mark ReadMark(const std::u16string& installDir) {
  Mark mark;
  platform::PathInfo info;
  if (!platform::GetPathInfo(MarkPath(installDir), &info)) return mark;
  mark.kind = MarkKind::Unreadable;
  std::string text;
  std::string error;
  if (ReadSmallFile(MarkPath(installDir), &text, &error) != 1) return mark;
  std::vector<std::string> fields = Words(text, 5);
  uint64_t numbers[3] = {};
  for (size_t i = 1; i < fields.size() && i <= 3; ++i) {
    if (!ParseNumber(fields[i], &numbers[i - 1])) return mark;
  }
  if (fields.size() == 3 && fields[0] == kInstalling) {
    mark = {MarkKind::Installing, numbers[0], numbers[1], info.writeTime};
  } else if (fields.size() == 4 && fields[0] == kInstalling) {
    mark = {MarkKind::Installing, numbers[0], numbers[1], numbers[2]};
  } else if (fields.size() == 4 && fields[0] == kInstalled) {
    mark = {MarkKind::Installed, numbers[0], numbers[1], numbers[2]};
  }
  return mark;
}

std::string MarkText(const char* word, const platform::BootClock& now) {
  return std::string(word) + " " + std::to_string(now.bootTime) + " " + std::to_string(now.upMs);
}

// Replaces the mark as a whole, so that a crash leaves the old one or the new one.
void RewriteMark(const std::u16string& installDir, const std::string& text) {
  ReplaceFileWhole(MarkPath(installDir), text);
}

void MarkInstalled(const std::u16string& installDir, const platform::BootClock& now, uint64_t since) {
  RewriteMark(installDir, MarkText(kInstalled, now) + " " + std::to_string(since) + "\n");
}

enum class Run {
  Same,    // the run of the system that wrote the mark goes on
  Other,   // the system has started again since
  Unsure,  // a new run that has been up longer, or the same one with its wall clock set since
};

Run RunOf(const Mark& mark, const platform::BootClock& now) {
  if (mark.kind == MarkKind::Unreadable) return Run::Unsure;
  // Up time never goes back within one run.
  if (now.upMs < mark.upMs) return Run::Other;
  uint64_t gap = mark.bootTime > now.bootTime ? mark.bootTime - now.bootTime : now.bootTime - mark.bootTime;
  return gap <= kSameRunSlack ? Run::Same : Run::Unsure;
}

size_t ForgetWritesSince(uint64_t markTime, VerificationCache* cache) {
  uint64_t since = markTime > kClockSlack ? markTime - kClockSlack : 0;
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

}  // namespace

size_t SettleSessionMark(const std::u16string& installDir, const platform::BootClock& now, VerificationCache* cache,
                         MarkDoubt* doubt) {
  *doubt = MarkDoubt::None;
  // A rewrite that a crash or a kill interrupted; the mark itself is the old one or the new one.
  platform::DeleteRegularFile(MarkTemporary(installDir));
  Mark mark = ReadMark(installDir);
  if (mark.kind == MarkKind::None) return 0;
  if (mark.kind == MarkKind::Installed && RunOf(mark, now) == Run::Same) {
    // Still in the memory of the run that wrote them, the files read back as written; once that
    // run has gone on well past the end, they are on the disk too.
    if (now.upMs - mark.upMs >= kWriteBackMarginMs) platform::DeleteRegularFile(MarkPath(installDir));
    return 0;
  }
  *doubt = mark.kind == MarkKind::Installed ? MarkDoubt::EndUnconfirmed : MarkDoubt::Unfinished;
  return ForgetWritesSince(mark.since, cache);
}

void PutSessionMark(const std::u16string& installDir, const platform::BootClock& now) {
  Mark mark = ReadMark(installDir);
  if (mark.kind == MarkKind::Installing && RunOf(mark, now) == Run::Same) return;
  if (mark.kind != MarkKind::None) {
    // Taken over with its start. The new text may not reach the disk before the downloads; the old
    // one then comes back after a restart, and it leaves the same files and more in doubt.
    RewriteMark(installDir, MarkText(kInstalling, now) + " " + std::to_string(mark.since) + "\n");
    return;
  }
  platform::CreateFolder(WorkFolderPath(installDir));
  platform::OutputFile file;
  if (!file.Create(MarkPath(installDir))) return;
  std::string text = MarkText(kInstalling, now) + "\n";
  // The one flush of the session: the mark must be on the disk before any file it covers.
  file.Write(text.data(), text.size());
  file.Flush();
  file.Close();
}

void EndSessionMark(const std::u16string& installDir, const platform::BootClock& now, bool installedFiles,
                    uint64_t earliestWrite) {
  Mark mark = ReadMark(installDir);
  if (mark.kind == MarkKind::None) return;
  if (installedFiles) {
    // A wall clock set back during the session stamps its files before the mark's own time.
    MarkInstalled(installDir, now, std::min(mark.since, earliestWrite));
    return;
  }
  Run run = RunOf(mark, now);
  if (run == Run::Other) {
    // The files in doubt were forgotten at the start and read again, from the disk: this run of
    // the system did not write them.
    platform::DeleteRegularFile(MarkPath(installDir));
  } else if (mark.kind != MarkKind::Installed || run != Run::Same) {
    // Read again in the run that may have written them, they may have come from its memory: they
    // stay in doubt until this run has been up well past now.
    MarkInstalled(installDir, now, mark.since);
  }
}
