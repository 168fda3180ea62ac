#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include "support/paths.h"

void WriteTestFile(const std::u16string& path, std::string_view bytes) {
  CreateParentDirectories(path);
  platform::OutputFile file;
  ASSERT_TRUE(file.Create(path));
  ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
  ASSERT_TRUE(file.Close());
}

std::string ReadTestFile(const std::u16string& path) {
  platform::InputFile file;
  std::string bytes;
  if (!file.Open(path)) return bytes;
  char buffer[65536];
  size_t got;
  while (file.Read(buffer, sizeof buffer, &got) && got > 0) bytes.append(buffer, got);
  return bytes;
}
