// corvane update on the console: its command line, what it prints and its exit codes.
#include "tools/cli/update_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/session_thread.h"
#include "engine/update_session.h"
#include "engine/messages.h"
#include "helpers/captured_output.h"
#include "helpers/signed_release.h"
#include "helpers/temp_folder.h"
#include "helpers/test_servers.h"
#include "platform/files.h"
#include "shell/folder_check.h"
#include "support/format.h"
#include "support/text.h"
#include "tools/cli/cli_messages.h"

namespace {

// Help goes to the output stream with code 0; a wrong command line prints the same usage text to
// the error stream with code 2. An option without a value, with an empty one or given twice is
// refused, and so is --help beside another option.
TEST(UpdateCommandThreads, CommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    int code;
    bool usageOnOut;
  } cases[] = {
      {{"--help"}, 0, true},
      {{"--dir"}, 2, false},
      {{"--dir", ""}, 2, false},
      {{"--folder", "x"}, 2, false},
      {{"--dir", "a", "b"}, 2, false},
      {{"--yes", "--yes"}, 2, false},
      {{"--dir", "a", "--dir", "b"}, 2, false},
      {{"--yes", "--dir"}, 2, false},
      {{"--help", "--yes"}, 2, false},
      {{"--release-key"}, 2, false},
      {{"--release-key", ""}, 2, false},
      {{"--release-key", "a", "--release-key", "b"}, 2, false},
  };
  for (const Case& c : cases) {
    CapturedOutput streams;
    EXPECT_EQ(RunUpdateCommand(c.arguments, {}, streams.out(), streams.err()), c.code) << c.arguments[0];
    EXPECT_EQ(c.usageOnOut ? streams.OutText() : streams.ErrText(), cli_text::kUpdateUsage);
  }
}

// A folder of someone's files where the game is not installed: the window would ask before
// downloading into it, and so does the console, or it refuses when nobody can answer.
TEST(UpdateCommandThreads, AsksBeforeDownloadingIntoACrowdedFolder) {
  // The answers file lies beside the user's folder, not in it, so it does not add to what the
  // folder check sees.
  TempFolder folder;
  std::u16string answers = folder.Child(u"answers.txt");
  std::u16string user = folder.Child(u"usuario");
  const std::map<std::u16string, std::string> own = {
      {u"README.txt", "mío"}, {u"config.ini", "[mío]"}, {u"notas.txt", "notas"}, {u"fotos\\playa.jpg", "jpg"}};
  for (const auto& [name, bytes] : own) WriteTestFile(user + u"\\" + name, bytes);
  std::string question = WideToUtf8(CrowdedFolderQuestion(user));
  // On a terminal, Enter and the end of input count as no, as the capital N in [s/N] says, while "
  // Sí" passes despite its leading space and capital. Without a terminal even a waiting "s" is not
  // taken as an answer; --yes settles the matter in both settings.
  struct Case {
    const char* name;
    bool yes;
    bool terminal;
    const char* typed;  // nullptr: nothing at all, the input ends
    bool goesOn;
  } cases[] = {
      {"no terminal", false, false, "s\n", false},
      {"no terminal, --yes", true, false, nullptr, true},
      {"answered no", false, true, "n\n", false},
      {"answered with Enter", false, true, "\n", false},
      {"input ended", false, true, nullptr, false},
      {"answered sí", false, true, " Sí\n", true},
      {"answered y", false, true, "y\n", true},
      {"--yes on a terminal", true, true, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case; with typed null the file is empty, so the first read meets the
    // end of input.
    WriteTestFile(answers, c.typed ? c.typed : "");
    FILE* in = platform::OpenStream(answers, "rb");
    ASSERT_NE(in, nullptr);
    CapturedOutput streams;
    EXPECT_EQ(MayUpdateFolder(user, c.yes, {in, c.terminal}, streams.err()), c.goesOn);
    fclose(in);
    std::string shown = streams.ErrText();
    // The question is due only when someone can answer it and --yes has not already done so; the
    // refusal text must appear exactly when the update may not go on.
    bool asked = c.terminal && !c.yes;
    EXPECT_EQ(shown.find(question + " [s/N] ") != std::string::npos, asked) << shown;
    EXPECT_EQ(shown.find("No se descargó nada") != std::string::npos, !c.goesOn) << shown;
    if (!c.terminal && !c.yes) {
      EXPECT_NE(shown.find("--yes"), std::string::npos) << shown;
    }
  }

  // The whole command stops before the session: nothing of the user's is touched, nothing is made.
  for (bool terminal : {false, true}) {
    WriteTestFile(answers, "no\n");
    FILE* in = platform::OpenStream(answers, "rb");
    ASSERT_NE(in, nullptr);
    CapturedOutput streams;
    EXPECT_EQ(RunUpdateCommand({"--dir", WideToUtf8(user)}, {in, terminal}, streams.out(), streams.err()), kExitFailed);
    fclose(in);
    EXPECT_EQ(streams.OutText(), "");
    EXPECT_FALSE(platform::PathExists(user + u"\\.launcher"));
    for (const auto& [name, bytes] : own) EXPECT_EQ(ReadTestFile(user + u"\\" + name), bytes);
  }

  // The game installed, or no more than a few other things: nothing to ask.
  WriteTestFile(user + u"\\Main.exe", "juego");
  CapturedOutput installed;
  // No --yes and no input are given, so true with empty error text means that no question was
  // needed. Main.exe makes the same crowded folder count as an installation.
  EXPECT_TRUE(MayUpdateFolder(user, false, {}, installed.err()));
  EXPECT_EQ(installed.ErrText(), "");
  std::u16string fresh = folder.Child(u"nuevo");
  for (const char16_t* name : {u"LEEME.txt", u"a.txt", u"b.txt", u"c.txt"}) WriteTestFile(fresh + u"\\" + name, "");
  CapturedOutput few;
  EXPECT_TRUE(MayUpdateFolder(fresh, false, {}, few.err()));
  EXPECT_EQ(few.ErrText(), "");
}

// Runs real sessions against the test servers, with one temporary installation per test. The
// session gets a pointer to board_, so the fixture must not go away while one is still running.
class UpdateConsoleThreads : public ServerTest {
 protected:
  // The members are destroyed after this, so a session still running gets time to end while board_
  // exists.
  void TearDown() override { WaitForUpdateSession(60000); }

  UpdateSessionParams Params(const std::string& baseUrl) {
    UpdateSessionParams params;
    params.board = &board_;
    params.installDir = folder_.path();
    params.baseUrl = baseUrl;
    params.readTimeoutMs = 1000;
    return params;
  }
  std::string Nginx(const std::string& folder) {
    return "http://127.0.0.1:" + std::to_string(servers_.http) + "/" + folder + "/";
  }

  TempFolder folder_;
  StatusBoard board_;
};

// Stands for an interrupt that is already there the first time the console asks.
bool Always() { return true; }

TEST_F(UpdateConsoleThreads, ExitCodesAndWhatIsShown) {
  // The temporary folder's name serves as the release's folder on the server too, which keeps the
  // tests' releases apart.
  std::string release = folder_.Name();
  std::u16string published = servers_.www + u"\\" + Utf8ToWide(release);
  // No files are listed, so the session has nothing to download and ends up to date at version 3.
  WriteTestFile(published + u"\\manifest.json", R"({"version":3,"files":[]})");

  {
    CapturedOutput streams;
    EXPECT_EQ(RunUpdateSessionOnConsole(Params(Nginx(release)), nullptr, streams.out(), streams.err()), kExitDone);
    // Not a terminal: one line per change, the last one the session's end.
    std::string out = streams.OutText();
    EXPECT_NE(out.find("El juego está actualizado. · Parche v3\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\r'), std::string::npos) << out;
    EXPECT_EQ(streams.ErrText(), "");
  }
  {
    CapturedOutput streams;
    EXPECT_EQ(RunUpdateSessionOnConsole(Params(Nginx(release + "/nowhere")), nullptr, streams.out(), streams.err()),
              kExitFailed);
    EXPECT_EQ(streams.ErrText(), "No se pudo buscar actualizaciones: el servidor respondió 404\n");
  }
  {
    // Ctrl+C while the server keeps silent.
    CapturedOutput streams;
    std::string silent = "http://127.0.0.1:" + std::to_string(servers_.silent) + "/";
    // The interrupt becomes a cancel request on the board, and the run ends with its own exit code
    // instead of the one for a failure.
    EXPECT_EQ(RunUpdateSessionOnConsole(Params(silent), Always, streams.out(), streams.err()), kExitInterrupted);
    EXPECT_TRUE(board_.cancelRequested.load());
  }
  // Lies under the server's folder, outside folder_, so it has to be removed here.
  platform::RemoveTree(published);
}

// --release-key FILE: the key in the file is the one the run requires; a file without a key is a
// wrong command line, said in words.
TEST_F(UpdateConsoleThreads, AReleaseKeyFromAFile) {
  // A new key pair for this run; the file cases are derived from it, and the session part at the
  // end signs with the same pair.
  SigningKey signer;
  ASSERT_TRUE(signer.Generate());
  const std::string key = ReleaseKeyText(signer.PublicKey());
  std::u16string keyFile = folder_.Child(u"clave de publicación.txt");
  const std::string shownName = WideToUtf8(keyFile);
  struct Case {
    const char* name;
    bool exists;
    std::string keyText;
    std::string error;  // empty: accepted
  } cases[] = {
      {"the key and a line feed", true, key + "\n", ""},
      {"white space around", true, " \t" + key + "\r\n\n", ""},
      {"one digit short", true, key.substr(1), FormatText(cli_text::kReleaseKeyInvalid, shownName)},
      {"the private key instead", true, signer.PemText(), FormatText(cli_text::kReleaseKeyInvalid, shownName)},
      {"an empty file", true, "", FormatText(cli_text::kReleaseKeyInvalid, shownName)},
      {"no such file", false, "", FormatText(cli_text::kReleaseKeyMissing, shownName)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the case before, or "no such file" would still find one.
    platform::DeleteRegularFile(keyFile);
    if (c.exists) WriteTestFile(keyFile, c.keyText);
    UpdateOptions options;
    CapturedOutput streams;
    EXPECT_EQ(ReadUpdateOptions({"--release-key", shownName}, &options, streams.err()), c.error.empty());
    EXPECT_EQ(streams.ErrText(), c.error);
    EXPECT_EQ(options.releaseKey.present, c.error.empty());
    if (c.error.empty()) {
      EXPECT_TRUE(options.releaseKey.point == signer.PublicKey().point);
    } else {
      // The whole command ends as for any other wrong command line, before any session.
      CapturedOutput command;
      // The folder given is a usable one, so the key file alone makes this command line wrong.
      EXPECT_EQ(RunUpdateCommand({"--dir", WideToUtf8(folder_.path()), "--release-key", shownName}, {}, command.out(),
                                 command.err()),
                kExitUsage);
      EXPECT_EQ(command.ErrText(), c.error);
      EXPECT_FALSE(platform::PathExists(folder_.Child(u".launcher")));
    }
  }

  // The key is the one the session requires: a release without a record is refused, one signed
  // with it installs.
  WriteTestFile(keyFile, key);
  UpdateOptions options;
  CapturedOutput read;
  ASSERT_TRUE(ReadUpdateOptions({"--release-key", shownName, "--dir", WideToUtf8(folder_.path())}, &options, read.err()));
  std::string release = folder_.Name();
  std::u16string published = servers_.www + u"\\" + Utf8ToWide(release);
  const std::string manifest = R"({"version":4,"files":[]})";
  WriteTestFile(published + u"\\manifest.json", manifest);
  // The folder and the required key come from the parsed options; only the board and the address
  // are replaced, to reach the test server.
  UpdateSessionParams params = UpdateCommandParams(options);
  params.board = &board_;
  params.baseUrl = Nginx(release);
  {
    CapturedOutput streams;
    // The manifest is published but no record beside it, and with a required key that alone must
    // end the run.
    EXPECT_EQ(RunUpdateSessionOnConsole(params, nullptr, streams.out(), streams.err()), kExitFailed);
    EXPECT_EQ(streams.ErrText(), WideToUtf8(kErrorReleaseNotSigned) + "\n");
  }
  std::string record = ReleaseRecordText(4, manifest);
  // The signature is made over the exact record text, and the record from the same manifest string
  // that was published, so all three agree.
  WriteRelease(published, record, SignatureOf(signer, record));
  {
    CapturedOutput streams;
    // Same params as before: only the record and signature published since then can explain the
    // different result.
    EXPECT_EQ(RunUpdateSessionOnConsole(params, nullptr, streams.out(), streams.err()), kExitDone);
    EXPECT_EQ(streams.ErrText(), "");
  }
  platform::RemoveTree(published);
}

}  // namespace
