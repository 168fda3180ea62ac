// A std::thread cannot be joined with a time limit, and one still joinable when the process ends
// takes the process down; the session thread is therefore detached.
#include "engine/session_thread.h"

#include <condition_variable>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/messages.h"
#include "engine/update_session.h"
#include "platform/heap.h"
#include "support/run_catching.h"

namespace {

struct SessionThread {
  std::mutex lock;
  std::condition_variable ended;
  bool running = false;  // under lock
  // The process's one session record; only rewritten while no session runs.
  UpdateSessionParams params;
};

SessionThread& Current() {
  // Never destroyed: a session still running when the process ends must find it intact.
  static SessionThread* current = new SessionThread;
  return *current;
}

}  // namespace

void StartUpdateSession(const std::u16string& installDir, const std::u16string& launcherPath) {
  StartUpdateSessionWith(DefaultSessionParams(installDir, launcherPath));
}

void StartUpdateSessionWith(const UpdateSessionParams& params) {
  platform::ShareOneHeap();
  SessionThread& current = Current();
  std::unique_lock<std::mutex> hold(current.lock);
  current.ended.wait(hold, [&] { return !current.running; });
  ResetBoard(*params.board);
  current.params = params;
  current.running = true;
  try {
    std::thread([&current] {
      if (RunCatching([&current] { RunUpdateSession(current.params); })) ReportThrown(*current.params.board);
      std::lock_guard<std::mutex> done(current.lock);
      current.running = false;
      current.ended.notify_all();
    }).detach();
  } catch (...) {  // no thread, or no memory for one
    current.running = false;
    hold.unlock();
    ReportError(*params.board, kErrorNoSessionThread);
  }
}

bool WaitForUpdateSession(uint32_t timeoutMs) {
  SessionThread& current = Current();
  std::unique_lock<std::mutex> hold(current.lock);
  return current.ended.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return !current.running; });
}
