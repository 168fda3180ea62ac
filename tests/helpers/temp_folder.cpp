/*
 * Writes, reads and lists the files tests keep in their scratch folders.
 */
#include "helpers/temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/folders.h"
#include "support/paths.h"
#include "support/text.h"
#include "support/read_small_file.h"

// A failed ASSERT returns from this function only; the caller runs on with the test already marked
// as failed.
void WriteTestFile(const std::u16string& path, std::string_view bytes) {
  CreateParentDirectories(path);
  platform::OutputFile file;
  ASSERT_TRUE(file.Create(path));
  ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
  ASSERT_TRUE(file.Close());
}

std::string ReadTestFile(const std::u16string& path) {
  std::string bytes, error;
  ReadSmallFile(path, &bytes, &error);
  return bytes;
}

// Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
// name.
std::string TempFolder::Name() const { return WideToUtf8(path_.substr(path_.find_last_of(u"\\/") + 1)); }

// Entries are added to what out already holds. Empty folders leave no trace, and a folder that
// cannot be listed adds nothing.
void ListTree(const std::u16string& folder, const std::string& prefix, std::map<std::string, std::u16string>* out) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(folder, &entries)) return;
  for (const platform::FolderEntry& entry : entries) {
    std::string name = prefix + WideToUtf8(entry.name);
    if (entry.kind == platform::FolderEntryKind::Folder) {
      ListTree(folder + u"\\" + entry.name, name + "/", out);
    } else {
      (*out)[name] = folder + u"\\" + entry.name;
    }
  }
}
