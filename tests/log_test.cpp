/*
 * Checks the launcher's log by writing lines through LauncherLog and reading the file back from a
 * temporary work folder. The fixture makes that folder first, each test then opens the log on its
 * parent, and Lines splits the file at CR LF so that texts can be compared without their time
 * stamps. Covered are the line format, what Open does to earlier content, lines logged while there
 * is no place for them, and several threads writing at once.
 */
#include "support/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "helpers/temp_folder.h"
#include "support/work_folder.h"

namespace {

class LogThreads : public ::testing::Test {
 protected:
  // Logging a line does not bring back a missing folder, so the folder has to exist before a test
  // logs.
  void SetUp() override { platform::CreateFolder(WorkFolder()); }
  std::u16string WorkFolder() const { return WorkFolderPath(folder_.path()); }
  std::u16string LogPath() const { return WorkFolder() + std::u16string(kLogFileName); }

  TempFolder folder_;
};

// Splits at each CR LF; fails the test when text follows the last one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // For "a\r\nb\r\n" start moves 0, 3, 6 and ends at the text's size. Anything after the last CR
  // LF leaves start short of it, which is what the check below the loop catches.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "unterminated line";
  return lines;
}

// Each time field is padded with zeros to a fixed width, so the text starts at the same column in
// every line. An empty text still leaves the space after the time.
TEST(LogFormatThreads, TimeWithMillisecondsThenTheTextAsUtf8) {
  struct Case {
    platform::LocalTime time;
    std::u16string text;
    std::string line;
  } cases[] = {
      {{9, 5, 3, 7}, u"abc", "09:05:03.007 abc\r\n"},
      {{23, 59, 59, 999}, u"reintento Data/ni\u00f1o.bin: fallo", "23:59:59.999 reintento Data/ni\xc3\xb1o.bin: fallo\r\n"},
      {{0, 0, 0, 0}, u"", "00:00:00.000 \r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLogLine(c.time, c.text), c.line);
}

TEST_F(LogThreads, LinesCarryTheLocalTimeAndEndInCrLf) {
  LauncherLog log;
  log.Open(folder_.path());
  log.Line(u"Launcher Win7 v2");
  log.Line(u"manifest v3, 0 archivos");
  // The log object is still alive here, so a line must be in the file by the time Line returns.
  std::vector<std::string> lines = Lines(ReadTestFile(LogPath()));
  ASSERT_EQ(lines.size(), 2u);
  std::regex stamp("^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3} ");
  EXPECT_TRUE(std::regex_search(lines[0], stamp)) << lines[0];
  // The stamp "HH:MM:SS.mmm " takes 12 characters and a space, so the text begins at index 13.
  EXPECT_EQ(lines[0].substr(13), "Launcher Win7 v2");
  EXPECT_EQ(lines[1].substr(13), "manifest v3, 0 archivos");
}

TEST_F(LogThreads, LinesBeforeTheFirstOpenAreDropped) {
  LauncherLog log;
  log.Line(u"antes");
  EXPECT_FALSE(platform::PathExists(LogPath()));
  log.Open(folder_.path());
  // Open creates the file at once, and the earlier line was discarded rather than held back for
  // it.
  EXPECT_EQ(ReadTestFile(LogPath()), "");
}

TEST_F(LogThreads, EachSessionStartsAnEmptyLog) {
  LauncherLog log;
  log.Open(folder_.path());
  log.Line(u"primera sesión");
  log.Open(folder_.path());
  log.Line(u"segunda sesión");
  std::vector<std::string> lines = Lines(ReadTestFile(LogPath()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(13), "segunda sesi\xc3\xb3n");
}

TEST_F(LogThreads, LinesAreLostWhileTheFolderIsGoneAndResumeWhenItIsBack) {
  LauncherLog log;
  log.Open(folder_.path());
  platform::RemoveTree(WorkFolder());
  log.Line(u"perdida");
  // Logging into the missing folder neither fails loudly nor recreates it. Once the folder is
  // back, the next line creates the file again without another Open.
  EXPECT_FALSE(platform::PathExists(WorkFolder()));
  platform::CreateFolder(WorkFolder());
  log.Line(u"escrita");
  std::vector<std::string> lines = Lines(ReadTestFile(LogPath()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(13), "escrita");
}

TEST_F(LogThreads, ThreadsLoggingAtOnceWriteWholeLines) {
  LauncherLog log;
  log.Open(folder_.path());
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 60;
  // Longer than any stream buffer, so a line takes several writes that could interleave.
  auto textOf = [](int thread) {
    return std::string("reintento hilo ") + char('A' + thread) + " " + std::string(20000, char('a' + thread));
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. log and textOf are shared by
    // reference and stay alive until the joins below.
    threads.emplace_back([&log, &textOf, t] {
      std::string text = textOf(t);
      // Copying char by char is a correct widening only because the text is pure ASCII.
      std::u16string wide(text.begin(), text.end());
      for (int i = 0; i < kLinesEach; ++i) log.Line(wide);
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<std::string> lines = Lines(ReadTestFile(LogPath()));
  ASSERT_EQ(lines.size(), (size_t)kThreads * kLinesEach);
  int perThread[kThreads] = {};
  for (const std::string& line : lines) {
    ASSERT_GT(line.size(), 13u);
    std::string text = line.substr(13);
    // "reintento hilo " is 15 characters long, so index 15 holds the thread's letter. The size
    // test keeps a damaged short line from being indexed past its end, and -1 makes it fail in the
    // next check.
    int t = text.size() > 16 ? text[15] - 'A' : -1;
    // The range of t is tested before textOf(t) is called. Comparing all 20000 letters reveals a
    // piece of another thread's line anywhere in this one.
    ASSERT_TRUE(t >= 0 && t < kThreads && text == textOf(t)) << line.substr(0, 80);
    ++perThread[t];
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(perThread[t], kLinesEach);
}

}  // namespace
