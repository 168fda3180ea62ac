// Going on with a file from a point inside it (platform::OutputFile::Resume), as a cut download is
// resumed: the first bytes stay, the rest goes, and the next write lands right after them. And
// creating a file only where nothing is yet (CreateNew), which a download tries before it looks.
#include <gtest/gtest.h>

#include <string>

#include "helpers/temp_folder.h"
#include "platform/file_sharing.h"
#include "platform/files.h"

namespace {

TEST(OutputFileResume, KeepsTheStartAndWritesAfterIt) {
  const std::string before = "0123456789abcdefghij";
  struct Row {
    const char* name;
    bool exists;
    uint64_t keep;
    bool opens;
    std::string after;  // the file once "XYZ" is written and it is closed; when it does not open, as it was
  } rows[] = {
      {"keep nothing", true, 0, true, "XYZ"},
      {"keep the first half", true, 10, true, "0123456789XYZ"},
      {"keep all of it", true, 20, true, before + "XYZ"},
      {"keep more than it holds", true, 21, false, before},
      {"no file", false, 0, false, ""},
  };
  TempFolder folder;
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::u16string path = folder.Child(u"file" + std::u16string(1, (char16_t)(u'a' + index++)) + u".bin");
    if (row.exists) WriteTestFile(path, before);
    platform::OutputFile file;
    ASSERT_EQ(file.Resume(path, row.keep), row.opens);
    EXPECT_EQ(file.IsOpen(), row.opens);
    if (row.opens) {
      ASSERT_TRUE(file.Write("XYZ", 3));
      ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(platform::PathExists(path), row.exists);
    if (row.exists) {
      EXPECT_EQ(ReadTestFile(path), row.after);
    }
  }
}

TEST(OutputFileCreateNew, CreatesOnlyWhereNothingIs) {
  struct Row {
    const char* name;
    const char16_t* path;
    bool leftover;  // a file with "old" is in the place, read-only
    bool opens;
  } rows[] = {
      {"nothing there", u"new.bin", false, true},
      {"a read-only leftover stays untouched", u"leftover.bin", true, false},
      {"missing folder", u"missing\\new.bin", false, false},
  };
  TempFolder folder;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::u16string path = folder.Child(row.path);
    if (row.leftover) {
      WriteTestFile(path, "old");
      ASSERT_TRUE(platform::MarkReadOnly(path));
    }
    platform::OutputFile file;
    ASSERT_EQ(file.CreateNew(path), row.opens);
    if (row.opens) {
      ASSERT_TRUE(file.Write("new", 3));
      ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(platform::PathExists(path), row.opens || row.leftover);
    if (row.opens || row.leftover) {
      EXPECT_EQ(ReadTestFile(path), row.opens ? "new" : "old");
    }
    if (row.leftover) platform::ClearReadOnly(path);
  }
}

}  // namespace
