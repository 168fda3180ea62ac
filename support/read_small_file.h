// Reading a small file (a manifest, an update record) into memory in one call.
#pragma once
#include <string>

// 1 read, 0 the file does not exist, -1 it exists but could not be read (the system's reason,
// as SystemErrorText gives it, in *error).
int ReadSmallFile(const std::u16string& path, std::string* text, std::string* error);
