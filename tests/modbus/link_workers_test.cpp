// Stopping the link's workers: every one is told to quit before the first is waited for, so that
// a worker that holds the link for long exchanges does not start another while a worker queued
// behind it is being stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "modbus/modbus.h"
#include "platform/cmt.h"
#include "platform/worker.h"

namespace {

int linkLock = 0;

// The one with long exchanges (a recorder read): it takes the link, and starts an exchange unless
// it must stop, looked at once it holds the link.
std::atomic<int> longStop{0};
int longThread = 0;
std::atomic<int> exchangesStarted{0};
std::atomic<bool> holding{false};
int longJob(void*);
PoolWorker longWorker(longJob, longStop, longThread);

int longJob(void*) {
  for (;;) {
    CmtGetLock(linkLock);
    if (longWorker.stopping()) {
      CmtReleaseLock(linkLock);
      break;
    }
    ++exchangesStarted;
    holding = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holding = false;
    CmtReleaseLock(linkLock);
  }
  longWorker.finish();
  return 0;
}

// The one queued behind it (a poller's short read), which decodes its reply for a while after
// each exchange.
std::atomic<int> shortStop{0};
int shortThread = 0;
std::atomic<bool> shortWaiting{false};
int shortJob(void*);
PoolWorker shortWorker(shortJob, shortStop, shortThread);

int shortJob(void*) {
  while (shortWorker.keepGoing()) {
    shortWaiting = true;
    CmtGetLock(linkLock);
    shortWaiting = false;
    CmtReleaseLock(linkLock);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

bool waitFor(bool (*done)()) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done())
    if (std::chrono::steady_clock::now() > end) return false;
    else std::this_thread::sleep_for(std::chrono::microseconds(200));
  return true;
}

TEST(LinkWorkers, NoneStartsAnExchangeOnceTheyAreStopped) {
  ASSERT_EQ(CmtNewLock("", 0, &linkLock), 0);
  // The queued one registered first: it is stopped first.
  AddLinkWorker([] { shortWorker.stop(); });
  AddLinkWorker([] { longWorker.stop(); });
  ASSERT_EQ(longWorker.start(), PoolWorker::Start::Scheduled);
  ASSERT_TRUE(waitFor([] { return holding.load(); }));
  ASSERT_EQ(shortWorker.start(), PoolWorker::Start::Scheduled);
  ASSERT_TRUE(waitFor([] { return shortWaiting && holding; }));
  const int before = exchangesStarted;
  StopLinkWorkers();
  EXPECT_EQ(exchangesStarted.load(), before) << "an exchange began after the stop";
  EXPECT_FALSE(longWorker.live());
  EXPECT_FALSE(shortWorker.live());
}

}  // namespace
