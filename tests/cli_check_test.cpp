/*
 * Runs the check command in process on a temporary folder with a manifest and a game folder, and
 * compares exit codes and console texts. Check builds the command line and collects both output
 * streams into a CheckRun, which each test then inspects. The first test changes the folder
 * between runs, so its steps depend on their order: one listed file absent, then both present,
 * then a manifest of the wrong shape.
 */
#include "tools/cli/check_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "helpers/captured_output.h"
#include "helpers/temp_folder.h"
#include "support/text.h"

namespace {

// SHA-256 of the three bytes "abc", which both listed files hold when they match.
const char kAbcDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

struct CheckRun {
  int code;
  std::string out;
  std::string err;
};

CheckRun Check(const TempFolder& root) {
  CapturedOutput output;
  int code = RunCheckCommand({"--manifest", WideToUtf8(root.Child(u"manifest.json")), "--folder",
                              WideToUtf8(root.Child(u"game"))},
                             output.out(), output.err());
  return {code, output.OutText(), output.ErrText()};
}

TEST(CheckCommand, ReportsWhatASessionWouldDownloadAndChangesNothing) {
  TempFolder root;
  // Only a.txt exists at first, so one of the two entries is correct; a size of three bytes shows
  // as 0.0 MB in the output.
  WriteTestFile(root.Child(u"manifest.json"),
                std::string(R"({"version":7,"files":[{"path":"a.txt","sha256":")") + kAbcDigest +
                    R"(","size":3,"csize":9},{"path":"Data/b.txt","sha256":")" + kAbcDigest +
                    R"(","size":3,"csize":9}],"delete":["old.txt"]})");
  WriteTestFile(root.Child(u"game\\a.txt"), "abc");
  WriteTestFile(root.Child(u"game\\old.txt"), "retired");

  CheckRun missing = Check(root);
  EXPECT_EQ(missing.code, kExitFailed);
  EXPECT_EQ(missing.out,
            "Parche v7: 2 archivos listados, 1 correctos.\n"
            "  falta o no coincide: Data/b.txt (0.0 MB)\n"
            "Habr\u00eda que descargar 1 archivos: 0.0 MB comprimidos, 0.0 MB instalados.\n");
  EXPECT_NE(missing.out.find("Data/b.txt"), std::string::npos) << missing.out;
  EXPECT_EQ(missing.out.find("falta o no coincide: a.txt"), std::string::npos) << missing.out;
  // The manifest retires old.txt, yet a check must leave it in place and make no work folder.
  EXPECT_TRUE(platform::PathExists(root.Child(u"game\\old.txt")));
  EXPECT_FALSE(platform::PathExists(root.Child(u"game\\.launcher")));

  WriteTestFile(root.Child(u"game\\Data\\b.txt"), "abc");
  CheckRun matching = Check(root);
  EXPECT_EQ(matching.code, kExitDone);
  EXPECT_EQ(matching.out,
            "Parche v7: 2 archivos listados, 2 correctos.\n"
            "La instalaci\u00f3n coincide con la lista del servidor.\n");

  // Valid JSON, but an array where the manifest is an object, so it counts as damaged and ends in
  // kExitUsage rather than kExitFailed.
  WriteTestFile(root.Child(u"manifest.json"), "[]");
  CheckRun damaged = Check(root);
  EXPECT_EQ(damaged.code, kExitUsage);
  EXPECT_EQ(damaged.err, "La lista de archivos vino da\u00f1ada: " + WideToUtf8(root.Child(u"manifest.json")) + "\n");
}

// A manifest that cannot be read says why, in the system's words.
TEST(CheckCommand, UnreadableManifestGivesTheSystemsReason) {
  TempFolder root;
  platform::CreateFolder(root.Child(u"manifest.json"));  // a folder cannot be read as a file
  CheckRun run = Check(root);
  EXPECT_EQ(run.code, kExitUsage);
  const std::string lead = "No se pudo leer la lista de archivos: ";
  ASSERT_EQ(run.err.compare(0, lead.size(), lead), 0) << run.err;
  // The path, then ": " and the system's sentence ending in its code in parentheses.
  size_t reason = run.err.find(": ", lead.size());
  ASSERT_NE(reason, std::string::npos) << run.err;
  EXPECT_NE(run.err.find(")\n", reason), std::string::npos) << run.err;
}

}  // namespace
