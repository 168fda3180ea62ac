// Owner-only files, the home of the publisher's signing key: written only where nothing is, never
// through a temporary someone else made, and judged by who else may open them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "helpers/temp_folder.h"
#include "platform/file_sharing.h"
#include "platform/files.h"
#include "platform/private_file.h"

namespace {

bool OwnerOnly(const std::u16string& path) {
  bool ownerOnly = false;
  EXPECT_TRUE(platform::IsOwnerOnlyFile(path, &ownerOnly));
  return ownerOnly;
}

TEST(PrivateFile, WritesANewFileForItsOwnerAlone) {
  TempFolder temp;
  std::u16string path = temp.Child(u"clave.pem");
  std::u16string part = path + u".tmp";
  // A temporary an earlier run left is not reused: the file comes out private all the same.
  WriteTestFile(part, "left behind");
  const std::string bytes = "line one\nline two\n";
  ASSERT_TRUE(platform::WritePrivateFile(path, part, bytes.data(), bytes.size()));
  EXPECT_EQ(ReadTestFile(path), bytes);
  EXPECT_TRUE(OwnerOnly(path));
  EXPECT_FALSE(platform::PathExists(part));

  // Never over a file that is there: it keeps its bytes.
  const std::string other = "other";
  EXPECT_FALSE(platform::WritePrivateFile(path, part, other.data(), other.size()));
  EXPECT_EQ(ReadTestFile(path), bytes);
  EXPECT_FALSE(platform::PathExists(part));
  std::u16string folder = temp.Child(u"carpeta");
  ASSERT_TRUE(platform::CreateFolder(folder));
  EXPECT_FALSE(platform::WritePrivateFile(folder, part, other.data(), other.size()));
  std::map<std::string, std::u16string> tree;
  ListTree(temp.path(), "", &tree);
  EXPECT_EQ(tree.size(), 1u);

  bool ownerOnly = true;
  EXPECT_FALSE(platform::IsOwnerOnlyFile(temp.Child(u"nada.pem"), &ownerOnly));
}

// Any permission for the group or the others makes a file shared; the owner's own bits do not
// matter. Windows has no such bits: there, a file that took the folder's permissions is shared.
TEST(PrivateFile, AnyAccessForOthersMakesAFileShared) {
  TempFolder temp;
  struct Case {
    unsigned mode;
    bool ownerOnly;
  } cases[] = {
      {0600, true}, {0400, true}, {0700, true}, {0640, false}, {0604, false},
      {0620, false}, {0602, false}, {0610, false}, {0601, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::u16string name = u"k";
    name.push_back((char16_t)(u'a' + n++));
    std::u16string path = temp.Child(name);
    ASSERT_TRUE(platform::WritePrivateFile(path, path + u".tmp", "x", 1));
    if (!platform::SetPermissionBits(path, c.mode)) {
#ifdef _WIN32
      continue;
#else
      FAIL() << "chmod failed";
#endif
    }
    EXPECT_EQ(OwnerOnly(path), c.ownerOnly);
  }
#ifdef _WIN32
  std::u16string inherited = temp.Child(u"heredado.pem");
  WriteTestFile(inherited, "x");
  EXPECT_FALSE(OwnerOnly(inherited));
#endif
}

}  // namespace
