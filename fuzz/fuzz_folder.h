// A scratch folder for fuzz targets whose reader takes a file: the input is written there and read
// back through the launcher's own code. One folder per target name.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files.h"

// Made on first use; local form ("\tmp\corvane-fuzz-NAME").
inline std::u16string FuzzFolder(const std::u16string& name) {
  std::u16string folder = u"\\tmp\\corvane-fuzz-" + name;
  platform::CreateFolder(folder);
  return folder;
}

inline bool WriteFuzzFile(const std::u16string& path, const uint8_t* data, size_t size) {
  FILE* file = platform::OpenStream(path, "wb");
  if (!file) return false;
  bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}
