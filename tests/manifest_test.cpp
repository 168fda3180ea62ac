#include "engine/manifest.h"

#include <gtest/gtest.h>

#include <string>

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
  BuildManifest(Parse(R"({"files":5,"version":2})"), u"C:\\G", &m);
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
  BuildManifest(Parse(R"({"version":12.9,"files":[)" + files + "]}"), u"C:\\Game", &m);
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

TEST(Manifest, VersionDefaultsAndWrapsTo32Bits) {
  EXPECT_EQ(ManifestVersion(Parse(R"({"files":[]})")), 0);
  EXPECT_EQ(ManifestVersion(Parse(R"({"files":[],"version":"3"})")), 0);
  EXPECT_EQ(ManifestVersion(Parse(R"({"files":[],"version":4294967297})")), 1);
  EXPECT_EQ(ManifestVersion(Parse(R"({"files":[],"version":-3})")), -3);
}

TEST(Manifest, KeepsDuplicatePathsInOrder) {
  Manifest m;
  BuildManifest(Parse(R"({"files":[)" + Entry("a") + "," + Entry("a") + "]}"), u"C:\\G", &m);
  EXPECT_EQ(m.entries.size(), 2u);
  EXPECT_EQ(m.listedPaths.size(), 1u);
}

}  // namespace
