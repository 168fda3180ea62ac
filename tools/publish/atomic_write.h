// Writing a published file beside its final name and putting it in place with one rename, so
// that the final name always holds either the old file or the complete new one.
#pragma once
#include <cstddef>
#include <string>

#include "platform/files.h"

// Suffix of the temporaries beside the published files. It does not end in ".gz" or ".json", so
// no game file can be published under that name.
inline constexpr char16_t kPartSuffix[] = u".crvpart";

// One file written as path + kPartSuffix, then renamed over path by Commit. A file that is not
// committed is closed and removed when the object ends. label names the file in the messages.
class ReplacingFile {
 public:
  ReplacingFile(const std::u16string& path, std::string label);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Makes the temporary, and the folders above it.
  bool Create(std::string* error);
  bool Write(const void* data, size_t length, std::string* error);
  // Closes the temporary and renames it over path (read-only or not).
  bool Commit(std::string* error);

 private:
  std::u16string path_;
  std::u16string part_;
  std::string label_;
  platform::OutputFile file_;
  bool created_ = false;
  bool committed_ = false;
};

// Writes text to path through a ReplacingFile.
bool WriteFileAtomically(const std::u16string& path, const std::string& text, const std::string& label,
                         std::string* error);
