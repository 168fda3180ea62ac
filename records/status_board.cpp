/*
 * Lets the session's threads and the window share one record. ResetBoard opens a session; from
 * then on status, errors and phase are written through these functions while readers get copies of
 * the texts. The texts change and are copied under the board's mutex, and the numbers are atomics.
 */
#include "records/status_board.h"

#include "records/messages.h"
#include "support/format.h"
#include "support/log.h"
#include "support/run_catching.h"

StatusBoard& Board() {
  static StatusBoard* board = new StatusBoard;
  return *board;
}

void ResetBoard(StatusBoard& board) {
  board.cancelRequested.store(false);
  board.phase.exchange(UpdatePhase::Connecting);
  board.filesDone.exchange(0);
  board.filesTotal.exchange(0);
  board.bytesDone.store(0);
  board.bytesTotal.store(0);
  board.filesUpdated.exchange(0);
  board.filesDeleted.exchange(0);
  {
    std::lock_guard<std::mutex> hold(board.lock);
    board.errorText.clear();
  }
  // SetStatus takes the lock itself and std::mutex is not recursive, so the block above must have
  // released it first.
  SetStatus(board, kStatusConnecting);
}

void SetStatus(StatusBoard& board, std::u16string_view text) {
  std::lock_guard<std::mutex> hold(board.lock);
  board.statusText.assign(text);
}

std::u16string GetStatus(StatusBoard& board) {
  std::lock_guard<std::mutex> hold(board.lock);
  return board.statusText;
}

std::u16string GetError(StatusBoard& board) {
  std::lock_guard<std::mutex> hold(board.lock);
  return board.errorText;
}

void ReportError(StatusBoard& board, std::u16string_view message) {
  LogLine(FormatText(kLogError, message));
  {
    std::lock_guard<std::mutex> hold(board.lock);
    if (board.errorText.empty()) board.errorText.assign(message);
  }
  board.phase.exchange(UpdatePhase::Failed);
}

void ReportThrown(StatusBoard& board) noexcept {
  // Formatting and storing the message can allocate and so throw again; the exchange needs no
  // memory, so Failed still gets through.
  if (RunCatching([&board] { ReportError(board, kErrorOutOfMemory); })) board.phase.exchange(UpdatePhase::Failed);
}

void SetPhase(StatusBoard& board, UpdatePhase phase) { board.phase.exchange(phase); }
