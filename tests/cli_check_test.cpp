#include "tools/cli/check_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "helpers/temp_folder.h"
#include "support/text.h"

namespace {

const char kAbcDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

struct CheckRun {
  int code;
  std::string out;
};

CheckRun Check(const TempFolder& root) {
  FILE* out = tmpfile();
  FILE* err = tmpfile();
  int code = RunCheckCommand({"--manifest", WideToUtf8(root.Child(u"manifest.json")), "--folder",
                              WideToUtf8(root.Child(u"game"))},
                             out, err);
  std::string text(4096, '\0');
  rewind(out);
  text.resize(fread(text.data(), 1, text.size(), out));
  fclose(out);
  fclose(err);
  return {code, text};
}

TEST(CheckCommand, ReportsWhatASessionWouldDownloadAndChangesNothing) {
  TempFolder root;
  WriteTestFile(root.Child(u"manifest.json"),
                std::string(R"({"version":7,"files":[{"path":"a.txt","sha256":")") + kAbcDigest +
                    R"(","size":3,"csize":9},{"path":"Data/b.txt","sha256":")" + kAbcDigest +
                    R"(","size":3,"csize":9}],"delete":["old.txt"]})");
  WriteTestFile(root.Child(u"game\\a.txt"), "abc");
  WriteTestFile(root.Child(u"game\\old.txt"), "retired");

  CheckRun missing = Check(root);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("Data/b.txt"), std::string::npos) << missing.out;
  EXPECT_EQ(missing.out.find("falta o no coincide: a.txt"), std::string::npos) << missing.out;
  EXPECT_TRUE(platform::PathExists(root.Child(u"game\\old.txt")));
  EXPECT_FALSE(platform::PathExists(root.Child(u"game\\.launcher")));

  WriteTestFile(root.Child(u"game\\Data\\b.txt"), "abc");
  EXPECT_EQ(Check(root).code, 0);

  WriteTestFile(root.Child(u"manifest.json"), "[]");
  EXPECT_EQ(Check(root).code, 2);
}

}  // namespace
