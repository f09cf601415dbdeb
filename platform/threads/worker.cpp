#include "platform/worker.h"

#include <algorithm>

#include "platform/userint.h"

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
  if (CmtScheduleThreadPoolFunction(DEFAULT_THREAD_POOL_HANDLE, job_, nullptr, &threadId_) == 0) return Start::Scheduled;
  threadId_ = 0;
  finish();
  return Start::Refused;
}

bool PoolWorker::stop() {
  stopRequest_ = 1;
  if (CmtIsPoolThread()) return live();
  if (threadId_ == 0) return false;
  quitting_ = true;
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
  for (double left = seconds; left > 0; left -= slice) {
    if (ends()) return false;
    DelayWithEventProcessing(std::min(left, slice));
  }
  return !ends();
}

bool PoolWorker::live() const {
  std::lock_guard lock(lifeMutex_);
  return live_;
}
