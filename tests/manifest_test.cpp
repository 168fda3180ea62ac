/*
 * Checks how a manifest document becomes a Manifest record: which elements are kept, which are
 * dropped and why, and what is logged about them. The first tests parse the text into a JSON tree
 * and hand it to BuildManifest. The later ones run the same text through ReadManifest, which takes
 * it without a tree, and demand an identical record from both routes. The tests that look at the
 * log must create the work folder and call LogOpen before building the manifest, since the
 * messages go to a log shared by the process.
 */
#include "records/manifest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "records/manifest_reader.h"
#include "records/messages.h"
#include "helpers/temp_folder.h"
#include "support/log.h"
#include "support/text.h"
#include "support/work_folder.h"

// What a failed comparison shows of the records, in words rather than bytes.
void PrintTo(const ManifestEntry& entry, std::ostream* os) {
  *os << "{" << entry.path << ", " << entry.sha256 << ", " << entry.size << ", " << entry.csize << ", "
      << WideToUtf8(entry.localPath) << "}";
}

// GoogleTest finds these overloads by argument-dependent lookup, so they stay outside the
// anonymous namespace below. The reason is shown as its number.
void PrintTo(const DroppedEntry& entry, std::ostream* os) {
  *os << "{" << entry.path << ", why " << (int)entry.why << ", after " << entry.keptBefore << "}";
}

namespace {

// 64 characters is the length of a SHA-256 digest in hex, the length an element needs in order to
// be kept.
const std::string kDigest(64, 'a');

// A text that does not parse is reported here, but the test goes on with whatever v then holds.
JsonValue Parse(const std::string& text) {
  JsonValue v;
  EXPECT_TRUE(ParseDocument(text.data(), text.size(), &v)) << text;
  return v;
}

// path and sha are pasted in unescaped, so a caller must write them as JSON source: a backslash in
// the path has to arrive here as two.
std::string Entry(const std::string& path, const std::string& sha = kDigest) {
  return R"({"path":")" + path + R"(","sha256":")" + sha + R"(","size":3,"csize":2})";
}

// A root is usable when it is an object with a "files" member, whatever that member's kind. With
// "files":5 the manifest is simply empty and its version is still read.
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
  // Covers steps up or in place, absolute and drive paths, backslashes, and empty components,
  // including a trailing slash and the empty path. "a\\\\b" reaches the parser as a\\b and is
  // decoded to a\b.
  const char* dropped[] = {"../x", "Data/../x", "./x", "Data/./x", "/x", "a\\\\b", "C:x", "a//b", "a/", ""};
  std::string files;
  for (const char* p : dropped) files += Entry(p) + ",";
  files += Entry("short", std::string(63, 'a')) + ",";
  files += Entry("long", std::string(65, 'a')) + ",";
  // Elements that are no objects, and an object without a path, are passed over without ending the
  // list.
  files += R"(7,"text",{"sha256":")" + kDigest + R"("},)";
  files += Entry("Data/ok.bin") + ",";
  // Of the digest only the length is checked: 64 letters Z are kept, while 63 or 65 valid digits
  // are not.
  files += Entry("nothex", std::string(64, 'Z')) + ",";
  // Missing sizes do not drop an element; both read as 0.
  files += R"({"path":"nosize","sha256":")" + kDigest + R"("})";

  Manifest m;
  JsonValue root = Parse(R"({"version":12.9,"files":[)" + files + "]}");
  BuildManifest(root, u"C:\\Game", &m);
  EXPECT_EQ(m.version, 12);
  ASSERT_EQ(m.entries.size(), 3u);
  EXPECT_EQ(m.entries[0].path, "Data/ok.bin");
  // The manifest's forward slashes become backslashes in the local path, while path keeps the text
  // as listed.
  EXPECT_EQ(m.entries[0].localPath, u"C:\\Game\\Data\\ok.bin");
  EXPECT_EQ(m.entries[0].size, 3);
  EXPECT_EQ(m.entries[0].csize, 2);
  EXPECT_EQ(m.entries[1].path, "nothex");
  EXPECT_EQ(m.entries[2].size, 0);
  EXPECT_EQ(m.entries[2].csize, 0);
  EXPECT_EQ(m.listedPaths.size(), 3u);
  EXPECT_EQ(m.listedPaths.count("Data/ok.bin"), 1u);
  // Dropped paths must stay out of listedPaths as well, or the set would name files that have no
  // entry.
  EXPECT_EQ(m.listedPaths.count("../x"), 0u);
}

// Each dropped path leaves a line in the log, so that a Linux run shows what a Windows run drops.
TEST(Manifest, LogsEveryPathItCannotInstall) {
  TempFolder folder;
  // The folder comes before LogOpen because the log does not recreate a missing one, and its lines
  // would be lost.
  ASSERT_TRUE(platform::CreateFolder(WorkFolderPath(folder.path())));
  LogOpen(folder.path());
  // Besides the step upwards these are names Windows cannot store as written: the device name CON
  // even with an extension, names ending in a dot or a space, and the characters ? and *.
  const char* dropped[] = {"../x", "Data/CON.txt", "Data/.../x", "Data/weird..name.", "Data/a ", "Data/a?b", "Data/a*b"};
  std::string files;
  for (const char* p : dropped) files += Entry(p) + ",";
  files += Entry("Data/a\\u0001b") + ",";
  // Decoded, this path holds a CR LF followed by what looks like a time stamp. Written raw, it
  // would appear in the log as a separate, genuine line.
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
  // An accepted path leaves no line, so the log names just the problems.
  EXPECT_EQ(log.find("ok.bin"), std::string::npos) << log;
}

// A missing version and one given as a string both read as 0. 4294967297 is 2^32 + 1, so cutting
// it to 32 bits leaves 1.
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
  // The two entries for "a" differ in their digest, which shows that the first one was kept and
  // not overwritten.
  EXPECT_EQ(m.entries[0].sha256, kDigest);
  EXPECT_EQ(m.entries[1].path, "b");
  EXPECT_EQ(m.listedPaths.size(), 2u);
  std::string log = ReadTestFile(WorkFilePath(folder.path(), kLogFileName));
  EXPECT_NE(log.find(std::string("manifest: ruta repetida, se usa la primera: ") + "a\r\n"), std::string::npos) << log;
}

// What the publisher builds on: each element left out is named with its reason and its place
// among the accepted ones, and "delete" keeps its texts in order.
TEST(Manifest, NamesWhatItLeavesOutAndKeepsTheDeleteList) {
  // keptBefore counts the elements accepted so far. "a" is kept, so the four drops after it carry
  // 1; "b" is kept, so the repeated "a" and the empty path carry 2. The number 7 and the numeric
  // path count as NoPath, whereas an empty string is a path that cannot be used.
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
  // Must stop the test on a mismatch, because the loop below indexes expected by the size of
  // dropped.
  ASSERT_EQ(dropped.size(), std::size(expected));
  for (size_t i = 0; i < dropped.size(); ++i) {
    EXPECT_EQ(dropped[i].path, expected[i].path) << i;
    EXPECT_EQ(dropped[i].why, expected[i].why) << i;
    EXPECT_EQ(dropped[i].keptBefore, expected[i].keptBefore) << i;
  }
  // Elements that are not strings are skipped. "a" stays in the list although it is also among the
  // files, so the reader does not settle that conflict.
  EXPECT_EQ(m.deleted, (std::vector<std::string>{"viejo.bin", "a", "Data/otro.bin"}));

  Manifest none;
  // A "delete" that is a string instead of a list counts as no list at all.
  JsonValue other = Parse(R"({"files":[],"delete":"viejo.bin"})");
  BuildManifest(other, u"C:\\G", &none);
  EXPECT_TRUE(none.deleted.empty());
}

// The manifest as the launcher reads it, straight from the text, and as the tree gives it.
struct Reading {
  bool accepted = false;
  Manifest manifest;
  std::vector<DroppedEntry> dropped;
};

Reading ThroughTheTree(const std::string& text) {
  Reading reading;
  JsonValue root;
  // Acceptance covers both the syntax and the root's shape, so a well-formed list or an object
  // without "files" is refused here. BuildManifest is then not called and the record stays empty.
  reading.accepted = ParseManifestDocument(text, &root);
  if (reading.accepted) BuildManifest(root, u"C:\\G", &reading.manifest, &reading.dropped);
  return reading;
}

Reading FromTheText(const std::string& text) {
  Reading reading;
  // What the record held before is replaced, and a refused text leaves it empty.
  reading.manifest.version = 99;
  reading.manifest.deleted = {"antes"};
  reading.dropped = {{"antes", ManifestDrop::NoPath, 0}};
  reading.accepted = ReadManifest(text, u"C:\\G", &reading.manifest, &reading.dropped);
  return reading;
}

// The text reader's record, after checking that it is the tree's, field by field.
Reading ReadBothWays(const std::string& text) {
  Reading tree = ThroughTheTree(text);
  Reading read = FromTheText(text);
  EXPECT_EQ(read.accepted, tree.accepted);
  EXPECT_EQ(read.manifest.version, tree.manifest.version);
  EXPECT_EQ(read.manifest.entries, tree.manifest.entries);
  EXPECT_EQ(read.manifest.listedPaths, tree.manifest.listedPaths);
  EXPECT_EQ(read.manifest.deleted, tree.manifest.deleted);
  EXPECT_EQ(read.dropped, tree.dropped);
  if (!read.accepted) {
    // An error late in the text, after good entries were already read, must not leave those
    // entries behind.
    EXPECT_TRUE(read.manifest == Manifest());
    EXPECT_TRUE(read.dropped.empty());
  }
  // Read only to check the paths, as the session reads: the same record and the same elements
  // left out, without the local paths.
  Manifest checked;
  std::vector<DroppedEntry> checkedDropped;
  // With LocalPaths::Checked an entry whose path is unusable is still dropped, but kept entries
  // carry an empty localPath.
  EXPECT_EQ(ReadManifest(text, u"C:\\G", &checked, &checkedDropped, LocalPaths::Checked), read.accepted);
  Manifest withoutPaths = read.manifest;
  for (size_t i = 0; i < withoutPaths.entries.size(); ++i) {
    ManifestEntry& entry = withoutPaths.entries[i];
    EXPECT_FALSE(entry.localPath.empty());
    std::u16string scratch;
    // The expectations above do not stop on a difference in length, so the index is checked before
    // use.
    if (i < checked.entries.size()) {
      // The path left out of the record can be worked out later from the entry and the same root.
      // It must equal the one stored by the full reading.
      EXPECT_EQ(EntryLocalPath(checked.entries[i], u"C:\\G", &scratch), entry.localPath);
    }
    // Once compared, the path is cleared so that the whole records can be compared in one step
    // below.
    entry.localPath.clear();
  }
  EXPECT_EQ(checked, withoutPaths);
  EXPECT_EQ(checkedDropped, read.dropped);
  return read;
}

std::string Nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// For a count of 3 the text starts as 7 commas. The brackets take both ends and zeros take indexes
// 1, 3 and 5, giving "[0,0,0]". The count must be at least 1, because with 0 both brackets would
// fall on the same byte.
std::string ZerosList(size_t count) {
  std::string text(count * 2 + 1, ',');
  text.front() = '[';
  for (size_t i = 1; i < text.size(); i += 2) text[i] = '0';
  text.back() = ']';
  return text;
}

// The launcher reads the manifest from its text without the tree; on every text it must take what
// the tree took and refuse what the tree refused, with the same record. What the tree says is
// checked too, so that the two cannot agree on a wrong answer.
TEST(Manifest, TextReaderGivesTheTreesRecord) {
  // Depth is counted from the root and may reach 64. An element of "files" already sits at depth
  // 3, so a member of it may nest 61 more lists and 62 is refused. A member of the root has one
  // level above it, so 63 fit and 64 do not.
  const std::string a = Entry("a"), b = Entry("b"), c = Entry("c");
  const std::string digest = "\"sha256\":\"" + kDigest + "\"";
  // The values of {"files":[a],"pad":[...]} besides pad's zeros: the root, the list, the element
  // and its four members, and pad's list.
  const size_t zerosAtTheCap = (size_t)kMaxJsonValues - 8;
  struct Case {
    const char* what;
    std::string text;
    // The whole text decides this: a fault after a complete "files" list still refuses the
    // document.
    bool accepted;
    size_t entries;
    // For a repeated member the first occurrence counts even when its kind is wrong. With "path":5
    // before "path":"a" the element is dropped, not rescued by the second.
    size_t dropped;
    // 0 when the first "version" is missing or no number. 1e400 is infinite and saturates at the
    // largest 64-bit integer, whose low 32 bits are all ones, hence -1.
    int32_t version;
  } cases[] = {
      {"the publisher's order", R"({"version":3,"files":[)" + a + "," + b + R"(],"delete":["x"]})", true, 2, 0, 3},
      {"delete first, version last", R"({"delete":["x",1,"y"],"files":[)" + a + R"(],"version":4})", true, 1, 0, 4},
      {"white space everywhere", " \r\n{ \"files\" :\t[ " + a + " ] , \"version\" : 5 }\n ", true, 1, 0, 5},
      {"the first of two lists", R"({"files":[)" + a + R"(],"files":[)" + b + "," + c + "]}", true, 1, 0, 0},
      {"a first files that is no list", R"({"files":5,"files":[)" + a + "]}", true, 0, 0, 0},
      {"files empty", R"({"files":[]})", true, 0, 0, 0},
      {"files null", R"({"files":null,"version":1})", true, 0, 0, 1},
      {"the first of two versions", R"({"version":2,"files":[],"version":3})", true, 0, 0, 2},
      {"a version in a text", R"({"version":"3","files":[]})", true, 0, 0, 0},
      {"a version in an object, then a number", R"({"version":{"v":1},"version":5,"files":[]})", true, 0, 0, 0},
      {"version 12.9", R"({"version":12.9,"files":[]})", true, 0, 0, 12},
      {"version 1e3", R"({"files":[],"version":1e3})", true, 0, 0, 1000},
      {"version cut to 32 bits", R"({"files":[],"version":4294967297})", true, 0, 0, 1},
      {"version -3", R"({"files":[],"version":-3})", true, 0, 0, -3},
      {"version far too large", R"({"files":[],"version":1e400})", true, 0, 0, -1},
      {"the first of two delete lists", R"({"files":[],"delete":["a"],"delete":["b"]})", true, 0, 0, 0},
      {"a delete text", R"({"files":[],"delete":"a"})", true, 0, 0, 0},
      {"delete with lists and objects", R"({"files":[],"delete":[["a"],{"b":"c"},"d",null,"e\u00e9"]})", true, 0, 0, 0},
      {"members of an element in any order", R"({"files":[{"csize":2,"size":3,)" + digest + R"(,"path":"a"}]})", true, 1, 0, 0},
      {"the first path a number", R"({"files":[{"path":5,"path":"a",)" + digest + "}]}", true, 0, 1, 0},
      {"the first of two paths", R"({"files":[{"path":"a","path":"b",)" + digest + "}]}", true, 1, 0, 0},
      {"the first digest too short", R"({"files":[{"path":"a","sha256":"ab",)" + digest + "}]}", true, 0, 1, 0},
      {"the first size a text", R"({"files":[{"path":"a",)" + digest + R"(,"size":"7","size":7}]})", true, 1, 0, 0},
      {"a path one level down", R"({"files":[{"x":{"path":"a"},)" + digest + "}]}", true, 0, 1, 0},
      {"elements that are no objects", R"({"files":[7,"a",null,true,[)" + a + "]]}", true, 0, 5, 0},
      {"a path twice", R"({"files":[)" + a + "," + b + "," + a + "]}", true, 2, 1, 0},
      {"escaped paths",
       R"({"files":[{"p\u0061th":"Data\/x.bin",)" + digest + R"(},{"path":"\u0044ata/\u00e9\ud83d\ude00.bin",)" + digest +
           R"(},{"path":"Data/a\u0000b",)" + digest + R"(},{"path":"Data\\x",)" + digest + "}]}",
       true, 2, 2, 0},
      {"an unused member of every kind", R"({"x":{"a":[1,{"b":null}],"c":"\n"},"files":[)" + a + R"(],"y":[true,false]})",
       true, 1, 0, 0},
      {"an element nested to the depth cap", R"({"files":[{"x":)" + Nested(61) + R"(,"path":"a",)" + digest + "}]}", true, 1,
       0, 0},
      {"an unused member nested to the depth cap", R"({"files":[],"pad":)" + Nested(63) + "}", true, 0, 0, 0},
      {"values up to the cap", R"({"files":[)" + a + R"(],"pad":)" + ZerosList(zerosAtTheCap) + "}", true, 1, 0, 0},

      {"no text", "", false, 0, 0, 0},
      {"white space", " \n", false, 0, 0, 0},
      {"a list", "[" + a + "]", false, 0, 0, 0},
      {"a text", R"("files")", false, 0, 0, 0},
      {"null", "null", false, 0, 0, 0},
      {"no files", R"({"version":3})", false, 0, 0, 0},
      {"files one level down", R"({"x":{"files":[]}})", false, 0, 0, 0},
      {"files as a text of its name", R"({"\"files\"":[]})", false, 0, 0, 0},
      {"cut inside the list", R"({"files":[)" + a + ",", false, 0, 0, 0},
      {"cut after the list", R"({"files":[)" + a + "]", false, 0, 0, 0},
      {"a comma before the brace", R"({"files":[)" + a + "],}", false, 0, 0, 0},
      {"a comma before the bracket", R"({"files":[)" + a + ",]}", false, 0, 0, 0},
      {"bytes after the object", R"({"files":[)" + a + "]}x", false, 0, 0, 0},
      {"a second object", R"({"files":[)" + a + "]}{}", false, 0, 0, 0},
      {"a broken delete list", R"({"files":[)" + a + R"(],"delete":[,]})", false, 0, 0, 0},
      {"a broken escape after files", R"({"files":[)" + a + R"(],"x":"\q"})", false, 0, 0, 0},
      {"a broken literal after files", R"({"files":[)" + a + R"(],"x":tru})", false, 0, 0, 0},
      {"a broken element after good ones", R"({"files":[)" + a + "," + b + R"(,{"path":"c",}]})", false, 0, 0, 0},
      {"a member without its colon", R"({"files":[{"path":"a" )" + digest + "}]}", false, 0, 0, 0},
      {"a broken value in an unused member", R"({"files":[)" + a + R"(],"x":{"a":[1 2]}})", false, 0, 0, 0},
      {"an element past the depth cap", R"({"files":[{"x":)" + Nested(62) + R"(,"path":"a",)" + digest + "}]}", false, 0, 0,
       0},
      {"an unused member past the depth cap", R"({"files":[],"pad":)" + Nested(64) + "}", false, 0, 0, 0},
      {"one value past the cap", R"({"files":[)" + a + R"(],"pad":)" + ZerosList(zerosAtTheCap + 1) + "}", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reading read = ReadBothWays(c.text);
    EXPECT_EQ(read.accepted, c.accepted);
    EXPECT_EQ(read.manifest.entries.size(), c.entries);
    EXPECT_EQ(read.dropped.size(), c.dropped);
    EXPECT_EQ(read.manifest.version, c.version);
  }
}

// Sizes are read like every number of the documents: as a double, truncated toward zero.
TEST(Manifest, TextReaderReadsSizesAsTheTreeDoes) {
  struct Case {
    // Pasted into the document as raw JSON, so strings bring their own quotes, and lists and
    // objects can be tried as well.
    const char* token;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it comes back as 2^53.
    // Infinities are clamped to the ends of the 64-bit range, and a value that is no number gives
    // 0.
    int64_t size;
  } cases[] = {
      {"1e3", 1000},
      {"-0", 0},
      {"2.9", 2},
      {"-2.9", -2},
      {"+5", 5},
      {".5", 0},
      {"1-2", 1},
      {"--", 0},
      {"9007199254740993", 9007199254740992},
      {"1e400", INT64_MAX},
      {"-1e400", INT64_MIN},
      {R"("7")", 0},
      {"true", 0},
      {"null", 0},
      {"[7]", 0},
      {R"({"size":7})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    std::string text = R"({"files":[{"path":"a","sha256":")" + kDigest + R"(","size":)" + c.token + R"(,"csize":)" +
                       c.token + "}]}";
    Reading read = ReadBothWays(text);
    // However odd its size, the element is kept; a size is no reason to drop a file.
    ASSERT_EQ(read.manifest.entries.size(), 1u);
    EXPECT_EQ(read.manifest.entries[0].size, c.size);
    EXPECT_EQ(read.manifest.entries[0].csize, c.size);
  }
}

}  // namespace
