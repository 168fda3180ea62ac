#include "records/status_board.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "helpers/temp_folder.h"
#include "support/log.h"
#include "support/work_folder.h"

namespace {

class StatusBoardThreads : public ::testing::Test {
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

TEST_F(StatusBoardThreads, SecondErrorIsLoggedButTheFirstStaysOnTheBoard) {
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

TEST_F(StatusBoardThreads, ResetAfterFailureClearsTheSessionButKeepsThePatchVersion) {
  StatusBoard& board = Board();
  board.patchVersion = 41;
  board.cancelRequested = true;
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
  EXPECT_FALSE(board.cancelRequested);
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

TEST_F(StatusBoardThreads, ByteCountsAddUpAcrossThreadsBeyondThirtyTwoBits) {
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

TEST_F(StatusBoardThreads, TextsAreCopiesThatOtherThreadsCanReplaceMeanwhile) {
  // Texts of different lengths, so a copy torn between two of them (a length from one, the
  // characters of another) is not any of them; ThreadSanitizer's run reports a copy made
  // without the lock even when it happens to come out whole.
  const std::u16string texts[] = {u"B", u"Revisando Data/largo/nombre/de/archivo.bin", u"Descargando Sonido/música.ini"};
  StatusBoard& board = Board();
  SetStatus(board, texts[0]);
  // Each side goes on until the other has done its share, so the copies are taken while the
  // texts are being replaced, however the threads are scheduled.
  constexpr int kRounds = 2000;
  std::atomic<int> writes{0};
  std::atomic<int> reads{0};
  std::thread writer([&] {
    for (int i = 0; writes.load() < kRounds || reads.load() < kRounds; ++i) {
      SetStatus(board, texts[i % 3]);
      writes.fetch_add(1);
    }
  });
  int torn = 0;
  std::u16string example;
  while (reads.load() < kRounds || writes.load() < kRounds) {
    std::u16string status = GetStatus(board);
    if (status != texts[0] && status != texts[1] && status != texts[2]) {
      ++torn;
      example = status;
    }
    reads.fetch_add(1);
  }
  writer.join();
  EXPECT_EQ(torn, 0) << "e.g. " << std::string(example.begin(), example.end());
}

}  // namespace
