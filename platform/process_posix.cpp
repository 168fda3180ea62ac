#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/native_path.h"
#include "platform/utf_convert.h"

extern char** environ;

namespace platform {

namespace {

// The command line split the way Windows programs split theirs in the simple case: spaces and
// tabs separate, double quotes group and are dropped.
std::vector<std::u16string> SplitCommandLine(const std::u16string& commandLine) {
  std::vector<std::u16string> words;
  std::u16string word;
  bool quoted = false;
  bool inWord = false;
  for (char16_t c : commandLine) {
    if (c == u'"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == u' ' || c == u'\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

bool StartProcess(const std::u16string& application, const std::u16string& commandLine,
                  const std::u16string& currentDir) {
  std::string program = Native(application);
  // Windows starts any program file; a file this launcher installed has no execute permission
  // yet, so it gets one wherever it can already be read.
  struct stat st;
  if (stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) == 0) {
    chmod(program.c_str(), st.st_mode | ((st.st_mode & 0444) >> 2));
  }
  std::vector<std::u16string> words = SplitCommandLine(commandLine);
  std::vector<std::string> arguments;
  for (size_t i = 0; i < words.size(); ++i) {
    // The first word is the program's own path, which takes the system's form like every path.
    arguments.push_back(i == 0 ? Native(words[i]) : Utf16ToUtf8(words[i].data(), words[i].size()));
  }
  if (arguments.empty()) arguments.push_back(program);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // No handle of this process goes along, as with CreateProcessW without inheritance.
  bool ready = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
               posix_spawn_file_actions_addchdir_np(&actions, Native(currentDir).c_str()) == 0;
  pid_t child = 0;
  int result = ready ? posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) : EINVAL;
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    errno = result;
    return false;
  }
  return true;
}

}  // namespace platform
