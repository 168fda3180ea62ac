#include "support/log.h"

#include <cstdio>

#include "platform/files.h"
#include "support/text.h"
#include "support/work_folder.h"

void LauncherLog::Open(const std::u16string& installFolder) {
  std::lock_guard<std::mutex> hold(lock_);
  path_ = WorkFilePath(installFolder, kLogFileName);
  if (FILE* file = platform::OpenStream(path_, "wb")) fclose(file);
}

void LauncherLog::Line(std::u16string_view text) {
  std::lock_guard<std::mutex> hold(lock_);
  if (path_.empty()) return;
  // "ab": no newline translation, so the CR LF reaches the file as written.
  FILE* file = platform::OpenStream(path_, "ab");
  if (!file) return;
  std::string line = FormatLogLine(platform::LocalTimeNow(), text);
  fwrite(line.data(), 1, line.size(), file);
  fclose(file);
}

LauncherLog& ProcessLog() {
  // Never destroyed: a download worker may still log while the process is ending.
  static LauncherLog* log = new LauncherLog;
  return *log;
}

std::string FormatLogLine(const platform::LocalTime& time, std::u16string_view text) {
  char stamp[32];
  snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", time.hour, time.minute, time.second, time.millisecond);
  return stamp + WideToUtf8(text) + "\r\n";
}
