#include "platform/worker.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/ui/view.h"
#include "platform/userint.h"

namespace {

// Every worker of the program, for QuitAll. The workers are the program's globals; the list
// outlives them.
std::mutex workersMutex;
std::vector<PoolWorker*>& workers() {
  static auto* all = new std::vector<PoolWorker*>;
  return *all;
}

}  // namespace

void PoolWorker::enroll(bool in) {
  std::lock_guard lock(workersMutex);
  auto& all = workers();
  if (in) all.push_back(this);
  else all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void PoolWorker::QuitAll() {
  std::lock_guard lock(workersMutex);
  for (PoolWorker* w : workers())
    if (w->threadId_ != 0) w->quit();
}

void PoolWorker::quit() {
  {
    std::lock_guard lock(napMutex_);
    quitting_ = true;
  }
  napWake_.notify_all();
}

PoolWorker::Start PoolWorker::start(void (*whileLive)()) {
  {
    std::lock_guard lock(lifeMutex_);
    if (live_) {
      // The job has not yet looked at its requests: it simply goes on, told what `whileLive` says.
      if (whileLive) whileLive();
      return Start::WasLive;
    }
    live_ = true;
    stopRequest_ = 0;
  }
  // The previous run has left its loop; collect its thread before the next one starts.
  if (threadId_ != 0) CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, threadId_, 0);
  threadId_ = 0;
  quitting_ = false;
  if (CmtScheduleThreadPoolFunction(DEFAULT_THREAD_POOL_HANDLE, job_, nullptr, &threadId_) == 0) return Start::Scheduled;
  threadId_ = 0;
  finish();
  return Start::Refused;
}

bool PoolWorker::stop() {
  stopRequest_ = 1;
  if (CmtIsPoolThread()) return live();
  if (threadId_ == 0) return false;
  quit();
  CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, threadId_, 0);
  threadId_ = 0;
  quitting_ = false;
  return true;
}

bool PoolWorker::keepGoing() {
  std::lock_guard lock(lifeMutex_);
  if (!stopping()) return true;
  live_ = false;
  return false;
}

void PoolWorker::finish(void (*lastStep)()) {
  std::lock_guard lock(lifeMutex_);
  if (lastStep) lastStep();
  live_ = false;
}

bool PoolWorker::pause(double seconds, double slice, bool (*cut)()) const {
  const auto ends = [&] { return quitting_ || (cut && cut()); };
  // Quitting wakes a nap on a pool thread at once: only a `cut`, which nothing wakes, or a pause
  // on the main thread needs looking at slice by slice. Each slice costs the thread a wake-up.
  if (!cut && CmtIsPoolThread()) slice = seconds;
  for (double left = seconds; left > 0; left -= slice) {
    if (ends()) return false;
    nap(std::min(left, slice));
  }
  return !ends();
}

// The job's own wait, which quitting ends at once, instead of a sleep that would run its course.
void PoolWorker::nap(double seconds) const {
  if (!CmtIsPoolThread()) {
    DelayWithEventProcessing(seconds);
    return;
  }
  const auto real = std::chrono::duration<double>(tvx::ui::CurrentView()->WorkerSeconds(seconds));
  std::unique_lock lock(napMutex_);
  napWake_.wait_for(lock, real, [&] { return quitting_.load(); });
}

bool PoolWorker::live() const {
  std::lock_guard lock(lifeMutex_);
  return live_;
}
