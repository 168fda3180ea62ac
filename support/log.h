// The session log, ".launcher\win7_log.txt" in the installation folder: one UTF-8 line per event,
// "hh:mm:ss.mmm text" ended by CR LF, local time (platform/clock.h). Each session empties it
// (LogOpen), so it only ever holds the latest session. LogLine writes each line whole under the
// log's own mutex, so lines from many threads never mix. Logging never fails its caller: a line
// that cannot be written is lost.
#pragma once
#include <mutex>
#include <string>
#include <string_view>

#include "platform/clock.h"

// One log file shared by every thread of the process. The file is opened and closed for every
// line, so nothing is lost when the launcher crashes.
class LauncherLog {
 public:
  // Points the log at the folder's log file and empties it (creating it if the folder exists).
  void Open(const std::u16string& installFolder);
  // Appends one line; dropped before the first Open, or when the file cannot be opened.
  void Line(std::u16string_view text);

 private:
  std::mutex lock_;  // one line at a time, and the path
  std::u16string path_;
};

// The process's log, which lives until the process ends.
LauncherLog& ProcessLog();
inline void LogOpen(const std::u16string& installFolder) { ProcessLog().Open(installFolder); }
inline void LogLine(std::u16string_view text) { ProcessLog().Line(text); }

// The bytes of one log line.
std::string FormatLogLine(const platform::LocalTime& time, std::u16string_view text);
