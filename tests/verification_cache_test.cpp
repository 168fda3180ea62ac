#include "records/verification_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "helpers/temp_folder.h"
#include "support/work_folder.h"

namespace {

constexpr char kDigestA[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class VerificationCacheThreadsSha256 : public ::testing::Test {
 protected:
  std::u16string WorkFolder() const { return WorkFolderPath(folder_.path()); }
  TempFolder folder_;
};

TEST_F(VerificationCacheThreadsSha256, LinesAreReadAsTheFileGivesThem) {
  std::string longPath(3000, 'x');
  struct Case {
    const char* name;
    std::string text;
    VerificationCache expected;
  } cases[] = {
      {"one record", "v7\n10\t20\tabc\tData/a.bin\n", {{"Data/a.bin", {10, 20, "abc"}}}},
      {"version line, empty line, lines with fewer than three tabs",
       "v0\n\n1\t2\tdigest\n1\t2\n1\n5\t6\td\tkept\n",
       {{"kept", {5, 6, "d"}}}},
      {"a line starting with v is skipped even with tabs", "v1\t2\t3\tx\n", {}},
      {"the later line for a path wins", "1\t2\told\tp\n3\t4\tnew\tp\n", {{"p", {3, 4, "new"}}}},
      {"numbers are their leading digits, none reads as 0",
       "12abc\t 34x\td\tp\nabc\t\td\tq\n",
       {{"p", {12, 34, "d"}}, {"q", {0, 0, "d"}}}},
      {"the full range of 64 bits", "18446744073709551615\t133485408000000000\td\tp\n",
       {{"p", {18446744073709551615ULL, 133485408000000000ULL, "d"}}}},
      {"CR LF of a file edited on Windows", "1\t2\td\tData/win.bin\r\n", {{"Data/win.bin", {1, 2, "d"}}}},
      {"further tabs belong to the path", "1\t2\td\ta\tb\n", {{"a\tb", {1, 2, "d"}}}},
      {"digest taken as it is", "1\t2\tNOT A DIGEST\tp\n", {{"p", {1, 2, "NOT A DIGEST"}}}},
      {"last line without a line end", "1\t2\td\tlast", {{"last", {1, 2, "d"}}}},
      {"non-ASCII paths are bytes", "1\t2\td\tData/ni\xc3\xb1o.bin\n", {{"Data/ni\xc3\xb1o.bin", {1, 2, "d"}}}},
      {"a long line is read whole", "1\t2\td\t" + longPath + "\n3\t4\te\tnext\n",
       {{longPath, {1, 2, "d"}}, {"next", {3, 4, "e"}}}},
      {"a line over 64 KiB is skipped whole, not in pieces",
       "1\t2\td\t" + std::string(70000, 'y') + "\t5\t6\tf\tpiece\n3\t4\te\tnext\n", {{"next", {3, 4, "e"}}}},
      {"a NUL byte stays inside its line", std::string("1\t2\td\ta\0b\n3\t4\te\tc\n", 18),
       {{std::string("a\0b", 3), {1, 2, "d"}}, {"c", {3, 4, "e"}}}},
  };
  for (const Case& c : cases) {
    WriteTestFile(CacheFilePath(folder_.path()), c.text);
    VerificationCache cache;
    LoadCache(folder_.path(), &cache);
    EXPECT_EQ(cache, c.expected) << c.name;
  }
}

// Whatever a load gives, a save writes it so that the next load gives it again: a record near the
// old 2,047-byte piece size came back as two.
TEST_F(VerificationCacheThreadsSha256, WhatALoadGivesSurvivesASaveAndALoad) {
  const std::string cases[] = {
      "\t\t\t" + std::string(2044, 'p') + "\n",
      "  7\t 8\td\t" + std::string(2040, 'q') + "\r\n",
      "1\t2\td\tpath\twith\ttabs\rinside\n",
  };
  for (const std::string& text : cases) {
    WriteTestFile(CacheFilePath(folder_.path()), text);
    VerificationCache first;
    LoadCache(folder_.path(), &first);
    ASSERT_EQ(first.size(), 1u) << text.substr(0, 40);
    SaveCache(folder_.path(), first, 3);
    VerificationCache second;
    LoadCache(folder_.path(), &second);
    EXPECT_EQ(second, first) << text.substr(0, 40);
  }
}

TEST_F(VerificationCacheThreadsSha256, MissingFileLoadsNothingAndKeepsWhatWasThere) {
  VerificationCache cache = {{"p", {1, 2, "d"}}};
  LoadCache(folder_.path(), &cache);
  EXPECT_EQ(cache, (VerificationCache{{"p", {1, 2, "d"}}}));
}

TEST_F(VerificationCacheThreadsSha256, SaveWritesTheVersionThenRecordsInPathByteOrder) {
  VerificationCache cache = {
      {"a.bin", {3, 133485408001234567ULL, kDigestA}},
      {"Data/ni\xc3\xb1o.bin", {0, 1, "e3b0"}},
      {"B.bin", {18446744073709551615ULL, 0, ""}},
      {"\xc3\xa9.bin", {7, 8, "f"}},
  };
  SaveCache(folder_.path(), cache, 412);
  EXPECT_EQ(ReadTestFile(CacheFilePath(folder_.path())),
            std::string("v412\n") +
                "18446744073709551615\t0\t\tB.bin\n"
                "0\t1\te3b0\tData/ni\xc3\xb1o.bin\n"
                "3\t133485408001234567\t" + kDigestA + "\ta.bin\n"
                "7\t8\tf\t\xc3\xa9.bin\n");
  EXPECT_FALSE(platform::PathExists(CacheFilePath(folder_.path()) + u".tmp"));

  VerificationCache loaded;
  LoadCache(folder_.path(), &loaded);
  EXPECT_EQ(loaded, cache);
}

TEST_F(VerificationCacheThreadsSha256, SaveReplacesTheOldFileAndWritesMidSessionVersionZero) {
  SaveCache(folder_.path(), {{"old", {1, 1, "d"}}}, 7);
  SaveCache(folder_.path(), {{"new", {2, 2, "d"}}}, 0);
  EXPECT_EQ(ReadTestFile(CacheFilePath(folder_.path())), "v0\n2\t2\td\tnew\n");
  SaveCache(folder_.path(), {}, -3);
  EXPECT_EQ(ReadTestFile(CacheFilePath(folder_.path())), "v-3\n");
}

TEST_F(VerificationCacheThreadsSha256, SaveWhoseTemporaryFileCannotBeOpenedChangesNothing) {
  // A folder under the temporary file's name cannot be opened as a file.
  ASSERT_TRUE(platform::CreateFolder(WorkFolder()));
  ASSERT_TRUE(platform::CreateFolder(CacheFilePath(folder_.path()) + u".tmp"));
  SaveCache(folder_.path(), {{"new", {2, 2, "d"}}}, 8);
  EXPECT_FALSE(platform::PathExists(CacheFilePath(folder_.path())));

  platform::RemoveTree(CacheFilePath(folder_.path()) + u".tmp");
  SaveCache(folder_.path(), {{"old", {1, 1, "d"}}}, 7);
  ASSERT_TRUE(platform::CreateFolder(CacheFilePath(folder_.path()) + u".tmp"));
  SaveCache(folder_.path(), {{"new", {2, 2, "d"}}}, 8);
  EXPECT_EQ(ReadTestFile(CacheFilePath(folder_.path())), "v7\n1\t1\td\told\n");
}

TEST_F(VerificationCacheThreadsSha256, SaveCreatesTheWorkFolder) {
  ASSERT_FALSE(platform::PathExists(WorkFolder()));
  SaveCache(folder_.path(), {{"p", {1, 2, "d"}}}, 1);
  EXPECT_EQ(ReadTestFile(CacheFilePath(folder_.path())), "v1\n1\t2\td\tp\n");
}

// The saves of one download phase: a whole save, then the records set since each save added to
// its journal. However the additions fall, the file reads back as the cache was at the last save,
// and the cache file itself, all that a program without journals reads, stays the whole save's.
TEST_F(VerificationCacheThreadsSha256, SavedChangesReadBackAsTheCacheWas) {
  struct Step {
    std::vector<std::pair<std::string, CacheRecord>> set;  // then saved as changes
  };
  struct Case {
    const char* name;
    VerificationCache before;  // saved whole first
    std::vector<Step> steps;
  } cases[] = {
      {"additions to an empty cache", {}, {{{{"a", {1, 2, "d1"}}, {"b", {3, 4, "d2"}}}}, {{{"c", {5, 6, "d3"}}}}}},
      {"a record replaced by a later addition",
       {{"a", {1, 1, "old"}}, {"keep", {9, 9, "k"}}},
       {{{{"a", {2, 2, "new"}}}}, {{{"a", {3, 3, "newer"}}, {"b", {4, 4, "e"}}}}}},
      {"the same path twice in one save", {}, {{{{"p", {1, 1, "x"}}, {"p", {2, 2, "y"}}}}}},
      {"nothing recorded since", {{"a", {1, 2, "d"}}}, {{{}}, {{}}}},
      {"paths in no byte order",
       {{"\xc3\xa9", {1, 1, "u"}}},
       {{{{"z", {2, 2, "z"}}, {"B", {3, 3, "b"}}, {"a\tb", {4, 4, "t"}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RemoveTree(WorkFolder());
    VerificationCache cache = c.before;
    SavedCache saved = SaveCache(folder_.path(), cache, 0);
    ASSERT_TRUE(saved.whole);
    std::string wholeSave = ReadTestFile(CacheFilePath(folder_.path()));
    for (const Step& step : c.steps) {
      std::vector<std::string> changed;
      for (const auto& [path, record] : step.set) {
        cache.insert_or_assign(path, record);
        changed.push_back(path);
      }
      SaveCacheChanges(folder_.path(), cache, changed, &saved);
      VerificationCache loaded;
      LoadCache(folder_.path(), &loaded);
      EXPECT_EQ(loaded, cache);
      EXPECT_EQ(ReadTestFile(CacheFilePath(folder_.path())), wholeSave);
    }

    // What an older launcher reads: the cache file alone, as the whole save wrote it.
    TempFolder older;
    WriteTestFile(CacheFilePath(older.path()), wholeSave);
    VerificationCache seen;
    LoadCache(older.path(), &seen);
    EXPECT_EQ(seen, c.before);

    // The session's last save is whole again, and takes the journal's place.
    SaveCache(folder_.path(), cache, 9);
    EXPECT_FALSE(platform::PathExists(CacheJournalPath(folder_.path())));
    VerificationCache loaded;
    LoadCache(folder_.path(), &loaded);
    EXPECT_EQ(loaded, cache);
  }
}

// A journal counts only beside the cache file it was started for, and only with lines that reached
// their line end: anything else could bring back a record the cache file dropped, or read the
// start of a path as a record of another file.
TEST_F(VerificationCacheThreadsSha256, AJournalCountsOnlyWhereItBelongsAndWhenComplete) {
  const VerificationCache whole = {{"a", {1, 1, "whole"}}, {"b", {2, 2, "whole"}}};
  struct Case {
    const char* name;
    std::function<void(const std::u16string& cacheFile, const std::u16string& journal)> damage;
    VerificationCache expected;
  } cases[] = {
      {"as saved",
       [](auto&, auto&) {},
       {{"a", {5, 5, "added"}}, {"b", {2, 2, "whole"}}, {"data/file.txt.bak", {7, 7, "bak"}}}},
      {"its last line cut short",
       [](auto&, const std::u16string& journal) {
         std::string text = ReadTestFile(journal);
         WriteTestFile(journal, text.substr(0, text.size() - 5));
       },
       {{"a", {5, 5, "added"}}, {"b", {2, 2, "whole"}}}},
      {"the cache file rewritten by a launcher that keeps no journal",
       [](const std::u16string& cacheFile, auto&) { WriteTestFile(cacheFile, "v3\n1\t1\tolder\ta\n"); },
       {{"a", {1, 1, "older"}}}},
      {"the cache file gone",
       [](const std::u16string& cacheFile, auto&) { platform::DeleteRegularFile(cacheFile); },
       {}},
      {"its first line cut short",
       [](auto&, const std::u16string& journal) { WriteTestFile(journal, ReadTestFile(journal).substr(0, 6)); },
       whole},
      {"its first line not the cache file's",
       [](auto&, const std::u16string& journal) {
         std::string text = ReadTestFile(journal);
         WriteTestFile(journal, "base\t0\t0" + text.substr(text.find('\n')));
       },
       whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RemoveTree(WorkFolder());
    VerificationCache cache = whole;
    SavedCache saved = SaveCache(folder_.path(), cache, 0);
    cache["a"] = {5, 5, "added"};
    SaveCacheChanges(folder_.path(), cache, {"a"}, &saved);
    // Its truncation to its own start would name another file of the installation.
    cache["data/file.txt.bak"] = {7, 7, "bak"};
    SaveCacheChanges(folder_.path(), cache, {"data/file.txt.bak"}, &saved);
    c.damage(CacheFilePath(folder_.path()), CacheJournalPath(folder_.path()));
    VerificationCache loaded;
    LoadCache(folder_.path(), &loaded);
    EXPECT_EQ(loaded, c.expected);
  }
}

// A journal that cannot be written leaves the saves whole, as they were before there were journals.
TEST_F(VerificationCacheThreadsSha256, SavesAreWholeWhenTheJournalCannotBeWritten) {
  // A folder in the journal's place can be neither removed nor opened as a file.
  enum class Blocked { Never, BeforeTheWholeSave, AfterIt };
  struct Case {
    const char* name;
    bool wholeSaveFirst;
    Blocked blocked;
  } cases[] = {
      {"no whole save before", false, Blocked::Never},
      {"journal blocked before the whole save", true, Blocked::BeforeTheWholeSave},
      {"journal blocked after the whole save", true, Blocked::AfterIt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RemoveTree(WorkFolder());
    ASSERT_TRUE(platform::CreateFolder(WorkFolder()));
    if (c.blocked == Blocked::BeforeTheWholeSave) {
      ASSERT_TRUE(platform::CreateFolder(CacheJournalPath(folder_.path())));
    }
    VerificationCache cache = {{"a", {1, 1, "d"}}};
    SavedCache saved;
    if (c.wholeSaveFirst) saved = SaveCache(folder_.path(), cache, 0);
    EXPECT_EQ(saved.whole, c.blocked == Blocked::AfterIt);
    if (c.blocked == Blocked::AfterIt) {
      ASSERT_TRUE(platform::CreateFolder(CacheJournalPath(folder_.path())));
    }
    bool blocked = c.blocked != Blocked::Never;
    for (int i = 0; i < 2; ++i) {
      std::string path = "p";  // built in two steps: GCC 12 misjudges "p" + std::to_string(i) (-Wrestrict)
      path += std::to_string(i);
      cache[path] = {2, 2, "e"};
      SaveCacheChanges(folder_.path(), cache, {path}, &saved);
      EXPECT_EQ(saved.whole, !blocked);
      VerificationCache fromCacheFileAlone;
      TempFolder older;
      WriteTestFile(CacheFilePath(older.path()), ReadTestFile(CacheFilePath(folder_.path())));
      LoadCache(older.path(), &fromCacheFileAlone);
      // The first save was whole; with a journal, the second adds to it.
      EXPECT_EQ(fromCacheFileAlone.size(), blocked || i == 0 ? cache.size() : cache.size() - 1);
      VerificationCache loaded;
      LoadCache(folder_.path(), &loaded);
      EXPECT_EQ(loaded, cache);
    }
  }
}


// A session that changed no record may leave the cache file as it is, but only a file that a save
// of the same records and version would write again: anything else (another version, a journal
// still to fold in, a record missing, lines a save would drop) is saved whole as before.
TEST_F(VerificationCacheThreadsSha256, ACacheFileIsKeptOnlyWhenASaveWouldWriteItAgain) {
  const VerificationCache records = {{"a", {1, 1, "da"}}, {"b", {2, 2, "db"}}};
  struct Case {
    const char* name;
    std::function<void(const std::u16string& folder)> make;  // the files the load finds
    int32_t version;                                            // the session's
    bool forgetOne;                                             // the session dropped a record
    bool holds;
  } cases[] = {
      {"as saved, same version", [&](auto& f) { SaveCache(f, records, 7); }, 7, false, true},
      {"an older version", [&](auto& f) { SaveCache(f, records, 6); }, 7, false, false},
      {"a mid-session save", [&](auto& f) { SaveCache(f, records, 0); }, 7, false, false},
      {"a record forgotten since the load", [&](auto& f) { SaveCache(f, records, 7); }, 7, true, false},
      {"a journal to fold in",
       [&](auto& f) {
         SavedCache saved = SaveCache(f, records, 7);
         VerificationCache more = records;
         more["c"] = {3, 3, "dc"};
         SaveCacheChanges(f, more, {"c"}, &saved);
       },
       7, false, false},
      {"a path recorded twice",
       [](auto& f) { WriteTestFile(CacheFilePath(f), "v7\n1\t1\tda\ta\n2\t2\tdb\tb\n1\t1\tda\ta\n"); }, 7, false, false},
      {"a damaged line", [](auto& f) { WriteTestFile(CacheFilePath(f), "v7\n1\t1\tda\ta\n2\t2\tdb\tb\nx\n"); }, 7, false,
       false},
      {"the last line without its end", [](auto& f) { WriteTestFile(CacheFilePath(f), "v7\n1\t1\tda\ta\n2\t2\tdb\tb"); },
       7, false, false},
      {"no version line", [](auto& f) { WriteTestFile(CacheFilePath(f), "1\t1\tda\ta\n2\t2\tdb\tb\n"); }, 7, false, false},
      {"written by hand as a save writes it",
       [](auto& f) { WriteTestFile(CacheFilePath(f), "v7\n1\t1\tda\ta\n2\t2\tdb\tb\n"); }, 7, false, true},
      {"no cache file", [](auto&) {}, 7, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RemoveTree(WorkFolder());
    c.make(folder_.path());
    VerificationCache cache;
    LoadedCache loaded;
    LoadCache(folder_.path(), &cache, &loaded);
    if (c.forgetOne) cache.erase("a");
    EXPECT_EQ(CacheFileHolds(loaded, cache, c.version), c.holds);
  }
}

// Kept as it is, the file is described as a save would describe it, and a journal that belongs
// to no save of it goes as a save would remove it.
TEST_F(VerificationCacheThreadsSha256, AKeptCacheFileIsDescribedAsASaveDescribesIt) {
  SavedCache saved = SaveCache(folder_.path(), {{"a", {1, 1, "da"}}}, 7);
  ASSERT_TRUE(saved.whole);
  std::string text = ReadTestFile(CacheFilePath(folder_.path()));
  WriteTestFile(CacheJournalPath(folder_.path()), "base\t0\t0\n5\t5\tdz\tz\n");

  SavedCache kept = KeepCacheFile(folder_.path());
  EXPECT_TRUE(kept.whole);
  EXPECT_FALSE(kept.journalStarted);
  EXPECT_EQ(kept.size, saved.size);
  EXPECT_EQ(kept.writeTime, saved.writeTime);
  EXPECT_EQ(ReadTestFile(CacheFilePath(folder_.path())), text);
  EXPECT_FALSE(platform::PathExists(CacheJournalPath(folder_.path())));

  platform::DeleteRegularFile(CacheFilePath(folder_.path()));
  EXPECT_FALSE(KeepCacheFile(folder_.path()).whole);
}
}  // namespace
