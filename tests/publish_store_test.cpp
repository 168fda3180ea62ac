// The publisher's chunk store: large files go in as an index and gzip chunks that decode to the
// file, a republish adds only what changed, --check finds what the store lacks and --prune keeps
// exactly what the last releases need.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "helpers/captured_output.h"
#include "helpers/game_bytes.h"
#include "helpers/gunzip.h"
#include "helpers/publish_fixture.h"
#include "helpers/temp_folder.h"
#include "pipeline/chunk_index.h"
#include "pipeline/chunk_store.h"
#include "platform/files.h"
#include "support/paths.h"
#include "support/text.h"
#include "tools/publish/publish_command.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/release_check.h"
#include "tools/publish/release_publish.h"
#include "tools/publish/store_prune.h"
#include "tools/publish/store_publish.h"
#include "tools/publish/store_release_list.h"

namespace {

// Big enough for a few dozen chunks at the store's sizes, small enough for the emulated build.
constexpr size_t kLarge = 2 * 1024 * 1024 + 12345;

// Publishes small releases and then reads the store back from disk, so the tests judge the files
// themselves and not only the report's counts. An index is found by the digest of the file's whole
// contents, and it names each chunk by the digest of its plain bytes, so the original bytes are
// enough to walk from a file to its chunks. The game and output folders stay the same through a
// test: a second Publish builds on what the first one wrote.
class PublishStoreThreads : public PublishFixture {
 protected:
  // A failed release is recorded with EXPECT, so the test goes on and still gets the report. The
  // first entry of failures is read only when there is one.
  PublishReport Publish(int64_t version) {
    PublishOptions options;
    options.gameFolder = Game();
    options.outFolder = Out();
    options.version = version;
    options.jobs = 2;
    PublishReport report;
    EXPECT_TRUE(PublishRelease(options, nullptr, &report)) << report.error << (report.failures.empty() ? "" : report.failures[0]);
    return report;
  }

  std::u16string Object(const std::string& objectPath) const { return StoreLocalPath(Out(), objectPath); }

  // Takes the contents of the published file, not its path, because their digest is what names the
  // index.
  ChunkIndex ReadIndex(const std::string& bytes) {
    ChunkIndex index;
    EXPECT_TRUE(ParseChunkIndex(ReadTestFile(Object(IndexObjectPath(Digest(bytes)))), &index));
    return index;
  }

  // The file put back together from its index and chunks, as a launcher would.
  std::string Reassemble(const ChunkIndex& index) {
    std::string bytes;
    for (const ChunkRef& chunk : index.chunks) {
      std::string plain;
      // A chunk is named by the digest of its plain bytes, not of its gzip, so it has to be
      // decoded before its length and name can be compared.
      EXPECT_TRUE(Gunzip(ReadTestFile(Object(ChunkObjectPath(chunk.sha256))), &plain)) << chunk.sha256;
      EXPECT_EQ(plain.size(), chunk.length);
      EXPECT_EQ(Digest(plain), chunk.sha256);
      bytes += plain;
    }
    return bytes;
  }

  // Every file below the store, by its path there.
  std::map<std::string, std::string> StoreFiles() {
    std::map<std::string, std::u16string> tree;
    // The keys are relative to the store and use forward slashes, the form Object takes, so a
    // saved map can be written back file by file.
    ListTree(Out() + u"\\store", "", &tree);
    std::map<std::string, std::string> contents;
    for (const auto& [path, local] : tree) contents[path] = ReadTestFile(local);
    return contents;
  }

  // Groups the reasons by path, so a test can tell how many places are reported from what is said
  // about one. A healthy release gives an empty map.
  std::map<std::string, std::vector<std::string>> Problems() {
    CheckReport report;
    CheckRelease(Out(), 2, nullptr, &report);
    std::map<std::string, std::vector<std::string>> found;
    for (const PathProblem& problem : report.problems) found[problem.path].push_back(problem.reason);
    return found;
  }
};

// Three sizes around the limit: well above it, exactly at it and one byte below. The limit itself
// counts as large, so two files are cut and the smallest has no index.
TEST_F(PublishStoreThreads, ALargeFileBecomesAnIndexAndItsChunks) {
  const std::string large = GameBytes(kLarge, 1);
  Put("Datos/grande.pak", large);
  Put("Datos/justo.pak", GameBytes(kStoreFileThreshold, 2));
  Put("Datos/chico.pak", GameBytes(kStoreFileThreshold - 1, 3));
  PublishReport report = Publish(4);
  EXPECT_EQ(report.store.filesCut, 2u);
  EXPECT_EQ(report.store.filesReused, 0u);

  ChunkIndex index = ReadIndex(large);
  EXPECT_EQ(index.params, kStoreChunkerParams);
  EXPECT_EQ(index.fileSize, large.size());
  EXPECT_GT(index.chunks.size(), 10u);
  EXPECT_EQ(Reassemble(index), large);
  EXPECT_EQ(Reassemble(ReadIndex(files_["Datos/justo.pak"])), files_["Datos/justo.pak"]);
  EXPECT_FALSE(platform::PathExists(Object(IndexObjectPath(Digest(files_["Datos/chico.pak"])))));

  // The release's list names the two indexes, and nothing in the store is left half-written.
  std::vector<std::string> listed;
  ASSERT_TRUE(ParseStoreReleaseList(ReadTestFile(Object(StoreReleaseListPath(4))), &listed));
  std::set<std::string> expected = {Digest(large), Digest(files_["Datos/justo.pak"])};
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
  // The store started empty, so every chunk the report counts must be one file under chunks/. A
  // position of 0 makes rfind match only at the start of the path.
  size_t chunkFiles = 0;
  for (const auto& [path, bytes] : StoreFiles()) {
    EXPECT_EQ(path.find(".crvpart"), std::string::npos) << path;
    if (path.rfind("chunks/", 0) == 0) ++chunkFiles;
  }
  EXPECT_EQ(report.store.chunksWritten, chunkFiles);
  EXPECT_TRUE(Problems().empty());
}

TEST_F(PublishStoreThreads, ARepublishAddsOnlyTheChunksAroundAChange) {
  std::string large = GameBytes(kLarge, 5);
  Put("Datos/grande.pak", large);
  Put("Datos/igual.pak", GameBytes(2 * 1024 * 1024, 6));
  Publish(1);
  std::map<std::string, std::string> before = StoreFiles();
  ChunkIndex oldIndex = ReadIndex(large);

  large[large.size() / 2] ^= 0x5A;
  Put("Datos/grande.pak", large);
  PublishReport report = Publish(2);
  // The unchanged file's index and chunks were all there: it was not cut again.
  EXPECT_EQ(report.store.filesCut, 1u);
  EXPECT_EQ(report.store.filesReused, 1u);
  ChunkIndex newIndex = ReadIndex(large);
  EXPECT_EQ(Reassemble(newIndex), large);
  std::set<std::string> oldChunks;
  for (const ChunkRef& chunk : oldIndex.chunks) oldChunks.insert(chunk.sha256);
  size_t fresh = 0;
  for (const ChunkRef& chunk : newIndex.chunks) fresh += oldChunks.count(chunk.sha256) ? 0 : 1;
  // The chunk that holds the changed byte must get a new digest, so at least one is fresh. A
  // second is accepted because the change may also move a cut beside it; more would mean that the
  // change spreads through the file.
  EXPECT_GE(fresh, 1u);
  EXPECT_LE(fresh, 2u);
  EXPECT_EQ(report.store.chunksWritten, fresh);

  // Everything the first release wrote is still there, byte for byte; what is new is the changed
  // chunks, the new index and the new release's list.
  std::map<std::string, std::string> after = StoreFiles();
  size_t added = 0;
  for (const auto& [path, bytes] : after) {
    auto old = before.find(path);
    if (old == before.end()) {
      ++added;
      continue;
    }
    EXPECT_EQ(old->second, bytes) << path << " was rewritten";
  }
  // With one fresh chunk three files are new: that chunk, the index of the changed file and the
  // list of version 2.
  EXPECT_EQ(added, fresh + 2);
  // The loop walks only what is there now, so a file lost from the first release shows up only
  // here, as a smaller total.
  EXPECT_EQ(after.size(), before.size() + added);
  EXPECT_TRUE(Problems().empty());
}

TEST_F(PublishStoreThreads, MissingChunksOfAKnownIndexArePutBack) {
  const std::string large = GameBytes(kLarge, 7);
  Put("Datos/grande.pak", large);
  Publish(1);
  ChunkIndex index = ReadIndex(large);
  std::u16string gone = Object(ChunkObjectPath(index.chunks[3].sha256));
  std::string kept = ReadTestFile(gone);
  ASSERT_TRUE(platform::DeleteRegularFile(gone));
  // The file has not changed and its index is in the store, but that is not enough to reuse it:
  // its chunks must be there too. It is cut again and only the absent chunk is written.
  PublishReport report = Publish(2);
  EXPECT_EQ(report.store.filesCut, 1u);
  EXPECT_EQ(report.store.chunksWritten, 1u);
  EXPECT_EQ(ReadTestFile(gone), kept);
}

TEST_F(PublishStoreThreads, CheckFindsWhatTheStoreLacks) {
  const std::string large = GameBytes(kLarge, 8);
  Put("Datos/grande.pak", large);
  Publish(3);
  ASSERT_TRUE(Problems().empty());
  const ChunkIndex index = ReadIndex(large);
  const std::string indexPath = IndexObjectPath(Digest(large));
  const std::string chunkPath = ChunkObjectPath(index.chunks[2].sha256);
  const std::string listPath = StoreReleaseListPath(3);
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::string path;  // where the problem is listed
    std::string reason;
  };
  // Damage to an index or a chunk is listed under the game file that needs it, and the reason
  // names the store object. Only an absent release list is listed under its own path. In the third
  // case chunk 2 receives the gzip of chunk 1, which decodes without error, so nothing but the
  // digest in its name gives it away.
  const Case cases[] = {
      {"a chunk missing", [&] { platform::DeleteRegularFile(Object(chunkPath)); }, "Datos/grande.pak",
       "falta el trozo store/" + chunkPath},
      {"a chunk cut short",
       [&] {
         std::string gz = ReadTestFile(Object(chunkPath));
         WriteTestFile(Object(chunkPath), gz.substr(0, gz.size() / 2));
       },
       "Datos/grande.pak", "el trozo store/" + chunkPath + " está dañado: " + publish_text::kCheckTruncated},
      {"a chunk holding other bytes",
       [&] { WriteTestFile(Object(chunkPath), ReadTestFile(Object(ChunkObjectPath(index.chunks[1].sha256)))); },
       "Datos/grande.pak", "el trozo store/" + chunkPath + " no descomprime a lo que su nombre dice"},
      {"the index missing", [&] { platform::DeleteRegularFile(Object(indexPath)); }, "Datos/grande.pak",
       "falta su índice de trozos store/" + indexPath},
      {"the index damaged",
       [&] {
         std::string bytes = ReadTestFile(Object(indexPath));
         bytes[bytes.size() / 2] ^= 1;
         WriteTestFile(Object(indexPath), bytes);
       },
       "Datos/grande.pak",
       "su índice de trozos store/" + indexPath + " no se puede usar: " + publish_text::kIndexDamaged},
      {"the release's list missing", [&] { platform::DeleteRegularFile(Object(listPath)); }, "store/" + listPath,
       "falta store/" + listPath + ", la lista del almacén para la versión 3"},
      {"the release's list without the file", [&] { WriteTestFile(Object(listPath), ""); }, "Datos/grande.pak",
       "store/" + listPath + " no nombra su índice, y --prune lo borraría"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> saved = StoreFiles();
    c.damage();
    std::map<std::string, std::vector<std::string>> found = Problems();
    // The size is compared before found is indexed, because operator[] adds an empty entry for a
    // path that is not there.
    EXPECT_EQ(found.size(), 1u) << c.name;
    ASSERT_EQ(found[c.path].size(), 1u) << c.name;
    EXPECT_EQ(found[c.path][0], c.reason) << c.name;
    // Writing back every saved file undoes deletions and overwrites alike, so each case starts
    // from a whole store. A file added by a case would stay behind; a new case must not add one.
    for (const auto& [path, bytes] : saved) WriteTestFile(Object(path), bytes);
    EXPECT_TRUE(Problems().empty()) << c.name << ": not put back";
  }
}

TEST_F(PublishStoreThreads, PruneKeepsWhatTheLastReleasesNeed) {
  // Each release changes the large file in a different place; the second file never changes.
  std::string large = GameBytes(kLarge, 9);
  Put("Datos/igual.pak", GameBytes(2 * 1024 * 1024, 10));
  std::vector<std::string> versions;
  for (int version = 1; version <= 3; ++version) {
    // The changes pile up: release 3 carries those at 500000, 1000000 and 1500000. The fourth, at
    // 2000000, still falls inside the 2109497 bytes. versions[i] holds the file of release i + 1.
    large[version * 500000] ^= 0x33;
    Put("Datos/grande.pak", large);
    versions.push_back(large);
    Publish(version);
  }
  // The fourth through the command line, pruned right after it is written.
  large[4 * 500000] ^= 0x33;
  Put("Datos/grande.pak", large);
  versions.push_back(large);
  CapturedOutput published;
  EXPECT_EQ(RunPublishCommand({"--game", WideToUtf8(Game()), "--out", WideToUtf8(Out()), "--version", "4", "--jobs",
                               "2", "--prune", "3"},
                              published.out(), published.err(), false),
            kExitDone)
      << published.ErrText();
  const std::string printed = published.OutText();
  // The changed file is cut and igual.pak is reused. Keeping three of four releases drops version
  // 1 alone, hence one list and one index; the number of chunks depends on the cuts and is not
  // compared.
  EXPECT_NE(printed.find("\nalmacén de trozos: 1 archivos troceados, 1 reutilizados, "), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nalmacén de trozos: se conservan las versiones 4, 3, 2; se borraron 1 listas de versión, "
                         "1 índices y "),
            std::string::npos)
      << printed;
  EXPECT_FALSE(platform::PathExists(Object(IndexObjectPath(Digest(versions[0])))));
  // Reads the indexes from disk, so it must run before the next prune, which removes the index of
  // versions[1].
  auto needed = [&](const std::vector<std::string>& kept) {
    std::set<std::string> objects;
    for (const std::string& bytes : kept) {
      objects.insert(IndexObjectPath(Digest(bytes)));
      for (const ChunkRef& chunk : ReadIndex(bytes).chunks) objects.insert(ChunkObjectPath(chunk.sha256));
    }
    return objects;
  };
  std::set<std::string> keep = needed({versions[2], versions[3], files_["Datos/igual.pak"]});
  std::set<std::string> all = needed({versions[1], versions[2], versions[3], files_["Datos/igual.pak"]});
  ASSERT_GT(all.size(), keep.size());

  CapturedOutput output;
  EXPECT_EQ(RunPublishCommand({"--out", WideToUtf8(Out()), "--prune", "2"}, output.out(), output.err(), false),
            kExitDone)
      << output.ErrText();
  std::set<std::string> left;
  for (const auto& [path, bytes] : StoreFiles()) left.insert(path);
  std::set<std::string> expected = keep;
  expected.insert(StoreReleaseListPath(3));
  expected.insert(StoreReleaseListPath(4));
  // Equality fails both when a needed object is gone and when an unneeded one stays. igual.pak is
  // in every release, so its index and chunks must outlive the older lists.
  EXPECT_EQ(left, expected);
  EXPECT_EQ(output.OutText().rfind("almacén de trozos: se conservan las versiones 4, 3; se borraron 1 listas de versión, 1 índices y ", 0), 0u)
      << output.OutText();
  EXPECT_TRUE(Problems().empty());

  // The release players read is kept even when it is not among the highest.
  Put("Datos/grande.pak", versions[0]);
  PublishOptions back;
  back.gameFolder = Game();
  back.outFolder = Out();
  back.version = 2;
  // Version 2 is lower than the published 4, so it needs force. Its file is that of release 1,
  // whose index was pruned and has to be written again.
  back.force = true;
  PublishReport report;
  ASSERT_TRUE(PublishRelease(back, nullptr, &report));
  PruneReport pruned;
  EXPECT_TRUE(PruneStore(Out(), 1, 2, &pruned));
  // A count of 1 keeps version 4, the highest, and version 2 stays as the one just published;
  // version 3 lies between them and goes.
  EXPECT_EQ(pruned.keptVersions, (std::vector<int64_t>{4, 2}));
  EXPECT_EQ(Reassemble(ReadIndex(versions[0])), versions[0]);
  EXPECT_EQ(Reassemble(ReadIndex(versions[3])), versions[3]);
}

TEST_F(PublishStoreThreads, PruneRemovesNothingWhenAKeptIndexDoesNotRead) {
  std::string large = GameBytes(kLarge, 11);
  for (int version = 1; version <= 3; ++version) {
    // After the loop large holds the file of release 3, the one a count of 1 keeps, so every case
    // damages something prune has to read. Releases 1 and 2 leave objects it could have removed,
    // which makes a partial prune visible.
    large[version * 100000] ^= 1;
    Put("Datos/grande.pak", large);
    Publish(version);
  }
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"an index missing", [&] { platform::DeleteRegularFile(Object(IndexObjectPath(Digest(large)))); }},
      {"an index damaged", [&] { WriteTestFile(Object(IndexObjectPath(Digest(large))), "corvane-chunk-index 1\n"); }},
      {"a list damaged", [&] { WriteTestFile(Object(StoreReleaseListPath(3)), "not a digest\n"); }},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> saved = StoreFiles();
    c.damage();
    // Taken after the damage, so that any difference later is prune's own doing.
    std::map<std::string, std::string> damaged = StoreFiles();
    PruneReport report;
    EXPECT_FALSE(PruneStore(Out(), 1, 3, &report)) << c.name;
    EXPECT_NE(report.error.find("No se podó el almacén: "), std::string::npos) << c.name << ": " << report.error;
    EXPECT_EQ(StoreFiles(), damaged) << c.name << ": something was removed";
    for (const auto& [path, bytes] : saved) WriteTestFile(Object(path), bytes);
  }
}

TEST_F(PublishStoreThreads, PruneOptions) {
  struct Case {
    std::vector<std::string> arguments;
    bool parses;
    bool pruneOnly;
    int64_t keep;
  };
  // With --out alone --prune works by itself; with --game and --version it follows a publish. By
  // itself it refuses --force and --version, and in either use the count must be a number from 1
  // up. Without --prune the count stays 0.
  const Case cases[] = {
      {{"--out", "o", "--prune", "3"}, true, true, 3},
      {{"--prune", "1", "--out", "o", "--jobs", "2"}, true, true, 1},
      {{"--game", "g", "--out", "o", "--version", "5", "--prune", "2"}, true, false, 2},
      {{"--game", "g", "--out", "o", "--version", "5"}, true, false, 0},
      {{"--out", "o", "--prune", "0"}, false, false, 0},
      {{"--out", "o", "--prune", "x"}, false, false, 0},
      {{"--prune", "2"}, false, false, 0},
      {{"--check", "o", "--prune", "2"}, false, false, 0},
      {{"--out", "o", "--prune", "2", "--force"}, false, false, 0},
      {{"--out", "o", "--prune", "2", "--version", "3"}, false, false, 0},
  };
  for (const Case& c : cases) {
    PublishCommand command;
    std::string error;
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    EXPECT_EQ(ParsePublishCommand(c.arguments, &command, &error), c.parses) << line << error;
    if (!c.parses) {
      EXPECT_FALSE(error.empty()) << line;
      // After a refusal only the error text matters; the fields of command are not compared.
      continue;
    }
    EXPECT_EQ(command.pruneOnly, c.pruneOnly) << line;
    EXPECT_EQ(command.pruneKeep, c.keep) << line;
  }
}

}  // namespace
