#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include "support/paths.h"
#include "support/text.h"
#include "support/whole_file.h"

void WriteTestFile(const std::u16string& path, std::string_view bytes) {
  CreateParentDirectories(path);
  platform::OutputFile file;
  ASSERT_TRUE(file.Create(path));
  ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
  ASSERT_TRUE(file.Close());
}

std::string ReadTestFile(const std::u16string& path) {
  std::string bytes, error;
  ReadWholeFile(path, &bytes, &error);
  return bytes;
}

std::string TempFolder::Name() const { return WideToUtf8(path_.substr(path_.find_last_of(u"\\/") + 1)); }
