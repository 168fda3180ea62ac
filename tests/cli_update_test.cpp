// corvane update on the console: its command line, what it prints and its exit codes.
#include "tools/cli/update_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/update_session.h"
#include "helpers/captured_output.h"
#include "helpers/temp_folder.h"
#include "helpers/test_servers.h"
#include "support/text.h"

namespace {

TEST(UpdateCommand, CommandLine) {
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
  };
  for (const Case& c : cases) {
    CapturedOutput streams;
    EXPECT_EQ(RunUpdateCommand(c.arguments, streams.out(), streams.err()), c.code) << c.arguments[0];
    EXPECT_EQ(c.usageOnOut ? streams.OutText() : streams.ErrText(), kUpdateUsage);
  }
}

class UpdateConsoleTest : public ServerTest {
 protected:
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

bool Always() { return true; }

TEST_F(UpdateConsoleTest, ExitCodesAndWhatIsShown) {
  std::string release = folder_.Name();
  std::u16string published = servers_.www + u"\\" + Utf8ToWide(release);
  WriteTestFile(published + u"\\manifest.json", R"({"version":3,"files":[]})");

  {
    CapturedOutput streams;
    EXPECT_EQ(RunUpdateSessionOnConsole(Params(Nginx(release)), nullptr, streams.out(), streams.err()), kUpdateUpToDate);
    // Not a terminal: one line per change, the last one the session's end.
    std::string out = streams.OutText();
    EXPECT_NE(out.find("El juego está actualizado. · Parche v3\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\r'), std::string::npos) << out;
    EXPECT_EQ(streams.ErrText(), "");
  }
  {
    CapturedOutput streams;
    EXPECT_EQ(RunUpdateSessionOnConsole(Params(Nginx(release + "/nowhere")), nullptr, streams.out(), streams.err()),
              kUpdateFailed);
    EXPECT_EQ(streams.ErrText(), "No se pudo buscar actualizaciones: el servidor respondió 404\n");
  }
  {
    // Ctrl+C while the server keeps silent.
    CapturedOutput streams;
    std::string silent = "http://127.0.0.1:" + std::to_string(servers_.silent) + "/";
    EXPECT_EQ(RunUpdateSessionOnConsole(Params(silent), Always, streams.out(), streams.err()), kUpdateInterrupted);
    EXPECT_EQ(board_.cancelRequested.load(), 1);
  }
  platform::RemoveTree(published);
}

}  // namespace
