#include "records/manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "records/messages.h"
#include "helpers/temp_folder.h"
#include "support/log.h"
#include "support/text.h"
#include "support/work_folder.h"

namespace {

const std::string kDigest(64, 'a');

JsonValue Parse(const std::string& text) {
  JsonValue v;
  EXPECT_TRUE(ParseDocument(text.data(), text.size(), &v)) << text;
  return v;
}

std::string Entry(const std::string& path, const std::string& sha = kDigest) {
  return R"({"path":")" + path + R"(","sha256":")" + sha + R"(","size":3,"csize":2})";
}

TEST(Manifest, DamagedRoots) {
  EXPECT_FALSE(IsUsableManifestRoot(Parse("[]")));
  EXPECT_FALSE(IsUsableManifestRoot(Parse(R"({"version":3})")));
  EXPECT_TRUE(IsUsableManifestRoot(Parse(R"({"files":5})")));
  Manifest m;
  JsonValue root = Parse(R"({"files":5,"version":2})");
  BuildManifest(root, u"C:\\G", &m);
  EXPECT_TRUE(m.entries.empty());
  EXPECT_EQ(m.version, 2);
}

TEST(Manifest, DropsUnsafePathsAndBadDigests) {
  const char* dropped[] = {"../x", "Data/../x", "./x", "Data/./x", "/x", "a\\\\b", "C:x", "a//b", "a/", ""};
  std::string files;
  for (const char* p : dropped) files += Entry(p) + ",";
  files += Entry("short", std::string(63, 'a')) + ",";
  files += Entry("long", std::string(65, 'a')) + ",";
  files += R"(7,"text",{"sha256":")" + kDigest + R"("},)";
  files += Entry("Data/ok.bin") + ",";
  files += Entry("nothex", std::string(64, 'Z')) + ",";
  files += R"({"path":"nosize","sha256":")" + kDigest + R"("})";

  Manifest m;
  JsonValue root = Parse(R"({"version":12.9,"files":[)" + files + "]}");
  BuildManifest(root, u"C:\\Game", &m);
  EXPECT_EQ(m.version, 12);
  ASSERT_EQ(m.entries.size(), 3u);
  EXPECT_EQ(m.entries[0].path, "Data/ok.bin");
  EXPECT_EQ(m.entries[0].localPath, u"C:\\Game\\Data\\ok.bin");
  EXPECT_EQ(m.entries[0].size, 3);
  EXPECT_EQ(m.entries[0].csize, 2);
  EXPECT_EQ(m.entries[1].path, "nothex");
  EXPECT_EQ(m.entries[2].size, 0);
  EXPECT_EQ(m.entries[2].csize, 0);
  EXPECT_EQ(m.listedPaths.size(), 3u);
  EXPECT_EQ(m.listedPaths.count("Data/ok.bin"), 1u);
  EXPECT_EQ(m.listedPaths.count("../x"), 0u);
}

// Each dropped path leaves a line in the log, so that a Linux run shows what a Windows run drops.
TEST(Manifest, LogsEveryPathItCannotInstall) {
  TempFolder folder;
  ASSERT_TRUE(platform::CreateFolder(WorkFolderPath(folder.path())));
  LogOpen(folder.path());
  const char* dropped[] = {"../x", "Data/CON.txt", "Data/.../x", "Data/weird..name.", "Data/a ", "Data/a?b", "Data/a*b"};
  std::string files;
  for (const char* p : dropped) files += Entry(p) + ",";
  files += Entry("Data/a\\u0001b") + ",";
  files += Entry("Data/x\\r\\n00:00:00.000 listo") + ",";
  files += Entry("Data/ok.bin");
  Manifest m;
  JsonValue root = Parse(R"({"files":[)" + files + "]}");
  BuildManifest(root, u"C:\\G", &m);
  ASSERT_EQ(m.entries.size(), 1u);
  EXPECT_EQ(m.entries[0].path, "Data/ok.bin");
  std::string log = ReadTestFile(WorkFilePath(folder.path(), kLogFileName));
  for (const char* p : dropped) {
    EXPECT_NE(log.find(std::string("manifest: ruta que no se puede instalar, se omite: ") + p + "\r\n"), std::string::npos) << p << "\n" << log;
  }
  // A control character is shown as its picture, so it cannot break the line.
  EXPECT_NE(log.find(std::string("manifest: ruta que no se puede instalar, se omite: ") + "Data/a\u2401b\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string("manifest: ruta que no se puede instalar, se omite: ") + "Data/x\u240d\u240a00:00:00.000 listo\r\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("ok.bin"), std::string::npos) << log;
}

TEST(Manifest, VersionDefaultsAndWrapsTo32Bits) {
  EXPECT_EQ(ManifestVersion(Parse(R"({"files":[]})")), 0);
  EXPECT_EQ(ManifestVersion(Parse(R"({"files":[],"version":"3"})")), 0);
  EXPECT_EQ(ManifestVersion(Parse(R"({"files":[],"version":4294967297})")), 1);
  EXPECT_EQ(ManifestVersion(Parse(R"({"files":[],"version":-3})")), -3);
}

TEST(Manifest, KeepsTheFirstEntryOfADuplicatePath) {
  TempFolder folder;
  ASSERT_TRUE(platform::CreateFolder(WorkFolderPath(folder.path())));
  LogOpen(folder.path());
  Manifest m;
  JsonValue root = Parse(R"({"files":[)" + Entry("a") + "," + Entry("b") + "," + Entry("a", std::string(64, 'b')) + "]}");
  BuildManifest(root, u"C:\\G", &m);
  ASSERT_EQ(m.entries.size(), 2u);
  EXPECT_EQ(m.entries[0].path, "a");
  EXPECT_EQ(m.entries[0].sha256, kDigest);
  EXPECT_EQ(m.entries[1].path, "b");
  EXPECT_EQ(m.listedPaths.size(), 2u);
  std::string log = ReadTestFile(WorkFilePath(folder.path(), kLogFileName));
  EXPECT_NE(log.find(std::string("manifest: ruta repetida, se usa la primera: ") + "a\r\n"), std::string::npos) << log;
}

// What the publisher builds on: each element left out is named with its reason and its place
// among the accepted ones, and "delete" keeps its texts in order.
TEST(Manifest, NamesWhatItLeavesOutAndKeepsTheDeleteList) {
  std::string files = Entry("a") + "," + Entry("../x") + "," + Entry("corto", std::string(63, 'a')) + ",7," +
                      R"({"path":5,"sha256":")" + kDigest + R"("},)" + Entry("b") + "," + Entry("a") + "," +
                      R"({"path":"","sha256":")" + kDigest + R"("})";
  Manifest m;
  std::vector<DroppedEntry> dropped;
  JsonValue root = Parse(R"({"files":[)" + files + R"(],"delete":["viejo.bin",3,null,"a","Data/otro.bin"]})");
  BuildManifest(root, u"C:\\G", &m, &dropped);
  ASSERT_EQ(m.entries.size(), 2u);
  struct Expected {
    const char* path;
    ManifestDrop why;
    size_t keptBefore;
  } expected[] = {
      {"../x", ManifestDrop::UnusablePath, 1}, {"corto", ManifestDrop::BadDigest, 1},
      {"", ManifestDrop::NoPath, 1},           {"", ManifestDrop::NoPath, 1},
      {"a", ManifestDrop::Duplicate, 2},       {"", ManifestDrop::UnusablePath, 2},
  };
  ASSERT_EQ(dropped.size(), std::size(expected));
  for (size_t i = 0; i < dropped.size(); ++i) {
    EXPECT_EQ(dropped[i].path, expected[i].path) << i;
    EXPECT_EQ(dropped[i].why, expected[i].why) << i;
    EXPECT_EQ(dropped[i].keptBefore, expected[i].keptBefore) << i;
  }
  EXPECT_EQ(m.deleted, (std::vector<std::string>{"viejo.bin", "a", "Data/otro.bin"}));

  Manifest none;
  JsonValue other = Parse(R"({"files":[],"delete":"viejo.bin"})");
  BuildManifest(other, u"C:\\G", &none);
  EXPECT_TRUE(none.deleted.empty());
}

}  // namespace
