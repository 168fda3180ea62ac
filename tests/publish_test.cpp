// corvane-publish end to end: what it writes is what the launcher reads, it keeps what has not
// changed, it retires what is gone, it refuses what players could not install, and --check
// finds damaged releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "records/manifest.h"
#include "helpers/captured_output.h"
#include "helpers/game_bytes.h"
#include "helpers/gunzip.h"
#include "helpers/publish_fixture.h"
#include "helpers/temp_folder.h"
#include "pipeline/sha256.h"
#include "platform/file_sharing.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "support/json.h"
#include "support/paths.h"
#include "support/text.h"
#include "tools/publish/atomic_write.h"
#include "pipeline/gzip_header.h"
#include "tools/publish/publish_command.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/release_check.h"
#include "tools/publish/release_publish.h"

namespace {

// Publishes a game folder the test fills with Put, then reads the result as a launcher would or
// hands it to the checker. Publish leaves success in published_ and returns the report, so a test
// can expect a refusal as easily as a release. files_ holds the contents the tests put in the game
// folder, in byte order of the paths, and serves as the expected result. Tests that must keep a
// file out of that expectation write it directly with WriteTestFile.
class PublishThreads : public PublishFixture {
 protected:
  // Deletes the file and its entry in files_ together, so the expected contents keep matching the
  // folder. A failed ASSERT leaves only this helper; the test itself goes on.
  void Remove(const std::string& path) {
    std::u16string local;
    ASSERT_TRUE(ManifestPathToLocal(Game(), path, &local));
    ASSERT_TRUE(platform::DeleteRegularFile(local)) << path;
    files_.erase(path);
  }

  // The folders and the version in options are overwritten here, so a caller sets only the other
  // fields. Nothing is asserted, and published_ always speaks of the latest call: hence the form
  // (Publish(1), published_), where the comma runs the release first and then tests its result.
  PublishReport Publish(int64_t version, PublishOptions options = PublishOptions()) {
    options.gameFolder = Game();
    options.outFolder = Out();
    options.version = version;
    PublishReport report;
    published_ = PublishRelease(options, nullptr, &report);
    return report;
  }

  // The manifest as the launcher reads it.
  Manifest ReadBack(JsonValue* root) {
    std::string text = ReadTestFile(Out() + u"\\manifest.json");
    Manifest manifest;
    EXPECT_TRUE(ParseDocument(text.data(), text.size(), root)) << text;
    EXPECT_TRUE(IsUsableManifestRoot(*root));
    // The folder is only the root under which the entries' local paths are built; the tests do not
    // create it. The root value goes back to the caller too, for members that have to be looked at
    // as raw JSON.
    BuildManifest(*root, u"C:\\Juego", &manifest);
    return manifest;
  }

  std::vector<std::string> DeleteList() {
    JsonValue root;
    Manifest manifest = ReadBack(&root);
    const JsonValue* list = root.FindMember("delete");
    // Looks at the JSON member itself as well, so that an empty result means an empty list and not
    // an absent one.
    EXPECT_TRUE(list && list->kind == JsonKind::Array);
    return manifest.deleted;
  }

  // Keeps the problems in the order the checker gives them, which one of the tests compares.
  std::vector<PathProblem> Check() {
    CheckReport report;
    CheckRelease(Out(), 2, nullptr, &report);
    return report.problems;
  }

  bool published_ = false;
};

TEST_F(PublishThreads, RoundTripThroughTheLaunchersReader) {
  Put("Data/Sub/numbers.txt", std::string(200000, '7') + "end");
  Put("Data/random.bin", GameBytes(300000, 1));
  Put("empty", "");
  Put("Música/ñandú.ogg", GameBytes(5000, 2));
  Put("a b+c.txt", "spaces");
  Put("Data/zz.bin", "last");
  // Around one read block: whole below it (libdeflate), streamed from it on (zlib).
  Put("Data/block-less-1.bin", GameBytes(262143, 3));
  Put("Data/block.bin", GameBytes(262144, 4));
  Put("Data/block-plus-1.bin", GameBytes(262145, 5));
  PublishReport report = Publish(7);
  ASSERT_TRUE(published_) << report.error;
  // First release into the folder: there is nothing to reuse, so all nine files are compressed.
  EXPECT_EQ(report.compressed, files_.size());

  JsonValue root;
  Manifest manifest = ReadBack(&root);
  EXPECT_EQ(manifest.version, 7);
  ASSERT_EQ(manifest.entries.size(), files_.size());
  auto expected = files_.begin();  // the map's byte order is the manifest's order
  for (const ManifestEntry& entry : manifest.entries) {
    EXPECT_EQ(entry.path, expected->first);
    const std::string& bytes = expected->second;
    ++expected;
    std::string gz = ReadTestFile(PublishedGzipPath(Out(), entry.path));
    size_t headerLength = 0;
    ASSERT_EQ(ParseGzipHeader(reinterpret_cast<const unsigned char*>(gz.data()), gz.size(), &headerLength),
              GzipHeaderStatus::Complete);
    // Ten bytes is the fixed part of a gzip header, so no optional field such as a file name is
    // present. This must hold for both ways of compressing.
    EXPECT_EQ(headerLength, 10u);
    std::string plain;
    ASSERT_TRUE(Gunzip(gz, &plain)) << entry.path;
    EXPECT_EQ(plain, bytes) << entry.path;
    // size and sha256 describe the plain file, while csize is the length of the gzip as it lies on
    // the server.
    EXPECT_EQ(entry.size, (int64_t)bytes.size());
    EXPECT_EQ(entry.sha256, Digest(plain));
    EXPECT_EQ(entry.csize, (int64_t)gz.size());
  }
  const JsonValue* deleted = root.FindMember("delete");
  ASSERT_NE(deleted, nullptr);
  EXPECT_TRUE(deleted->elements.empty());
  EXPECT_TRUE(Check().empty());
  EXPECT_FALSE(platform::PathExists(Out() + u"\\manifest.json" + kPartSuffix));
}

// Forty files from 1000 to 39883 bytes (1000 + 39 * 997) give several threads work that can finish
// in any order. Neither the manifest nor a gzip may show that order.
TEST_F(PublishThreads, SameInputGivesTheSameBytesWhateverTheThreads) {
  for (int i = 0; i < 40; ++i) Put("Data/f" + std::to_string(i) + ".bin", GameBytes(1000 + i * 997, i));
  PublishOptions one;
  one.jobs = 1;
  ASSERT_TRUE((Publish(3, one), published_));
  std::string first = ReadTestFile(Out() + u"\\manifest.json");
  std::map<std::string, std::string> gzFirst;
  for (const auto& [path, bytes] : files_) gzFirst[path] = ReadTestFile(PublishedGzipPath(Out(), path));
  // Without this the second run would find its files already published and reuse them, proving
  // nothing about compression. It also lets version 3 be published again without force.
  platform::RemoveTree(Out());

  PublishOptions three;
  three.jobs = 3;
  ASSERT_TRUE((Publish(3, three), published_));
  EXPECT_EQ(ReadTestFile(Out() + u"\\manifest.json"), first);
  for (const auto& [path, bytes] : files_) EXPECT_EQ(ReadTestFile(PublishedGzipPath(Out(), path)), gzFirst[path]) << path;
}

TEST_F(PublishThreads, RepublishKeepsUnchangedFilesAndRedoesTheRest) {
  Put("same.bin", GameBytes(50000, 1));
  Put("same_size.bin", GameBytes(50000, 2));
  Put("grown.bin", GameBytes(50000, 3));
  Put("damaged_gz.bin", GameBytes(50000, 4));
  ASSERT_TRUE((Publish(1), published_));

  // The size alone would call this file unchanged, so only its contents can show that it must be
  // compressed again.
  Put("same_size.bin", GameBytes(50000, 20));  // same size, other bytes
  Put("grown.bin", GameBytes(50001, 3));
  std::string gz = ReadTestFile(PublishedGzipPath(Out(), "damaged_gz.bin"));
  // Here the game file stays the same and the published gzip is the one cut in half, so comparing
  // sources with the old manifest is not enough to reuse it.
  WriteTestFile(PublishedGzipPath(Out(), "damaged_gz.bin"), gz.substr(0, gz.size() / 2));
  Put("new.bin", "new");
  PublishReport report = Publish(2);
  ASSERT_TRUE(published_);
  EXPECT_EQ(report.reused, 1u);
  // The four are same_size.bin, grown.bin, damaged_gz.bin and new.bin; only same.bin is kept.
  EXPECT_EQ(report.compressed, 4u);
  EXPECT_TRUE(Check().empty());

  JsonValue root;
  Manifest manifest = ReadBack(&root);
  EXPECT_EQ(manifest.version, 2);
  for (const ManifestEntry& entry : manifest.entries) EXPECT_EQ(entry.sha256, Digest(files_[entry.path])) << entry.path;

  // Nothing changed: everything is kept.
  report = Publish(3);
  ASSERT_TRUE(published_);
  // All five are reused, damaged_gz.bin among them, which shows that the release before did
  // replace its broken gzip.
  EXPECT_EQ(report.reused, files_.size());
  EXPECT_EQ(report.compressed, 0u);
}

TEST_F(PublishThreads, DeleteListCarriesEveryRetiredFileForward) {
  // Each step is a whole release into the same output folder, so its delete list comes from the
  // release before it. In the third step b is still listed although the second release no longer
  // had it; in the fourth it is back in the game and leaves the list. Paths are in byte order,
  // which puts Dir/x before b because capitals come first.
  struct Step {
    std::vector<std::string> present;
    std::vector<std::string> deleted;
  } steps[] = {
      {{"a", "b", "c", "Dir/x"}, {}},
      {{"a", "c", "Dir/x"}, {"b"}},
      {{"a"}, {"Dir/x", "b", "c"}},
      {{"a", "b"}, {"Dir/x", "c"}},
      // Only the case changed: on Windows "C" is the same file, which must not be deleted.
      {{"a", "b", "C"}, {"Dir/x"}},
  };
  int version = 1;
  for (const Step& step : steps) {
    // Only the game folder is emptied. The output folder must survive the loop, since the history
    // of retired files lives in its manifest.
    platform::RemoveTree(Game());
    files_.clear();
    for (const std::string& path : step.present) Put(path, "content of " + path);
    ASSERT_TRUE((Publish(version++), published_));
    // The version was already raised by the Publish above, hence the subtraction.
    EXPECT_EQ(DeleteList(), step.deleted) << "version " << version - 1;
  }
}

TEST_F(PublishThreads, ExcludedFilesAreLeftOutAndRetired) {
  Put("Main.exe", "game");
  Put("debug.log", "log");
  Put("Data/Cache/a.bin", "cache");
  Put("Data/keep.bin", "keep");
  // The first release has no excludes and lists all four files, so that the second has something
  // to retire.
  ASSERT_TRUE((Publish(1), published_));
  PublishOptions options;
  // One pattern matches by name and the other names a folder, which leaves out everything below
  // it. The files are still in the game folder; being excluded is enough to put them on the delete
  // list.
  options.excludes = {"*.log", "Data/Cache"};
  ASSERT_TRUE((Publish(2, options), published_));
  JsonValue root;
  Manifest manifest = ReadBack(&root);
  EXPECT_EQ(manifest.listedPaths, (std::set<std::string>{"Data/keep.bin", "Main.exe"}));
  EXPECT_EQ(DeleteList(), (std::vector<std::string>{"Data/Cache/a.bin", "debug.log"}));
}

TEST_F(PublishThreads, RefusesFoldersThatCannotMakeARelease) {
  Put("Main.exe", "game");
  // The output inside the game folder would publish itself next time.
  PublishOptions options;
  options.gameFolder = Game();
  options.outFolder = Game() + u"\\server";
  PublishReport nested;
  EXPECT_FALSE(PublishRelease(options, nullptr, &nested));
  EXPECT_EQ(nested.error, publish_text::kNestedFolders);
  options.outFolder = Out();
  // Nothing has created this folder, so the publisher has no game to read.
  options.gameFolder = Out() + u"\\game";
  PublishReport missing;
  EXPECT_FALSE(PublishRelease(options, nullptr, &missing));
  EXPECT_FALSE(missing.error.empty());
  // Both refusals must come before anything is created. This has to be tested here, because the
  // next step creates the output folder to put a manifest in it.
  EXPECT_FALSE(platform::PathExists(Out()));
  EXPECT_FALSE(platform::PathExists(Game() + u"\\server"));

  // A previous manifest that cannot be read would lose the delete list.
  WriteTestFile(Out() + u"\\manifest.json", "{\"files\":[");
  PublishReport damaged = Publish(2);
  EXPECT_FALSE(published_);
  const std::string damagedTail =
      "\\out\\manifest.json está dañado; movelo a otro lado o arreglalo antes de publicar, porque de él sale la "
      "lista de archivos a borrar.";
  // The message begins with the path of the temporary folder, which differs from run to run, so
  // only its end is compared. The length is asserted first because substr with a start past the
  // end would throw.
  ASSERT_GT(damaged.error.size(), damagedTail.size()) << damaged.error;
  EXPECT_EQ(damaged.error.substr(damaged.error.size() - damagedTail.size()), damagedTail);
  EXPECT_FALSE(platform::PathExists(Out() + u"\\files"));
}

TEST_F(PublishThreads, RefusesNamesPlayersCouldNotInstallAndWritesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file systems cannot hold these names in the first place";
#endif
  Put("ok.txt", "fine");
  // Among them are a device name, characters Windows does not allow, a trailing dot, and two paths
  // that differ only in case, which a Windows folder takes as one.
  const char* offending[] = {"Data/CON.txt", "Data/a:b", "trail.", "q?", "Mapas/X.map", "mapas/x.map", "tab\tname"};
  for (const char* path : offending) {
    // The local path is built by hand from the raw name, and files_ does not learn of these files,
    // as none of them may be published.
    std::u16string local = Game() + u"\\" + Utf8ToWide(path);
    std::replace(local.begin(), local.end(), u'/', u'\\');
    WriteTestFile(local, "x");
  }

  CapturedOutput output;
  std::vector<std::string> arguments = {"--game", WideToUtf8(Game()), "--out", WideToUtf8(Out()), "--version", "1"};
  EXPECT_EQ(RunPublishCommand(arguments, output.out(), output.err(), false), kExitFailed);
  std::string printed = output.ErrText();
  EXPECT_NE(printed.find(publish_text::kRefusedHeader), std::string::npos);
  for (const char* path : offending) {
    if (std::string(path) == "Mapas/X.map") continue;  // the first spelling is the one kept
    EXPECT_NE(printed.find(std::string("  ") + path + ": "), std::string::npos) << path << "\n" << printed;
  }
  // Only the refused files are printed, yet the good one is not published either: one refusal
  // stops the whole release.
  EXPECT_EQ(printed.find("ok.txt"), std::string::npos);
  EXPECT_FALSE(platform::PathExists(Out()));
}

// The one clash a Windows master copy can hold: on the server, files/Data/x.gz would have to be
// both the gzip of Data/x and the folder of Data/x.gz/y.
TEST_F(PublishThreads, RefusesAFileWhoseGzipWouldBeAFolder) {
  Put("Data/x", "file");
  Put("Data/x.gz/y", "file in a folder");
  Put("Data/z", "fine");
  PublishReport report = Publish(1);
  EXPECT_FALSE(published_);
  // Of the two files that clash only Data/x is reported, and the reason names the folder, so the
  // clash appears once.
  ASSERT_EQ(report.refused.size(), 1u);
  EXPECT_EQ(report.refused[0].path, "Data/x");
  EXPECT_EQ(report.refused[0].reason, "su .gz en el servidor tendría el nombre de la carpeta Data/x.gz/");
  EXPECT_FALSE(platform::PathExists(Out()));
}

TEST_F(PublishThreads, CheckFindsEveryDamagedFile) {
  Put("truncated.bin", GameBytes(100000, 1));
  Put("wrong_size.bin", GameBytes(1000, 2));
  Put("missing.bin", "gone");
  Put("good.bin", GameBytes(1000, 3));
  ASSERT_TRUE((Publish(1), published_));
  EXPECT_TRUE(Check().empty());

  std::u16string truncated = PublishedGzipPath(Out(), "truncated.bin");
  std::string gz = ReadTestFile(truncated);
  WriteTestFile(truncated, gz.substr(0, gz.size() - 100));
  platform::DeleteRegularFile(PublishedGzipPath(Out(), "missing.bin"));
  std::string manifest = ReadTestFile(Out() + u"\\manifest.json");
  // good.bin is 1000 bytes long too, so the search starts at the name of the entry to be changed.
  // The text replaced is 12 characters long, as is the new one, so nothing else in the manifest
  // moves. If either search finds nothing, the assertion stops the test before replace is reached.
  size_t at = manifest.find("\"size\":1000,", manifest.find("wrong_size.bin"));
  ASSERT_NE(at, std::string::npos);
  manifest.replace(at, 12, "\"size\":1001,");
  WriteTestFile(Out() + u"\\manifest.json", manifest);

  std::map<std::string, std::vector<std::string>> found;
  std::vector<PathProblem> problems = Check();
  for (const PathProblem& problem : problems) found[problem.path].push_back(problem.reason);
  // Three damaged files and release.json, whose record no longer fits the edited manifest.
  // good.bin is in the release and must not appear.
  EXPECT_EQ(found.size(), 4u);
  EXPECT_EQ(found["truncated.bin"].front(), publish_text::kCheckTruncated);
  // The edited manifest is no longer the one release.json names.
  EXPECT_EQ(found["release.json"], std::vector<std::string>{publish_text::kCheckReleaseManifest});
  ASSERT_EQ(found["wrong_size.bin"].size(), 1u);
  EXPECT_EQ(found["wrong_size.bin"][0], "descomprime a 1000 bytes y la lista dice 1001");
  ASSERT_EQ(found["missing.bin"].size(), 1u);
  EXPECT_EQ(found["missing.bin"][0], "falta files/missing.bin.gz");

  // The same damage through the command line: each problem goes to the error output as path and
  // reason, and the summary goes to the normal output.
  CapturedOutput output;
  EXPECT_EQ(RunPublishCommand({"--check", WideToUtf8(Out())}, output.out(), output.err(), false), kExitFailed);
  EXPECT_NE(output.ErrText().find("  missing.bin: falta files/missing.bin.gz\n"), std::string::npos) << output.ErrText();
  EXPECT_NE(output.ErrText().find("  wrong_size.bin: descomprime a 1000 bytes y la lista dice 1001\n"),
            std::string::npos)
      << output.ErrText();
  const std::string summary = output.OutText();
  EXPECT_EQ(summary.rfind("Revisados ", 0), 0u) << summary;
  // The count in the summary must be the number of problems, not of files with problems. What
  // stands between "Revisados " and " archivos: " is not compared.
  EXPECT_EQ(summary.substr(summary.find(" archivos: ")), " archivos: " + std::to_string(problems.size()) + " problemas.\n")
      << summary;
}

TEST_F(PublishThreads, LauncherRecordIsWhatTheSelfUpdateReads) {
  Put("Main.exe", "game");
  std::u16string launcher = temp_.Child(u"Corvane Launcher.exe");
  std::string exe = WindowsProgramBytes(80000, 9);
  WriteTestFile(launcher, exe);
  PublishOptions options;
  options.launcherFile = launcher;
  // The launcher has its own version, different here from the release's 1, so the record shows
  // which of the two it was given.
  options.launcherVersion = 5;
  PublishReport report = Publish(1, options);
  ASSERT_TRUE(published_) << report.error;

  std::string text = ReadTestFile(Out() + u"\\launcher\\legacy.json");
  JsonValue record;
  ASSERT_TRUE(ParseDocument(text.data(), text.size(), &record)) << text;
  ASSERT_EQ(record.kind, JsonKind::Object);
  EXPECT_EQ(record.GetInteger("version"), 5);
  // The digest and size are those of the plain program, and file is its name without .gz; the gzip
  // itself lies beside the record with .gz added.
  EXPECT_EQ(record.GetString("sha256"), Digest(exe));
  EXPECT_EQ(record.GetInteger("size"), (int64_t)exe.size());
  EXPECT_EQ(record.GetString("file"), "Corvane Launcher.exe");
  std::string plain;
  ASSERT_TRUE(Gunzip(ReadTestFile(Out() + u"\\launcher\\Corvane Launcher.exe.gz"), &plain));
  EXPECT_EQ(plain, exe);
  EXPECT_TRUE(Check().empty());

  // The record stays as it was and only the gzip is replaced, so the checker has to open the file
  // to notice. The problem is listed under the launcher folder, apart from the game's files.
  WriteTestFile(Out() + u"\\launcher\\Corvane Launcher.exe.gz", "not gzip at all");
  std::vector<PathProblem> problems = Check();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].path, "launcher/Corvane Launcher.exe");
  EXPECT_EQ(problems[0].reason, publish_text::kCheckBadHeader);
}


// A launcher run in the master copy leaves its working files there. They belong to no release:
// published, every player would download them again at every start. A release that listed them
// before does not put them on the delete list either, which would take the players' own.
TEST_F(PublishThreads, TheLaunchersWorkingFilesAreLeftOut) {
  Put("Main.exe", "game");
  Put("Data/mapa.map", "map");
  // Two near misses that must be published: a .launcher folder that is not at the top, and a .old
  // file that is not the launcher's program.
  Put("Data/.launcher/x.txt", "only the top folder is the launcher's");
  Put("notas.old", "not the launcher's");
  // Some names differ in case from the usual spelling, because on Windows they are the same files.
  // .crvdl is left out in any folder, whatever the name before it.
  const char* work[] = {".launcher/win7_log.txt", ".launcher/win7_cache.txt", ".Launcher/placa_video.txt",
                        "Data/mapa2.map.crvdl", "corvane-launcher.exe.new", "Corvane-Launcher.EXE.old",
                        "corvane-launcher.exe.new.crvdl"};
  for (const char* path : work) {
    std::u16string local;
    ASSERT_TRUE(ManifestPathToLocal(Game(), path, &local)) << path;
    // Written without Put, so files_ keeps only what belongs in the release.
    WriteTestFile(local, "working file");
  }
  PublishReport report = Publish(1);
  ASSERT_TRUE(published_) << report.error;
  JsonValue root;
  EXPECT_EQ(ReadBack(&root).listedPaths, (std::set<std::string>{"Data/.launcher/x.txt", "Data/mapa.map", "Main.exe",
                                                                 "notas.old"}));

  // An earlier release that did list them.
  std::string manifest = ReadTestFile(Out() + u"\\manifest.json");
  std::string listed;
  for (const char* path : work) {
    listed += std::string("{\"path\":\"") + path + "\",\"sha256\":\"" + Digest("x") + "\",\"size\":1,\"csize\":21},\n";
  }
  // The entries go right after the opening of the first array, which is the file list. Each ends
  // with a comma, and this is correct JSON only because the list already has an element to follow
  // them.
  manifest.insert(manifest.find("[\n") + 2, listed);
  WriteTestFile(Out() + u"\\manifest.json", manifest);
  // A file that is really retired shows that the delete list was built from the edited manifest;
  // without it an empty list could have other causes.
  Remove("notas.old");
  ASSERT_TRUE((Publish(2), published_));
  EXPECT_EQ(DeleteList(), std::vector<std::string>{"notas.old"});
}

// Each step publishes into the same folder: the version must grow unless forced, and the first
// release into a folder says that it starts a new history.
TEST_F(PublishThreads, TheVersionMustGrowUnlessForced) {
  Put("Main.exe", "game");
  // The refusals cover an equal version and a lower one. After the forced 4 the version to beat is
  // 4 and no longer 5, so another plain 4 is refused against it and 6 goes through. Only the first
  // step counts as a first release: neither a refusal nor a forced step starts the history again.
  struct Step {
    int64_t version;
    bool force;
    bool published;
    bool first;
  } steps[] = {
      {5, false, true, true}, {5, false, false, false}, {4, false, false, false},
      {4, true, true, false}, {4, false, false, false}, {6, false, true, false},
  };
  int64_t listed = -1;
  for (const Step& step : steps) {
    SCOPED_TRACE("version " + std::to_string(step.version) + (step.force ? " forced" : ""));
    PublishOptions options;
    options.force = step.force;
    PublishReport report = Publish(step.version, options);
    EXPECT_EQ(published_, step.published) << report.error;
    EXPECT_EQ(report.firstRelease, step.first);
    // Follows the version that should be in the manifest. A refused step leaves it alone, so both
    // the number in the error and the manifest read below must still be those of the last release
    // that went through.
    if (step.published) listed = step.version;
    if (!step.published) {
      EXPECT_EQ(report.error, "La versión " + std::to_string(step.version) + " no es mayor que la ya publicada en --out (" +
                                  std::to_string(listed) + "). Usá una versión mayor, o --force para publicarla igual.");
    }
    JsonValue root;
    EXPECT_EQ(ReadBack(&root).version, listed);
  }

  // On the command line: the warning for a folder without a release, and --force.
  CapturedOutput fresh;
  std::vector<std::string> arguments = {"--game", WideToUtf8(Game()), "--out", WideToUtf8(temp_.Child(u"otro")),
                                        "--version", "1"};
  EXPECT_EQ(RunPublishCommand(arguments, fresh.out(), fresh.err(), false), kExitDone);
  EXPECT_NE(fresh.ErrText().find("Aviso: " + WideToUtf8(temp_.Child(u"otro")) + " no tiene una publicación anterior"),
            std::string::npos)
      << fresh.ErrText();
  // The same command again: version 1 is now published there, so it fails for not being higher,
  // and the warning about a folder without a release must be gone.
  CapturedOutput again;
  EXPECT_EQ(RunPublishCommand(arguments, again.out(), again.err(), false), kExitFailed);
  EXPECT_EQ(again.ErrText().find("Aviso: "), std::string::npos) << again.ErrText();
  arguments.push_back("--force");
  CapturedOutput forced;
  EXPECT_EQ(RunPublishCommand(arguments, forced.out(), forced.err(), false), kExitDone) << forced.ErrText();
  // "manifest v1: N archivos, X.Y MB (N comprimidos, N reutilizados), N para borrar"
  const std::string summary = forced.OutText();
  EXPECT_EQ(summary.rfind("manifest v1: ", 0), 0u) << summary;
  size_t megabytes = summary.find(" MB (");
  ASSERT_NE(megabytes, std::string::npos) << summary;
  // Two places before " MB (" is the decimal point, so the size has exactly one decimal: in "X.Y
  // MB (" the Y stands between them.
  EXPECT_EQ(summary[megabytes - 2], '.') << summary;
  EXPECT_NE(summary.find(" reutilizados), 0 para borrar\n", megabytes), std::string::npos) << summary;
}

// Players' launchers would download whatever --launcher names and start it in their own place.
TEST_F(PublishThreads, TheLauncherMustBeAWindowsProgramWithAWindow) {
  Put("Main.exe", "game");
  ProgramHeader console;
  // Subsystem 3 in a Windows program's header means a console program.
  console.subsystem = 3;
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;  // nullptr: published
  } cases[] = {
      {"not a program", GameBytes(5000, 1), publish_text::kNotAnExecutable},
      {"a console program", WindowsProgramBytes(5000, 2, console), publish_text::kNotAWindowProgram},
      {"a program with a window", WindowsProgramBytes(5000, 3), nullptr},
  };
  // Raised only after a release goes through, so the refused cases ask for version 1 again.
  int64_t version = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string launcher = temp_.Child(u"launcher.exe");
    WriteTestFile(launcher, c.bytes);
    PublishOptions options;
    options.launcherFile = launcher;
    options.launcherVersion = 3;
    PublishReport report = Publish(version, options);
    EXPECT_EQ(published_, c.problem == nullptr) << report.error;
    if (c.problem) {
      EXPECT_EQ(report.error, "El archivo de --launcher no sirve como launcher: " + WideToUtf8(launcher) + ": " + c.problem);
      // A refused launcher stops the release before the output folder exists. This holds only
      // while the refused cases come before the accepted one, which creates the folder.
      EXPECT_FALSE(platform::PathExists(Out()));
    } else {
      ++version;
    }
  }
}

// Global because the question is asked through a plain function with no state of its own, and
// atomic because more than one thread may ask it. It must be set back to 0 before each run, or the
// run would stop at its first question.
std::atomic<int> gStopQuestions{0};
// Says stop from the fourth question on: a few blocks into the release.
bool StopAfterThreeQuestions() { return ++gStopQuestions > 3; }

// Ctrl+C in the middle of a release: every temporary is removed and the previous manifest stays.
TEST_F(PublishThreads, AnInterruptedReleaseLeavesNoTemporaries) {
  // Each file has 1048576 bytes, four blocks of 262144, so it is streamed and there are moments to
  // stop in the middle of it.
  for (int i = 0; i < 4; ++i) Put("Data/f" + std::to_string(i) + ".bin", GameBytes(1 << 20, i));
  ASSERT_TRUE((Publish(1), published_));
  std::string before = ReadTestFile(Out() + u"\\manifest.json");
  // Other contents for every file, so that the second release cannot reuse any and is busy
  // compressing when the stop comes.
  for (int i = 0; i < 4; ++i) Put("Data/f" + std::to_string(i) + ".bin", GameBytes(1 << 20, 10 + i));

  gStopQuestions = 0;
  PublishOptions options;
  options.jobs = 2;
  options.stopRequested = StopAfterThreeQuestions;
  PublishReport report = Publish(2, options);
  EXPECT_FALSE(published_);
  EXPECT_TRUE(report.interrupted);
  EXPECT_EQ(report.error, publish_text::kInterrupted);
  EXPECT_EQ(ReadTestFile(Out() + u"\\manifest.json"), before);
  std::map<std::string, std::u16string> tree;
  ListTree(Out(), "", &tree);
  // The whole output tree is walked, since a temporary can lie beside any gzip as well as beside
  // the manifest.
  for (const auto& [path, local] : tree) EXPECT_EQ(path.find(".crvpart"), std::string::npos) << path;

  CapturedOutput output;
  // Version 2 can be asked for again because the interrupted release left the manifest at version
  // 1.
  std::vector<std::string> arguments = {"--game", WideToUtf8(Game()), "--out", WideToUtf8(Out()), "--version", "2"};
  gStopQuestions = 0;
  EXPECT_EQ(RunPublishCommand(arguments, output.out(), output.err(), false, {nullptr, StopAfterThreeQuestions}),
            kExitInterrupted);
  // The whole error output is this one line: an interruption lists no failed files.
  EXPECT_EQ(output.ErrText(), std::string(publish_text::kInterrupted) + "\n");
}

// What a publish that was killed leaves, --check finds.
// A hand-edited manifest: every element the launcher would leave out, or take but never verify,
// is named under its own path, in the order the list gives them.
TEST_F(PublishThreads, CheckNamesTheEntriesTheLauncherLeavesOut) {
  Put("a.bin", "first");
  Put("b.bin", "second");
  ASSERT_TRUE((Publish(1), published_));
  const std::string digestA = Digest(files_["a.bin"]);
  // Capital digits name the same digest, but the launcher compares text, so an entry written this
  // way would never verify.
  std::string upper = Digest(files_["b.bin"]);
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  auto element = [this](const std::string& path, const std::string& digest, size_t size) {
    std::u16string local;
    // The real length of the gzip is used where the path can be turned into a local one, so that
    // csize adds no problem to the good entries. The root serves only for that test. A path that
    // leads out of the folder gets 0, and no file is read for it.
    size_t csize = ManifestPathToLocal(u"C:", path, &local) ? ReadTestFile(PublishedGzipPath(Out(), path)).size() : 0;
    return "{\"path\":\"" + path + "\",\"sha256\":\"" + digest + "\",\"size\":" + std::to_string(size) +
           ",\"csize\":" + std::to_string(csize) + "}";
  };
  // Seven elements: a good one, a path that leaves the folder, a digest one digit short, a digest
  // in capitals, a repeated path, a number, and an object without a path. The sizes 5 and 6 are
  // those of "first" and "second", so the size of b.bin is right and only its digest is reported.
  std::string text = "{\"version\":1,\"files\":[" + element("a.bin", digestA, 5) + "," +
                     element("../fuera.bin", digestA, 5) + "," + element("corto.bin", digestA.substr(1), 5) + "," +
                     element("b.bin", upper, 6) + "," + element("a.bin", digestA, 5) + ",7,{\"sha256\":\"" +
                     digestA + "\"}],\"delete\":[]}";
  WriteTestFile(Out() + u"\\manifest.json", text);

  std::vector<PathProblem> problems = Check();
  std::vector<std::pair<std::string, std::string>> listed;
  // Pairs in a vector, not a map by path as in other tests: the order is part of what is compared,
  // and two problems have an empty path.
  for (const PathProblem& problem : problems) listed.emplace_back(problem.path, problem.reason);
  std::vector<std::pair<std::string, std::string>> expected = {
      {"../fuera.bin", publish_text::kCheckDroppedEntry},
      {"corto.bin", publish_text::kCheckDroppedEntry},
      {"b.bin", publish_text::kCheckNotLowercaseHex},
      {"a.bin", publish_text::kCheckDuplicate},
      {"", publish_text::kCheckDroppedEntry},
      {"", publish_text::kCheckDroppedEntry},
      // The hand-edited manifest is not the one release.json names.
      {"release.json", publish_text::kCheckReleaseManifest},
      // Read back, b.bin's gzip has the lowercase digest, which the listed one is not.
      {"b.bin", publish_text::kCheckDigest},
  };
  EXPECT_EQ(listed, expected);
}

// What the previous manifest listed is retired when the new release leaves it out, even an entry
// the launcher would skip (a player may hold it from a release before that one); an element with
// no path names nothing.
TEST_F(PublishThreads, EntriesThePreviousReleaseListedAreRetiredEvenWhenMalformed) {
  Put("a.bin", "first");
  ASSERT_TRUE((Publish(1), published_));
  const std::string digest = Digest(files_["a.bin"]);
  // The delete list is as uneven as the file list: it holds a number, which is dropped, and a.bin,
  // which is in the game and so must not be deleted. antes.bin is the entry carried forward from
  // an earlier release.
  std::string text = "{\"version\":1,\"files\":[{\"path\":\"a.bin\",\"sha256\":\"" + digest +
                     "\",\"size\":5,\"csize\":25},{\"path\":\"viejo/corto.bin\",\"sha256\":\"abc\"},"
                     "{\"path\":\"../fuera.bin\",\"sha256\":\"" + digest + "\"},{\"path\":5,\"sha256\":\"" +
                     digest + "\"},{\"path\":\"a.bin\",\"sha256\":\"" + digest +
                     "\"}],\"delete\":[\"antes.bin\",3,\"a.bin\"]}";
  WriteTestFile(Out() + u"\\manifest.json", text);
  ASSERT_TRUE((Publish(2), published_));
  // Two come from the file list, one with too short a digest and one leading out of the folder,
  // and antes.bin from the old delete list. The element whose path is 5 leaves no trace.
  EXPECT_EQ(DeleteList(), (std::vector<std::string>{"../fuera.bin", "antes.bin", "viejo/corto.bin"}));
}

TEST_F(PublishThreads, CheckReportsTemporariesLeftBehind) {
  Put("Data/x.bin", GameBytes(3000, 1));
  ASSERT_TRUE((Publish(1), published_));
  // One beside a gzip and one beside the manifest, the two places where a finished file is put.
  // The finished files stay untouched, so the leftovers are the only problems.
  WriteTestFile(PublishedGzipPath(Out(), "Data/x.bin") + u".crvpart", "half");
  WriteTestFile(Out() + u"\\manifest.json.crvpart", "{");
  std::vector<PathProblem> problems = Check();
  // Sorted by path because the order in which the folder is walked is not part of this test.
  std::sort(problems.begin(), problems.end(), [](const PathProblem& a, const PathProblem& b) { return a.path < b.path; });
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].path, "files/Data/x.bin.gz.crvpart");
  EXPECT_EQ(problems[1].path, "manifest.json.crvpart");
  for (const PathProblem& problem : problems) EXPECT_EQ(problem.reason, publish_text::kCheckLeftover);
}

// Where a link leads is compared as text with the game folder: a plain file's final path must be
// its own absolute path, in the same form.
TEST_F(PublishThreads, TheFinalPathOfAPlainFileIsItsAbsolutePath) {
  Put("Data/real.bin", "bytes");
  std::u16string final;
  ASSERT_TRUE(platform::FinalPath(Game() + u"\\Data\\real.bin", &final));
  EXPECT_EQ(WideToUtf8(final), WideToUtf8(platform::AbsolutePath(Game() + u"\\Data\\real.bin")));
  // A path that leads to no file must fail, not give back its own text.
  EXPECT_FALSE(platform::FinalPath(Game() + u"\\Data\\nada.bin", &final));
}

// A link in the master copy is followed only to a file inside it: one to a file elsewhere would
// make a private file of the developer's machine a public file of the release.
TEST_F(PublishThreads, ALinkToAFileOutsideTheGameIsRefused) {
  Put("Main.exe", "game");
  Put("Data/real.bin", "the real bytes");
  std::u16string secret = temp_.Child(u"privado\\clave.txt");
  WriteTestFile(secret, "private");
  std::u16string inside = Game() + u"\\Data\\enlace.bin";
  std::u16string outside = Game() + u"\\Data\\clave.txt";
  // Making links can need a right that the user running the tests lacks, so the test is skipped
  // when either cannot be made.
  if (!platform::MakeFileLink(inside, Game() + u"\\Data\\real.bin") || !platform::MakeFileLink(outside, secret)) {
    GTEST_SKIP() << "this system does not make links for this user";
  }
  PublishReport report = Publish(1);
  EXPECT_FALSE(published_);
  std::u16string target;
  // The refusal names where the link leads after it has been resolved, so the expected path goes
  // through the same function; the text used to make the link could differ from it.
  ASSERT_TRUE(platform::FinalPath(secret, &target));
  ASSERT_EQ(report.refused.size(), 1u);
  EXPECT_EQ(report.refused[0].path, "Data/clave.txt");
  EXPECT_EQ(report.refused[0].reason, "es un enlace a un archivo fuera de la carpeta del juego: " + WideToUtf8(target));
  // One refused link stops the release, although the other files, the inner link included, could
  // have been published.
  EXPECT_FALSE(platform::PathExists(Out()));

  // The link inside is published with the bytes it leads to.
  ASSERT_TRUE(platform::DeleteRegularFile(outside));
  ASSERT_TRUE((Publish(1), published_)) << report.error;
  std::string plain;
  ASSERT_TRUE(Gunzip(ReadTestFile(PublishedGzipPath(Out(), "Data/enlace.bin")), &plain));
  EXPECT_EQ(plain, "the real bytes");
}

}  // namespace
