// The release record and its signature as corvane-publish writes them: --new-key makes a key only
// its owner can read, --sign-key signs exactly the bytes of release.json, a key file anyone could
// read (or that holds no key) stops the release before anything is written, and --check holds
// release.json to the manifest and the launcher record beside it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "helpers/captured_output.h"
#include "helpers/game_bytes.h"
#include "helpers/gunzip.h"
#include "helpers/temp_folder.h"
#include "net/release_key.h"
#include "pipeline/gzip_writer.h"
#include "platform/file_sharing.h"
#include "platform/files.h"
#include "platform/private_file.h"
#include "records/release_record.h"
#include "support/format.h"
#include "support/text.h"
#include "tools/publish/publish_command.h"
#include "tools/publish/publish_messages.h"
#include "tools/publish/release_check.h"
#include "tools/publish/release_manifest.h"
#include "tools/publish/release_publish.h"
#include "tools/publish/release_signing.h"

namespace {

struct CommandRun {
  int exit = -1;
  std::string out;
  std::string err;
};

class PublishSigning : public ::testing::Test {
 protected:
  std::u16string Game() const { return temp_.Child(u"game"); }
  std::u16string Out() const { return temp_.Child(u"out"); }
  std::u16string Launcher() const { return temp_.Child(u"Corvane Launcher.exe"); }
  std::u16string KeyFile() const { return temp_.Child(u"clave.pem"); }
  std::u16string At(const std::string& name) const { return Out() + u"\\" + Utf8ToWide(name); }

  void SetUp() override {
    WriteTestFile(Game() + u"\\Main.exe", "game");
    WriteTestFile(Game() + u"\\Data\\mapa.map", GameBytes(20000, 1));
    WriteTestFile(Launcher(), WindowsProgramBytes(30000, 2));
  }

  CommandRun Command(const std::vector<std::string>& arguments) {
    CapturedOutput output;
    CommandRun run;
    run.exit = RunPublishCommand(arguments, output.out(), output.err(), false);
    run.out = output.OutText();
    run.err = output.ErrText();
    return run;
  }

  // The arguments of a release of the game folder into folder; extra ones after them.
  std::vector<std::string> Release(int version, const std::u16string& folder,
                                   std::vector<std::string> extra = {}) const {
    std::vector<std::string> arguments = {"--game", WideToUtf8(Game()), "--out", WideToUtf8(folder), "--version",
                                          std::to_string(version)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }
  std::vector<std::string> WithLauncher(int launcherVersion) const {
    return {"--launcher", WideToUtf8(Launcher()), "--launcher-version", std::to_string(launcherVersion)};
  }

  // Makes the key file through the command, as a team would; the printed public key.
  std::string NewKey() {
    CommandRun run = Command({"--new-key", WideToUtf8(KeyFile())});
    EXPECT_EQ(run.exit, kExitDone) << run.err;
    ReleaseKey key;
    EXPECT_TRUE(ParseReleaseKeyText(run.out, &key)) << run.out;
    public_ = key;
    return run.out.substr(0, run.out.find('\n'));
  }

  // Every file below the folder with its bytes.
  std::map<std::string, std::string> Snapshot(const std::u16string& folder) const {
    std::map<std::string, std::u16string> tree;
    ListTree(folder, "", &tree);
    std::map<std::string, std::string> bytes;
    for (const auto& [path, local] : tree) bytes[path] = ReadTestFile(local);
    return bytes;
  }

  TempFolder temp_;
  ReleaseKey public_;
};

TEST_F(PublishSigning, NewKeyIsForItsOwnerAndPrintsThePublicKeyAlone) {
  std::string line = NewKey();
  EXPECT_EQ(line.size(), kReleaseKeyTextLength);
  bool ownerOnly = false;
  ASSERT_TRUE(platform::IsOwnerOnlyFile(KeyFile(), &ownerOnly));
  EXPECT_TRUE(ownerOnly);
  std::string pem = ReadTestFile(KeyFile());
  SigningKey key;
  ASSERT_TRUE(key.Read(pem));
  EXPECT_EQ(ReleaseKeyText(key.PublicKey()), line);
  // Nothing beside the key, no temporary.
  std::map<std::string, std::u16string> tree;
  ListTree(temp_.path(), "", &tree);
  EXPECT_EQ(tree.count("clave.pem"), 1u);
  for (const auto& [path, local] : tree) EXPECT_EQ(path.find("clave.pem."), std::string::npos) << path;
}

TEST_F(PublishSigning, NewKeyNeverReplacesAFile) {
  NewKey();
  std::string pem = ReadTestFile(KeyFile());
  std::u16string folder = temp_.Child(u"carpeta");
  ASSERT_TRUE(platform::CreateFolder(folder));
  std::u16string notes = temp_.Child(u"notas.txt");
  WriteTestFile(notes, "notas del equipo");
  struct Case {
    const char* name;
    std::u16string path;
  } cases[] = {{"a key", KeyFile()}, {"any other file", notes}, {"a folder", folder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> before = Snapshot(temp_.path());
    CommandRun run = Command({"--new-key", WideToUtf8(c.path)});
    EXPECT_EQ(run.exit, kExitFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, FormatText(publish_text::kSigningKeyExists, c.path) + "\n");
    EXPECT_EQ(Snapshot(temp_.path()), before);
  }
  EXPECT_EQ(ReadTestFile(KeyFile()), pem);
}

TEST_F(PublishSigning, ASignedReleaseNamesItsManifestAndLauncherExactly) {
  std::string line = NewKey();
  CommandRun run = Command(Release(4, Out(), WithLauncher(3)));
  ASSERT_EQ(run.exit, kExitDone) << run.err;  // unsigned first: the signed one below replaces it
  run = Command(Release(5, Out(), {"--launcher", WideToUtf8(Launcher()), "--launcher-version", "3", "--sign-key",
                                   WideToUtf8(KeyFile())}));
  ASSERT_EQ(run.exit, kExitDone) << run.err;
  EXPECT_NE(run.out.find(FormatText(publish_text::kSignedSummary, line) + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("PRIVATE"), std::string::npos);
  EXPECT_EQ(run.err.find("PRIVATE"), std::string::npos);

  std::string text = ReadTestFile(At(kReleaseRecordPath));
  std::string manifest = ReadTestFile(At("manifest.json"));
  ReleaseRecord record;
  ASSERT_TRUE(ParseReleaseRecord(text, &record)) << text;
  EXPECT_LT(text.size(), 1024u);
  EXPECT_EQ(record.version, 5);
  EXPECT_EQ(record.manifestSize, (int64_t)manifest.size());
  EXPECT_EQ(record.manifestSha256, Digest(manifest));
  // The compressed manifest: the exact bytes of manifest.json, named with its own size.
  std::string manifestGzip = ReadTestFile(At(kManifestGzipPath));
  std::string decoded;
  ASSERT_TRUE(Gunzip(manifestGzip, &decoded));
  EXPECT_EQ(decoded, manifest);
  EXPECT_EQ(record.manifestGzipSize, (int64_t)manifestGzip.size());
  EXPECT_TRUE(record.hasStore);
  EXPECT_EQ(record.store.path, "store/");
  ASSERT_TRUE(record.hasLauncher);
  LauncherRecord legacy;
  ASSERT_TRUE(ReadPublishedLauncherRecord(Out(), &legacy));
  EXPECT_EQ(record.launcher.version, 3);
  EXPECT_EQ(record.launcher.sha256, legacy.sha256);
  EXPECT_EQ(record.launcher.sha256, Digest(ReadTestFile(Launcher())));
  EXPECT_EQ(record.launcher.size, legacy.size);
  EXPECT_EQ(record.launcher.file, "Corvane Launcher.exe");
  // What the writer makes of what the reader read is the same bytes.
  EXPECT_EQ(ReleaseRecordToJson(record), text);
  std::string signature = ReadTestFile(At(kReleaseSignaturePath));
  EXPECT_TRUE(VerifyReleaseSignature(public_, text, signature));
  CheckReport check;
  CheckRelease(Out(), 1, nullptr, &check, public_);
  EXPECT_TRUE(check.problems.empty()) << check.problems[0].path << ": " << check.problems[0].reason;

  // The same input elsewhere gives the same bytes, signature included.
  std::u16string again = temp_.Child(u"otra");
  ASSERT_EQ(Command(Release(5, again, {"--launcher", WideToUtf8(Launcher()), "--launcher-version", "3",
                                       "--sign-key", WideToUtf8(KeyFile())}))
                .exit,
            kExitDone);
  EXPECT_EQ(ReadTestFile(again + u"\\manifest.json.gz"), manifestGzip);
  EXPECT_EQ(ReadTestFile(again + u"\\release.json"), text);
  EXPECT_EQ(ReadTestFile(again + u"\\release.json.sig"), signature);
}

// An unsigned release after a signed one: the earlier signature would not be of the new record,
// so it goes; the record itself is written all the same.
TEST_F(PublishSigning, AnUnsignedReleaseRemovesTheEarlierSignature) {
  NewKey();
  ASSERT_EQ(Command(Release(1, Out(), {"--sign-key", WideToUtf8(KeyFile())})).exit, kExitDone);
  ASSERT_TRUE(platform::PathExists(At(kReleaseSignaturePath)));
  platform::MarkReadOnly(At(kReleaseSignaturePath));  // as a copy to the server may leave it
  CommandRun run = Command(Release(2, Out()));
  ASSERT_EQ(run.exit, kExitDone) << run.err;
  EXPECT_FALSE(platform::PathExists(At(kReleaseSignaturePath)));
  ReleaseRecord record;
  ASSERT_TRUE(ParseReleaseRecord(ReadTestFile(At(kReleaseRecordPath)), &record));
  EXPECT_EQ(record.version, 2);
  EXPECT_EQ(run.out.find("firmado"), std::string::npos) << run.out;
}

// Without --launcher, the record carries the launcher already published in the folder, when its
// record is complete.
TEST_F(PublishSigning, TheRecordCarriesTheLauncherAlreadyPublished) {
  const std::string digest = Digest("launcher");
  struct Case {
    const char* name;
    const char* legacy;  // nullptr: no launcher/legacy.json
    bool carried;
  } cases[] = {
      {"none", nullptr, false},
      {"complete", "{\"version\":7,\"sha256\":\"%s\",\"size\":8,\"file\":\"l.exe\"}", true},
      {"no digest", "{\"version\":7,\"size\":8,\"file\":\"l.exe\"}", false},
      {"no file", "{\"version\":7,\"sha256\":\"%s\",\"size\":8}", false},
      {"size 0", "{\"version\":7,\"sha256\":\"%s\",\"size\":0,\"file\":\"l.exe\"}", false},
      {"not JSON", "{\"version\":7,", false},
  };
  int version = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string legacy = Out() + u"\\launcher\\legacy.json";
    platform::DeleteRegularFile(legacy);
    if (c.legacy) WriteTestFile(legacy, FormatText(c.legacy, digest));
    CommandRun run = Command(Release(version++, Out()));
    ASSERT_EQ(run.exit, kExitDone) << run.err;
    std::string text = ReadTestFile(At(kReleaseRecordPath));
    ReleaseRecord record;
    ASSERT_TRUE(ParseReleaseRecord(text, &record)) << text;
    EXPECT_EQ(record.hasLauncher, c.carried) << text;
    if (c.carried) {
      EXPECT_EQ(record.launcher.version, 7);
      EXPECT_EQ(record.launcher.sha256, digest);
      EXPECT_EQ(record.launcher.size, 8);
      EXPECT_EQ(record.launcher.file, "l.exe");
    }
  }
}

// Each refusal comes before anything is written: the folder keeps the previous release as it was.
TEST_F(PublishSigning, KeyFilesThatCannotSignAreRefusedBeforeAnythingIsWritten) {
  std::string line = NewKey();
  const std::string pem = ReadTestFile(KeyFile());
  ASSERT_EQ(Command(Release(1, Out())).exit, kExitDone);
  // Something to publish, so that a release that went ahead would change the folder.
  WriteTestFile(Game() + u"\\Data\\nuevo.bin", "nuevo");
  const std::map<std::string, std::string> before = Snapshot(Out());

  const char* shared = publish_text::kSigningKeyShared;
  const char* notAKey = publish_text::kNotASigningKey;
  constexpr int kPrivate = -1;   // written for its owner alone
  constexpr int kDefaults = -2;  // written with the system's defaults (Windows: the folder's ACL)
  constexpr int kMissing = -3;
  constexpr int kFolder = -4;
  struct Case {
    const char* name;
    std::string bytes;
    int mode;  // POSIX permission bits, or one of the above
    const char* message;
  } cases[] = {
      {"readable by everyone", pem, 0644, shared},
      {"readable by the group", pem, 0640, shared},
      {"writable by others", pem, 0602, shared},
      {"the folder's permissions", pem, kDefaults, shared},
      {"not PEM", "esto no es una clave\n", kPrivate, notAKey},
      {"a public key", line + "\n", kPrivate, notAKey},
      {"a truncated key", pem.substr(0, pem.size() / 2), kPrivate, notAKey},
      {"an empty file", "", kPrivate, notAKey},
      {"missing", "", kMissing, publish_text::kNoSigningKey},
      {"a folder", "", kFolder, publish_text::kNoSigningKey},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = std::to_string(n++);
    name += ".pem";
    std::u16string file = temp_.Child(Utf8ToWide(name));
    if (c.mode == kDefaults) {
      WriteTestFile(file, c.bytes);
      // POSIX: what the defaults give depends on the umask; the explicit modes above cover it.
      if (platform::SetPermissionBits(file, 0600)) continue;
    } else if (c.mode == kFolder) {
      ASSERT_TRUE(platform::CreateFolder(file));
    } else if (c.mode != kMissing) {
      ASSERT_TRUE(platform::WritePrivateFile(file, file + u".tmp", c.bytes.data(), c.bytes.size()));
      if (c.mode >= 0 && !platform::SetPermissionBits(file, (unsigned)c.mode)) continue;  // Windows has no bits
    }
    CommandRun run = Command(Release(2, Out(), {"--sign-key", WideToUtf8(file)}));
    EXPECT_EQ(run.exit, kExitFailed);
    EXPECT_EQ(run.err, FormatText(c.message, file) + "\n");
    EXPECT_EQ(run.err.find("PRIVATE"), std::string::npos);
    EXPECT_EQ(Snapshot(Out()), before);
  }
}

// --check holds release.json to what is beside it; with --release-key, to its signature too.
TEST_F(PublishSigning, CheckFindsARecordThatDoesNotMatchItsFolder) {
  NewKey();
  SigningKey otherSigner;
  ASSERT_TRUE(otherSigner.Generate());
  ReleaseKey otherKey = otherSigner.PublicKey();
  ASSERT_EQ(Command(Release(3, Out(), {"--launcher", WideToUtf8(Launcher()), "--launcher-version", "2", "--sign-key",
                                       WideToUtf8(KeyFile())}))
                .exit,
            kExitDone);
  const char* kRecord = kReleaseRecordPath;
  const char* kSignature = kReleaseSignaturePath;
  const char* kGzip = kManifestGzipPath;
  const std::vector<std::string> documents = {"manifest.json", kGzip, kRecord, kSignature, "launcher/legacy.json"};
  std::map<std::string, std::string> original;
  for (const std::string& name : documents) original[name] = ReadTestFile(At(name));
  ReleaseRecord record;
  ASSERT_TRUE(ParseReleaseRecord(original[kRecord], &record));
  auto rewritten = [&](const std::function<void(ReleaseRecord*)>& change) {
    ReleaseRecord copy = record;
    change(&copy);
    return ReleaseRecordToJson(copy);
  };
  using Problems = std::vector<std::pair<std::string, std::string>>;
  // The compressed manifest cut short, and one of other bytes (the manifest with a space added).
  const std::string gzip = original[kGzip];
  const int64_t gzipSize = (int64_t)gzip.size();
  ASSERT_EQ(record.manifestGzipSize, gzipSize);
  const std::string cut = gzip.substr(0, gzip.size() / 2);
  std::string otherGzip;
  GzipWriter writer;
  const std::string otherManifest = original["manifest.json"] + " ";
  ASSERT_TRUE(writer.Add(otherManifest.data(), otherManifest.size(), &otherGzip) && writer.Finish(&otherGzip));
  Problems otherGzipProblems = {
      {kGzip, FormatText(publish_text::kCheckManifestGzipSize, record.manifestSize + 1, record.manifestSize)},
      {kGzip, publish_text::kCheckDigest}};
  if ((int64_t)otherGzip.size() != gzipSize) {
    otherGzipProblems.emplace_back(kGzip, FormatText(publish_text::kCheckManifestGzipCsize, otherGzip.size(), gzipSize));
  }

  struct Case {
    const char* name;
    std::map<std::string, std::string> changed;  // document, new bytes ("" removes it)
    const ReleaseKey* key;
    Problems expected;
  } cases[] = {
      {"as published", {}, &public_, {}},
      {"as published, no key", {}, nullptr, {}},
      {"manifest edited", {{"manifest.json", original["manifest.json"] + " "}}, nullptr,
       {{kRecord, publish_text::kCheckReleaseManifest}}},
      {"another version", {{kRecord, rewritten([](ReleaseRecord* r) { r->version = 9; })}}, nullptr,
       {{kRecord, FormatText(publish_text::kCheckReleaseVersion, 9, 3)}}},
      {"other manifest size", {{kRecord, rewritten([](ReleaseRecord* r) { r->manifestSize += 1; })}}, nullptr,
       {{kRecord, publish_text::kCheckReleaseManifest},
        {kGzip, FormatText(publish_text::kCheckManifestGzipSize, record.manifestSize, record.manifestSize + 1)}}},
      {"other launcher", {{kRecord, rewritten([](ReleaseRecord* r) { r->launcher.version = 4; })}}, nullptr,
       {{kRecord, publish_text::kCheckReleaseLauncher}}},
      {"launcher left out", {{kRecord, rewritten([](ReleaseRecord* r) { r->hasLauncher = false; })}}, nullptr,
       {{kRecord, publish_text::kCheckReleaseLauncher}}},
      {"compressed manifest missing", {{kGzip, ""}}, nullptr,
       {{kGzip, FormatText(publish_text::kCheckMissingGz, kGzip)}}},
      {"compressed manifest cut short", {{kGzip, cut}}, nullptr,
       {{kGzip, publish_text::kCheckTruncated},
        {kGzip, FormatText(publish_text::kCheckManifestGzipCsize, cut.size(), gzipSize)}}},
      {"compressed manifest of other bytes", {{kGzip, otherGzip}}, nullptr, otherGzipProblems},
      {"other compressed size", {{kRecord, rewritten([](ReleaseRecord* r) { r->manifestGzipSize += 1; })}}, nullptr,
       {{kGzip, FormatText(publish_text::kCheckManifestGzipCsize, gzipSize, gzipSize + 1)}}},
      {"a record without it, and none there",
       {{kRecord, rewritten([](ReleaseRecord* r) { r->manifestGzipSize = 0; })}, {kGzip, ""}}, nullptr, {}},
      {"not a record", {{kRecord, "{\"format\":1}"}}, &public_, {{kRecord, publish_text::kCheckDamagedRelease}}},
      {"no signature", {{kSignature, ""}}, &public_, {{kSignature, publish_text::kCheckMissingSignature}}},
      {"no signature, no key", {{kSignature, ""}}, nullptr, {}},
      {"signature of other bytes", {{kRecord, original[kRecord] + " "}}, &public_,
       {{kSignature, publish_text::kCheckBadSignature}}},
      {"another key", {}, &otherKey, {{kSignature, publish_text::kCheckBadSignature}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : documents) {
      auto change = c.changed.find(name);
      std::string bytes = change == c.changed.end() ? original[name] : change->second;
      platform::DeleteRegularFile(At(name));
      if (!bytes.empty()) WriteTestFile(At(name), bytes);
    }
    CheckReport report;
    CheckRelease(Out(), 1, nullptr, &report, c.key ? *c.key : ReleaseKey());
    Problems found;
    for (const PathProblem& problem : report.problems) found.emplace_back(problem.path, problem.reason);
    EXPECT_EQ(found, c.expected);
  }

  // A record that names a chunk store the folder does not have; without the record, a folder
  // without a store (one published before there was a store) has nothing to report.
  ASSERT_TRUE(platform::MoveReplacing(Out() + u"\\store", Out() + u"\\store-aside"));
  for (bool withRecord : {true, false}) {
    if (!withRecord) {
      ASSERT_TRUE(platform::DeleteRegularFile(At(kRecord)));
    }
    CheckReport report;
    CheckRelease(Out(), 1, nullptr, &report, ReleaseKey());
    Problems found;
    for (const PathProblem& problem : report.problems) found.emplace_back(problem.path, problem.reason);
    Problems expected;
    if (withRecord) expected.emplace_back(kRecord, publish_text::kCheckReleaseStore);
    EXPECT_EQ(found, expected) << withRecord;
  }
}

// The same on the command line, with the public key in the file --new-key's output went to.
TEST_F(PublishSigning, CheckTakesTheReleaseKeyFromAFile) {
  std::string line = NewKey();
  ASSERT_EQ(Command(Release(1, Out(), {"--sign-key", WideToUtf8(KeyFile())})).exit, kExitDone);
  std::u16string pub = temp_.Child(u"clave.pub");
  WriteTestFile(pub, line + "\n");
  CommandRun good = Command({"--check", WideToUtf8(Out()), "--release-key", WideToUtf8(pub)});
  EXPECT_EQ(good.exit, kExitDone) << good.err;

  WriteTestFile(At(kReleaseSignaturePath), ReadTestFile(At(kReleaseSignaturePath)) + "x");
  CommandRun bad = Command({"--check", WideToUtf8(Out()), "--release-key", WideToUtf8(pub)});
  EXPECT_EQ(bad.exit, kExitFailed);
  EXPECT_NE(bad.err.find(std::string("  ") + kReleaseSignaturePath + ": " + publish_text::kCheckBadSignature + "\n"),
            std::string::npos)
      << bad.err;

  CommandRun notAKey = Command({"--check", WideToUtf8(Out()), "--release-key", WideToUtf8(KeyFile())});
  EXPECT_EQ(notAKey.exit, kExitFailed);
  EXPECT_EQ(notAKey.err, FormatText(publish_text::kBadReleaseKey, KeyFile()) + "\n");
}

}  // namespace
