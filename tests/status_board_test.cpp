#include "engine/status_board.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "helpers/temp_folder.h"
#include "support/log.h"
#include "support/work_files.h"

namespace {

class StatusBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBoard(Board());
    Board().patchVersion = 0;
    Board().phase = UpdatePhase::Idle;
    platform::CreateFolder(WorkFolderPath(folder_.path()));
    LogOpen(folder_.path());
  }
  void TearDown() override { ResetBoard(Board()); }

  std::string LogText() const {
    return ReadTestFile(WorkFilePath(folder_.path(), kLogFileName));
  }

  TempFolder folder_;
};

TEST_F(StatusBoardTest, SecondErrorIsLoggedButTheFirstStaysOnTheBoard) {
  StatusBoard& board = Board();
  SetPhase(board, UpdatePhase::Downloading);
  ReportError(board, u"No se pudo bajar Data/a.bin: primero");
  ReportError(board, u"No se pudo bajar Data/b.bin: segundo");

  EXPECT_EQ(GetError(board), u"No se pudo bajar Data/a.bin: primero");
  EXPECT_EQ(GetPhase(board), UpdatePhase::Failed);
  std::string log = LogText();
  size_t first = log.find(" ERROR: No se pudo bajar Data/a.bin: primero\r\n");
  size_t second = log.find(" ERROR: No se pudo bajar Data/b.bin: segundo\r\n");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
}

TEST_F(StatusBoardTest, ResetAfterFailureClearsTheSessionButKeepsThePatchVersion) {
  StatusBoard& board = Board();
  board.patchVersion = 41;
  board.cancelRequested = 1;
  board.filesDone = 5;
  board.filesTotal = 9;
  board.bytesDone = 1LL << 40;
  board.bytesTotal = 1LL << 41;
  board.filesUpdated = 3;
  board.filesDeleted = 2;
  SetStatus(board, u"Descargando Data/a.bin");
  ReportError(board, u"falla");

  ResetBoard(board);

  EXPECT_EQ(GetPhase(board), UpdatePhase::Connecting);
  EXPECT_EQ(board.cancelRequested, 0);
  EXPECT_EQ(board.filesDone, 0);
  EXPECT_EQ(board.filesTotal, 0);
  EXPECT_EQ(board.bytesDone, 0);
  EXPECT_EQ(board.bytesTotal, 0);
  EXPECT_EQ(board.filesUpdated, 0);
  EXPECT_EQ(board.filesDeleted, 0);
  EXPECT_EQ(GetError(board), u"");
  EXPECT_EQ(GetStatus(board), u"Conectando...");
  EXPECT_EQ(board.patchVersion, 41);

  // A new session's first error is kept again.
  ReportError(board, u"otra falla");
  EXPECT_EQ(GetError(board), u"otra falla");
}

TEST_F(StatusBoardTest, ByteCountsAddUpAcrossThreadsBeyondThirtyTwoBits) {
  StatusBoard& board = Board();
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&board] {
      for (int i = 0; i < kRounds; ++i) {
        AddBytesDone(board, (1LL << 32) + 3);  // a chunk received
        AddBytesDone(board, -(1LL << 32));     // taken back
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(board.bytesDone, (int64_t)kThreads * kRounds * 3);
}

TEST_F(StatusBoardTest, TextsAreCopiesThatOtherThreadsCanReplaceMeanwhile) {
  StatusBoard& board = Board();
  std::thread writer([&board] {
    for (int i = 0; i < 5000; ++i) SetStatus(board, i % 2 ? u"Revisando Data/largo/nombre/de/archivo.bin" : u"B");
  });
  for (int i = 0; i < 5000; ++i) {
    std::u16string status = GetStatus(board);
    ASSERT_TRUE(status == u"Conectando..." || status == u"B" || status == u"Revisando Data/largo/nombre/de/archivo.bin")
        << std::string(status.begin(), status.end());
  }
  writer.join();
}

}  // namespace
