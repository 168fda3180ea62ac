#include "platform/folder_lookup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "helpers/temp_folder.h"
#include "platform/files.h"

namespace {

// One lookup after another, as a pass makes them, each compared with GetPathInfo on the same path
// at the same moment: whatever folder the lookup keeps at hand, the answers must be the same,
// also for files that came or went in that folder since it was opened.
TEST(FolderLookup, AnswersAsGetPathInfoDoesLookupAfterLookup) {
  TempFolder temp;
  WriteTestFile(temp.Child(u"Data\\a.bin"), "aaaa");
  WriteTestFile(temp.Child(u"Data\\b.bin"), "bb");
  WriteTestFile(temp.Child(u"Data\\Sub\\c.bin"), "c");
  WriteTestFile(temp.Child(u"M\u00fasica\\\u00f1and\u00fa.ogg"), "ogg");
  WriteTestFile(temp.Child(u"top.txt"), "top file");
  struct Step {
    const char* name;
    std::u16string path;
    std::function<void()> before;  // what changes just before this lookup
  } steps[] = {
      {"a file", temp.Child(u"Data\\a.bin"), nullptr},
      {"another file of its folder", temp.Child(u"Data\\b.bin"), nullptr},
      {"a missing file of that folder", temp.Child(u"Data\\none.bin"), nullptr},
      {"a file of a folder inside it", temp.Child(u"Data\\Sub\\c.bin"), nullptr},
      {"that inner folder itself", temp.Child(u"Data\\Sub"), nullptr},
      {"back to the first folder", temp.Child(u"Data\\b.bin"), nullptr},
      {"a file gone since its folder was opened", temp.Child(u"Data\\a.bin"),
       [&] { platform::DeleteRegularFile(temp.Child(u"Data\\a.bin")); }},
      {"a file that came since", temp.Child(u"Data\\new.bin"), [&] { WriteTestFile(temp.Child(u"Data\\new.bin"), "n"); }},
      {"a file rewritten since", temp.Child(u"Data\\b.bin"),
       [&] { WriteTestFile(temp.Child(u"Data\\b.bin"), "longer now"); }},
      {"non-ASCII names", temp.Child(u"M\u00fasica\\\u00f1and\u00fa.ogg"), nullptr},
      {"a file of a missing folder", temp.Child(u"Nothing\\x.bin"), nullptr},
      {"another one of it", temp.Child(u"Nothing\\y.bin"), nullptr},
      {"a file of the top folder", temp.Child(u"top.txt"), nullptr},
      {"a file as a folder", temp.Child(u"top.txt\\x"), nullptr},
  };
  platform::FolderLookup lookup;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.before) step.before();
    platform::PathInfo expected, got;
    bool found = platform::GetPathInfo(step.path, &expected);
    ASSERT_EQ(lookup.GetInfo(step.path, &got), found);
    if (!found) continue;
    EXPECT_EQ(got.size, expected.size);
    EXPECT_EQ(got.writeTime, expected.writeTime);
    EXPECT_EQ(got.isDirectory, expected.isDirectory);
    EXPECT_EQ(got.readOnly, expected.readOnly);
  }
}

}  // namespace
