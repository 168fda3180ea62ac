/*
 * Exercises the pass that compares an installation with its manifest, and the deletion of files
 * the manifest retires. The verification tests build entries, put chosen bytes on disk and chosen
 * records in a cache, run VerifyInstallation, then check the download list, the cache and the
 * status board. The pass changes the cache and the board in place, so one run's outcome is the
 * next run's input. The last status text is also the evidence of whether a file was hashed. The
 * deletion tests follow the order of a session: choose the retired files to keep, delete the
 * others, then delete the kept ones.
 */
#include "engine/verification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "helpers/temp_folder.h"
#include "pipeline/file_hash.h"
#include "pipeline/sha256.h"
#include "records/manifest.h"
#include "platform/file_sharing.h"
#include "support/paths.h"
#include "support/text.h"

namespace {

// Must equal the general status text of the pass, byte for byte as UTF-8. Tests widen it before
// comparing, and finding it at the end means no later "Revisando <path>" replaced it.
constexpr char kCheckingFiles[] = "Revisando archivos del juego...";

// Hashes the bytes in memory with the same Sha256 class the program provides, so a file written
// with these bytes has this digest in the spelling that FinishHex gives.
std::string DigestOf(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinishHex();
}

// Holds one board and one scratch folder per test. GoogleTest builds a new fixture object for each
// test, so files and counters don't carry over between tests, though they do between the cases
// looped over inside one test.
class VerificationThreadsSha256 : public ::testing::Test {
 protected:
  void SetUp() override { ResetBoard(board_); }

  // Describes content as the manifest would list it, without writing a file. A test that wants the
  // file present writes it to localPath itself; otherwise the entry stands for a missing file.
  ManifestEntry Entry(const std::string& path, std::string_view content) const {
    ManifestEntry entry;
    entry.path = path;
    entry.sha256 = DigestOf(content);
    entry.size = (int64_t)content.size();
    // A made-up compressed size that stays above zero even for empty content. For 11 bytes it is
    // 11 / 2 + 1 = 6, so a mix-up of the two sums shows.
    entry.csize = (int64_t)content.size() / 2 + 1;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can be used only in
    // functions that return void.
    EXPECT_TRUE(ManifestPathToLocal(folder_.path(), path, &entry.localPath));
    return entry;
  }

  // The record that describes the file on disk now, with the given digest.
  static CacheRecord RecordOf(const ManifestEntry& entry, const std::string& digest) {
    CacheRecord record;
    record.sha256 = digest;
    // Size and time are read back from disk, so call this after the file is written; a later write
    // would make the record stale.
    EXPECT_TRUE(GetFileSizeAndTime(entry.localPath, &record.size, &record.writeTime));
    return record;
  }

  // Whether the last pass hashed this entry, as its status line tells.
  bool LastHashed(const ManifestEntry& entry) { return GetStatus(board_) == u"Revisando " + Utf8ToWide(entry.path); }

  // Passed by reference to the code under test, which reports its phase, status and counters here
  // and reads the cancel flag from it.
  StatusBoard board_;
  TempFolder folder_;
};

// Runs a table of disk states against cache states. A file is hashed when its size agrees with the
// manifest but its record is missing or differs in size, time or digest. A missing file, a folder
// or another size goes to the download list without hashing, and a full match is accepted without
// reading.
TEST_F(VerificationThreadsSha256, OneFileAgainstDiskAndCache) {
  const std::string listed = "contenido nuevo del archivo";
  const std::string older = "contenido viejo del archivo";  // same size, other bytes
  // Equal sizes matter: with different ones, the Older cases would be settled by size alone and
  // would never reach the digest comparison.
  ASSERT_EQ(listed.size(), older.size());
  enum class Disk { Missing, Folder, Listed, Older, OtherSize };
  enum class Record { None, OfDisk, OfDiskOtherTime, OfDiskOtherSize, OfDiskOlderDigest };
  // What the cache must hold afterwards: no record, the very record given, or a new one with the
  // file's current size and time and the manifest's digest.
  enum class After { Absent, Unchanged, OfDisk };
  struct Case {
    const char* name;
    Disk disk;
    Record record;
    bool uppercaseManifestDigest;
    bool download;
    bool hashed;
    After after;
  } cases[] = {
      {"missing", Disk::Missing, Record::None, false, true, false, After::Absent},
      {"missing with a stale record", Disk::Missing, Record::OfDisk, false, true, false, After::Absent},
      {"folder in its place", Disk::Folder, Record::None, false, true, false, After::Absent},
      {"right file without a record is hashed and recorded", Disk::Listed, Record::None, false, false, true, After::OfDisk},
      {"cache vouches: not read", Disk::Listed, Record::OfDisk, false, false, false, After::Unchanged},
      {"cache vouches for unread bytes", Disk::Older, Record::OfDisk, false, false, false, After::Unchanged},
      {"touched right file is hashed and re-recorded", Disk::Listed, Record::OfDiskOtherTime, false, false, true, After::OfDisk},
      {"touched wrong file is hashed and downloaded", Disk::Older, Record::OfDiskOtherTime, false, true, true, After::Absent},
      {"record of another size is not trusted", Disk::Listed, Record::OfDiskOtherSize, false, false, true, After::OfDisk},
      {"manifest moved on, file already new", Disk::Listed, Record::OfDiskOlderDigest, false, false, true, After::OfDisk},
      {"manifest moved on, file still old", Disk::Older, Record::OfDiskOlderDigest, false, true, true, After::Absent},
      {"other size: downloaded unread", Disk::OtherSize, Record::OfDisk, false, true, false, After::Absent},
      {"uppercase manifest digest never matches", Disk::Listed, Record::None, true, true, true, After::Absent},
  };
  // The entry's local path kept by the reader, or made by the pass from the folder.
  for (bool keptPath : {true, false}) {
  // Take "other size": the disk holds 28 bytes and its record says 28 too, but the manifest lists
  // 27. The record agrees with the disk, yet the file is downloaded, unread, and the record is
  // dropped.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (keptPath ? "" : ", local path made by the pass"));
    // A new folder for each case, since all cases use the same path and a file left by one would
    // change the next.
    TempFolder folder;
    ResetBoard(board_);
    ManifestEntry entry;
    entry.path = "Data/Mundo/archivo.bin";
    entry.sha256 = DigestOf(listed);
    // Only the letter case changes, so the right file still fails the comparison: digests are
    // compared as exact text.
    if (c.uppercaseManifestDigest) std::transform(entry.sha256.begin(), entry.sha256.end(), entry.sha256.begin(), ::toupper);
    entry.size = (int64_t)listed.size();
    // Differs from the listed size of 27, so the two sums checked below can't be confused.
    entry.csize = 17;
    ASSERT_TRUE(ManifestPathToLocal(folder.path(), entry.path, &entry.localPath));
    switch (c.disk) {
      case Disk::Missing: break;
      case Disk::Folder: CreateParentDirectories(entry.localPath), platform::CreateFolder(entry.localPath); break;
      case Disk::Listed: WriteTestFile(entry.localPath, listed); break;
      case Disk::Older: WriteTestFile(entry.localPath, older); break;
      case Disk::OtherSize: WriteTestFile(entry.localPath, listed + "+"); break;
    }
    // Records describe the file as it is on disk (or as it would be when missing).
    CacheRecord record{listed.size(), 133485408001234567ULL, entry.sha256};
    // Done after the file is written, so that the record matches the disk exactly before the next
    // lines spoil one field of it.
    GetFileSizeAndTime(entry.localPath, &record.size, &record.writeTime);
    if (c.record == Record::OfDiskOtherTime) record.writeTime += 1;  // exact to 100 ns, not to the second
    if (c.record == Record::OfDiskOtherSize) record.size += 1;
    if (c.record == Record::OfDiskOlderDigest) record.sha256 = DigestOf(older);
    VerificationCache cache;
    if (c.record != Record::None) cache[entry.path] = record;

    // The pass gets a copy whose local path may be blank, while entry keeps the full path for the
    // checks after the run.
    ManifestEntry given = entry;
    if (!keptPath) given.localPath.clear();
    // The folder argument is empty when the entry carries its path, which proves the pass uses
    // that path. In the other round the folder is the sole source for it.
    VerificationResult result = VerifyInstallation({given}, cache, board_, keptPath ? std::u16string() : folder.path());

    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.toDownload.size(), c.download ? 1u : 0u);
    EXPECT_EQ(result.sizeSum, c.download ? listed.size() : 0u);
    EXPECT_EQ(result.csizeSum, c.download ? 17u : 0u);
    // Hashing leaves the file's own name in the status. With a single entry nothing overwrites it,
    // so the general text means the file was not read.
    EXPECT_EQ(GetStatus(board_), c.hashed ? u"Revisando " + Utf8ToWide(entry.path) : Utf8ToWide(kCheckingFiles));
    EXPECT_EQ(board_.filesDone, 1);
    auto found = cache.find(entry.path);
    switch (c.after) {
      case After::Absent: EXPECT_TRUE(found == cache.end()); break;
      case After::Unchanged:
        ASSERT_TRUE(found != cache.end());
        EXPECT_EQ(found->second, record);
        break;
      case After::OfDisk: {
        ASSERT_TRUE(found != cache.end());
        // Starts with zero size and time and fills them from disk, so the comparison checks that
        // the new record describes the file as it is now.
        CacheRecord now{0, 0, entry.sha256};
        ASSERT_TRUE(GetFileSizeAndTime(entry.localPath, &now.size, &now.writeTime));
        EXPECT_EQ(found->second, now);
        break;
      }
    }
  }
  }
}

// With nothing on disk, each entry must be queued in the order given, with its local path intact.
// The sizes add up to 11 + 4 + 5000 = 5015 and the compressed sizes to 6 + 3 + 2501 = 2510.
TEST_F(VerificationThreadsSha256, FreshInstallationDownloadsEverythingInManifestOrder) {
  std::vector<ManifestEntry> entries = {Entry("Main.exe", "MZ programa"), Entry("Data/a.bin", "aaaa"),
                                        Entry("Data/Sub/b.bin", std::string(5000, 'b'))};
  VerificationCache cache;
  VerificationResult result = VerifyInstallation(entries, cache, board_);
  ASSERT_EQ(result.toDownload.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(result.toDownload[i].path, entries[i].path);
  EXPECT_EQ(result.toDownload[2].localPath, entries[2].localPath);
  EXPECT_EQ(result.sizeSum, 11u + 4u + 5000u);
  EXPECT_EQ(result.csizeSum, (11u / 2 + 1) + (4u / 2 + 1) + (5000u / 2 + 1));
  EXPECT_EQ(GetPhase(board_), UpdatePhase::Verifying);
  EXPECT_EQ(board_.filesTotal, 3);
  EXPECT_EQ(board_.filesDone, 3);
  // Missing files aren't hashed, so no file name ever replaces the general status.
  EXPECT_EQ(GetStatus(board_), Utf8ToWide(kCheckingFiles));
  EXPECT_TRUE(cache.empty());
}

// The first pass finds a differing time, hashes the file and stores its current time. The second
// pass over the same cache then matches the record and skips the hash.
TEST_F(VerificationThreadsSha256, TouchedFileIsHashedOnceThenTrusted) {
  ManifestEntry entry = Entry("Data/tocado.bin", "contenido correcto");
  WriteTestFile(entry.localPath, "contenido correcto");
  CacheRecord copied = RecordOf(entry, entry.sha256);
  // Write times count units of 100 ns, so 10,000,000 of them make one second.
  copied.writeTime -= 10000000;  // recorded a second before the copy
  VerificationCache cache = {{entry.path, copied}};

  VerificationResult first = VerifyInstallation({entry}, cache, board_);
  EXPECT_TRUE(first.toDownload.empty());
  EXPECT_TRUE(LastHashed(entry));

  // The general status must also come back in this pass, or the name left by the first one would
  // look like a second hash.
  VerificationResult second = VerifyInstallation({entry}, cache, board_);
  EXPECT_TRUE(second.toDownload.empty());
  EXPECT_FALSE(LastHashed(entry));
  EXPECT_EQ(cache[entry.path], RecordOf(entry, entry.sha256));
}

// Several threads hash at once; what they find must land on the right entries, in manifest order.
TEST_F(VerificationThreadsSha256, ManyHashedFilesKeepTheirOwnOutcomes) {
  enum class Disk { Listed, SameSizeOtherBytes, Missing, CachedAndListed };
  const Disk kinds[] = {Disk::Listed, Disk::SameSizeOtherBytes, Disk::Missing, Disk::CachedAndListed};
  std::vector<ManifestEntry> entries;
  std::vector<Disk> disks;
  VerificationCache cache;
  for (int i = 0; i < 240; ++i) {
    // Sizes from a few bytes to a few blocks, so hashes finish out of order.
    std::string content(i % 7 == 0 ? 3 * kHashBlockBytes + i : 100 + i, (char)('a' + i % 26));
    ManifestEntry entry = Entry("Carpeta " + std::to_string(i % 5) + "/archivo " + std::to_string(i) + ".bin", content);
    // Deals the four kinds in an order that shifts with each group of four: i = 0 to 3 picks
    // indexes 0, 3, 2, 1 and i = 4 to 7 picks 1, 0, 3, 2. Each group holds all four kinds, so
    // there are 60 files of each.
    Disk disk = kinds[(i * 7 + i / 4) % 4];
    if (disk == Disk::Listed || disk == Disk::CachedAndListed) WriteTestFile(entry.localPath, content);
    // The listed contents are made of letters, so a file of '#' has the right size but never the
    // right digest, and must be hashed to be found wrong.
    if (disk == Disk::SameSizeOtherBytes) WriteTestFile(entry.localPath, std::string(content.size(), '#'));
    if (disk == Disk::CachedAndListed) cache[entry.path] = RecordOf(entry, entry.sha256);
    // The smallest content is 100 bytes, so this record of size 1 can't match. It is there to show
    // that a wrong file loses its record.
    if (disk == Disk::SameSizeOtherBytes) cache[entry.path] = CacheRecord{1, 1, "old"};
    entries.push_back(entry);
    disks.push_back(disk);
  }
  // Of the 240 entries, 120 must be downloaded and 120 must end with a record: the 60 that were
  // cached and the 60 hashed and found right.
  VerificationResult result = VerifyInstallation(entries, cache, board_);

  std::vector<std::string> expected;
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].path);
    bool wrong = disks[i] == Disk::SameSizeOtherBytes || disks[i] == Disk::Missing;
    if (wrong) {
      expected.push_back(entries[i].path);
      EXPECT_EQ(cache.count(entries[i].path), 0u);
    } else {
      ASSERT_EQ(cache.count(entries[i].path), 1u);
      EXPECT_EQ(cache[entries[i].path], RecordOf(entries[i], entries[i].sha256));
    }
  }
  std::vector<std::string> downloaded;
  for (const ManifestEntry& entry : result.toDownload) downloaded.push_back(entry.path);
  // Compares the order as well as the members, so results stored as threads finish, rather than by
  // entry, would fail here.
  EXPECT_EQ(downloaded, expected);
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ(board_.filesDone, 240);
  EXPECT_EQ(cache.size(), entries.size() - expected.size());
}

// One file is hashed and the rest are missing, so its name stays in the status unless a later
// entry restores the general text. The table fits a restore at indexes 0, 64 and 128, before that
// entry is checked: a file at 63 is overwritten when there are 65 entries but not when there are
// 64, and a file at 64 keeps its own name.
TEST_F(VerificationThreadsSha256, GeneralStatusReturnsEverySixtyFourEntries) {
  struct Case {
    size_t entries;
    size_t hashedIndex;  // the only file present; the others are missing
    bool hashedStatusStays;
  } cases[] = {
      {64, 63, true}, {65, 63, false}, {65, 64, true}, {130, 127, false}, {130, 128, true}, {129, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, file " << c.hashedIndex);
    TempFolder folder;
    std::vector<ManifestEntry> entries;
    for (size_t i = 0; i < c.entries; ++i) {
      ManifestEntry entry = Entry(std::to_string(i) + ".bin", "x");
      // Replaces the path Entry made under the shared folder, because names such as "63.bin" recur
      // and a file from an earlier case would count as present.
      ASSERT_TRUE(ManifestPathToLocal(folder.path(), entry.path, &entry.localPath));
      entries.push_back(entry);
    }
    WriteTestFile(entries[c.hashedIndex].localPath, "x");
    VerificationCache cache;
    VerificationResult result = VerifyInstallation(entries, cache, board_);
    EXPECT_EQ(result.toDownload.size(), c.entries - 1);
    std::u16string hashedStatus = u"Revisando " + Utf8ToWide(entries[c.hashedIndex].path);
    EXPECT_EQ(GetStatus(board_), c.hashedStatusStays ? hashedStatus : Utf8ToWide(kCheckingFiles));
  }
}

// The flag is already set when the pass starts. Phase and total are still published, but no entry
// is taken: the old status stays, nothing is counted as done, and the stale record of the missing
// a.bin is kept though a full pass would drop it.
TEST_F(VerificationThreadsSha256, CancelBeforeTheFirstEntryStopsAtOnce) {
  std::vector<ManifestEntry> entries = {Entry("a.bin", "a"), Entry("b.bin", "b")};
  WriteTestFile(entries[1].localPath, "b");
  VerificationCache cache = {{"a.bin", {9, 9, "stale"}}};
  SetStatus(board_, u"Buscando actualizaciones...");
  board_.cancelRequested = true;

  VerificationResult result = VerifyInstallation(entries, cache, board_);

  EXPECT_TRUE(result.cancelled);
  EXPECT_TRUE(result.toDownload.empty());
  EXPECT_EQ(result.sizeSum, 0u);
  EXPECT_EQ(board_.filesDone, 0);
  EXPECT_EQ(board_.filesTotal, 2);
  EXPECT_EQ(GetPhase(board_), UpdatePhase::Verifying);
  EXPECT_EQ(GetStatus(board_), u"Buscando actualizaciones...");
  EXPECT_EQ(cache.size(), 1u);
}

// Each thread looks at the cancel flag before it takes an entry and ends when none is left. A
// window closed while the last files are hashed cuts those hashes short; the pass must still come
// back cancelled, or the session would save a cache that lost their records and start
// downloading files that are already right.
TEST_F(VerificationThreadsSha256, CancelWhileTheLastFilesAreHashed) {
  // The listed bytes and no cache: every file is hashed, the last ones long enough to be caught.
  std::vector<ManifestEntry> entries;
  for (int i = 0; i < 3; ++i) {
    std::string content(12 * kHashBlockBytes, (char)('a' + i));
    entries.push_back(Entry("grande " + std::to_string(i) + ".bin", content));
    WriteTestFile(entries.back().localPath, content);
  }
  // Only the last entry's name will do as the signal: cancelling at an earlier one would leave
  // entries untaken, which is a different way to be cancelled.
  const std::u16string lastHashed = u"Revisando " + Utf8ToWide(entries.back().path);
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    ResetBoard(board_);
    // Lets the watching thread end when the awaited status never shows. It is set before the join
    // below; the other way round, the join could wait forever.
    std::atomic<bool> returned{false};
    // The status names the last entry once it has been taken, before it is hashed: the cancel
    // comes after every entry was handed out.
    std::thread window([&] {
      while (!returned.load()) {
        if (GetStatus(board_) == lastHashed) {
          board_.cancelRequested.store(true);
          return;
        }
      }
    });
    // Empty on each attempt, or records stored by an earlier attempt would let the files pass
    // without being hashed.
    VerificationCache cache;
    VerificationResult result = VerifyInstallation(entries, cache, board_);
    returned.store(true);
    window.join();
    // Every file holds its listed bytes: one judged wrong had its hash cut short by the cancel.
    // None means the cancel came too late (a busy machine), and the pass runs again.
    caught = !result.toDownload.empty();
    if (caught) {
      EXPECT_TRUE(result.cancelled) << result.toDownload.size() << " of 3 files cut short";
    }
  }
  EXPECT_TRUE(caught) << "the cancel never came while a file was hashed";
}

// The file has the listed size and bytes, so failing to open it is the sole reason to download it.
// The holder has to outlive the pass, since it is what keeps the file closed to others.
TEST_F(VerificationThreadsSha256, FileThatCannotBeReadIsDownloadedAgain) {
  if (!platform::ShareModesAreEnforced()) {
    GTEST_SKIP() << "this system has no share modes: a file held open by another program is still read";
  }
  ManifestEntry entry = Entry("Main.exe", "MZ");
  WriteTestFile(entry.localPath, "MZ");
  platform::UnsharedFile holder;
  ASSERT_TRUE(holder.Open(entry.localPath));
  VerificationCache cache;
  VerificationResult result = VerifyInstallation({entry}, cache, board_);
  EXPECT_EQ(result.toDownload.size(), 1u);
  EXPECT_TRUE(cache.empty());
}

// Adds an installation folder one level down, so that "../afuera.bin" would name a real file
// inside the scratch folder if the path were followed.
class DeleteObsoleteFilesTest : public VerificationThreadsSha256 {
 protected:
  // The installation is a folder inside the scratch folder, so a path that escapes it has a target.
  void SetUp() override {
    VerificationThreadsSha256::SetUp();
    install_ = folder_.Child(u"Juego");
    platform::CreateFolder(install_);
  }
  // The "delete" list as the session has it: read from the document by the manifest reader.
  std::vector<std::string> DeleteListOf(const std::string& json) {
    JsonValue root;
    EXPECT_TRUE(ParseDocument(json.data(), json.size(), &root)) << json;
    Manifest manifest;
    BuildManifest(root, install_, &manifest);
    return manifest.deleted;
  }
  std::u16string install_;
};

// Each row has a cache record at the start, and recordStays tells whether it survives. An unlisted
// file goes with its record, even when read-only; a folder stays but loses its record; an absent
// path keeps its record.
TEST_F(DeleteObsoleteFilesTest, DeletesUnlistedFilesOnly) {
  enum class Setup { File, ReadOnlyFile, Folder, Nothing };
  struct Case {
    std::string path;
    Setup setup;
    bool listed;
    bool existsAfter;
    bool recordStays;
  } cases[] = {
      {"Data/viejo.bin", Setup::File, false, false, false},
      {"Data/solo_lectura.bin", Setup::ReadOnlyFile, false, false, false},
      {"Data/listado.bin", Setup::File, true, true, true},
      {"Data/listado_solo_lectura.bin", Setup::ReadOnlyFile, true, true, true},
      {"Data/carpeta", Setup::Folder, false, true, false},
      {"Data/ausente.bin", Setup::Nothing, false, false, true},
  };
  // Opens the list with items that must be dropped: two that aren't strings, one that leaves the
  // installation and one with an empty segment. The rows of the table are appended after them.
  std::string json = "{\"files\":[],\"delete\":[5,null,\"../afuera.bin\",\"Data//doble.bin\"";
  std::set<std::string> listed;
  VerificationCache cache;
  for (const Case& c : cases) {
    std::u16string local;
    ASSERT_TRUE(ManifestPathToLocal(install_, c.path, &local));
    if (c.setup == Setup::File || c.setup == Setup::ReadOnlyFile) WriteTestFile(local, "viejo");
    if (c.setup == Setup::ReadOnlyFile) {
      ASSERT_TRUE(platform::MarkReadOnly(local));
    }
    // The rows before this one have put files in the same Data directory, so the parent already
    // exists here.
    if (c.setup == Setup::Folder) platform::CreateFolder(local);
    if (c.listed) listed.insert(c.path);
    cache[c.path] = CacheRecord{5, 1, "d"};
    json += ",\"" + c.path + "\"";
  }
  json += "]}";
  WriteTestFile(folder_.Child(u"afuera.bin"), "fuera de la carpeta");
  // Put where "Data//doble.bin" would land if the empty segment were ignored, so its survival
  // shows the item was refused.
  WriteTestFile(install_ + u"\\Data\\doble.bin", "camino con segmento vacío");
  std::vector<std::string> deleted = DeleteListOf(json);
  board_.filesDeleted = 0;

  DeleteObsoleteFiles(deleted, listed, install_, cache, board_);

  for (const Case& c : cases) {
    std::u16string local;
    ManifestPathToLocal(install_, c.path, &local);
    EXPECT_EQ(platform::PathExists(local), c.existsAfter) << c.path;
    EXPECT_EQ(cache.count(c.path) == 1, c.recordStays) << c.path;
  }
  // Counts viejo.bin and solo_lectura.bin; the folder and the absent file add nothing.
  EXPECT_EQ(board_.filesDeleted, 2);
  EXPECT_TRUE(platform::PathExists(folder_.Child(u"afuera.bin")));
  EXPECT_TRUE(platform::PathExists(install_ + u"\\Data\\doble.bin"));
}

// A missing "delete" and one that is a string instead of an array both give an empty list. The
// string names the existing file, so taking it for a single item would delete it.
TEST_F(DeleteObsoleteFilesTest, NothingHappensWithoutADeleteArray) {
  WriteTestFile(install_ + u"\\viejo.bin", "x");
  VerificationCache cache = {{"viejo.bin", {1, 1, "d"}}};
  for (const char* json : {"{\"files\":[]}", "{\"files\":[],\"delete\":\"viejo.bin\"}"}) {
    DeleteObsoleteFiles(DeleteListOf(json), {}, install_, cache, board_);
    EXPECT_TRUE(platform::PathExists(install_ + u"\\viejo.bin")) << json;
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(board_.filesDeleted, 0);
  }
}

// A moved file's old path is retired and its digest listed under the new path: the old file is kept
// through the deletions, with its record, as long as it is a file the cache names with a listed
// digest; once kept files are deleted they count and lose their records like any retired file.
TEST_F(DeleteObsoleteFilesTest, RetiredFilesWithAListedDigestAreKeptUntilDeleted) {
  enum class Setup { File, Folder, Nothing };
  const std::string listedDigest = std::string(64, 'a');
  struct Case {
    std::string path;
    Setup setup;
    // A marker, not a digest: "listed" becomes the digest of 64 'a' and other text becomes 64 'b'
    // when the record is built.
    const char* recordDigest;  // null: no record
    bool listed;
    bool kept;
  } cases[] = {
      {"Viejo/movido.bin", Setup::File, "listed", false, true},
      {"Viejo/otro.bin", Setup::File, "other", false, false},
      {"Viejo/sin registro.bin", Setup::File, nullptr, false, false},
      {"Viejo/carpeta", Setup::Folder, "listed", false, false},
      {"Viejo/ausente.bin", Setup::Nothing, "listed", false, false},
      {"Data/listado.bin", Setup::File, "listed", true, false},
  };
  std::vector<std::string> deleted;
  std::set<std::string> listed;
  VerificationCache cache;
  for (const Case& c : cases) {
    std::u16string local;
    ASSERT_TRUE(ManifestPathToLocal(install_, c.path, &local));
    if (c.setup == Setup::File) WriteTestFile(local, "viejo");
    if (c.setup == Setup::Folder) platform::CreateFolder(local);
    if (c.recordDigest) {
      cache[c.path] = CacheRecord{5, 1, std::string(c.recordDigest) == "listed" ? listedDigest : std::string(64, 'b')};
    }
    if (c.listed) listed.insert(c.path);
    deleted.push_back(c.path);
  }
  ManifestEntry moved = Entry("Nuevo/movido.bin", "viejo");
  // Overrides the digest of the real bytes so that it equals the one in the records. The link from
  // the old path to the new one therefore runs through the cached digest, not through hashing the
  // old file.
  moved.sha256 = listedDigest;
  board_.filesDeleted = 0;

  // Has to run before the deletions, while the old files and their records still exist. Of the six
  // rows only Viejo/movido.bin qualifies; Data/listado.bin has the digest too, but its path is
  // still listed, so it isn't retired.
  std::set<std::string> keep = RetiredCopySources(deleted, listed, {Entry("Main.exe", "MZ"), moved}, install_, cache);
  DeleteObsoleteFiles(deleted, listed, install_, cache, board_, keep);
  for (const Case& c : cases) {
    std::u16string local;
    ManifestPathToLocal(install_, c.path, &local);
    EXPECT_EQ(keep.count(c.path) == 1, c.kept) << c.path;
    if (c.kept) {
      EXPECT_TRUE(platform::PathExists(local)) << c.path;
      EXPECT_EQ(cache.count(c.path), 1u) << c.path;
    }
  }
  EXPECT_EQ(board_.filesDeleted, 2);  // the other digest's and the unrecorded one's

  // Adds to the same counter, taking it from 2 to 3.
  DeleteRetiredFiles(keep, install_, cache, board_);
  EXPECT_FALSE(platform::PathExists(install_ + u"\\Viejo\\movido.bin"));
  EXPECT_EQ(cache.count("Viejo/movido.bin"), 0u);
  EXPECT_EQ(board_.filesDeleted, 3);
}

}  // namespace
