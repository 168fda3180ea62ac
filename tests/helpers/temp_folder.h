// A scratch folder for one test, removed with everything in it when the test ends.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "platform/files.h"

class TempFolder {
 public:
  TempFolder() : path_(platform::MakeTempFolder()) {}
  ~TempFolder() { platform::RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::u16string& path() const { return path_; }
  // The folder's own name (UTF-8): unique among the tests of every run, so tests also use it to
  // name what they put on the shared test servers.
  std::string Name() const;
  // folder + "\" + name, with name written with backslashes.
  std::u16string Child(std::u16string_view name) const { return path_ + u"\\" + std::u16string(name); }

 private:
  std::u16string path_;
};

// Writes bytes to a file, creating missing folders above it. Fails the test on error.
void WriteTestFile(const std::u16string& path, std::string_view bytes);
std::string ReadTestFile(const std::u16string& path);

// Every file below the folder, by "/"-separated relative path after prefix.
void ListTree(const std::u16string& folder, const std::string& prefix, std::map<std::string, std::u16string>* out);
