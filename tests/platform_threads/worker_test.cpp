// The start and stop protocol of a pool worker, with the headless view's clock under its waits.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/cmt.h"
#include "platform/headless/headless.h"
#include "platform/userint.h"
#include "platform/worker.h"

namespace {

std::atomic<int> stopRequest{0};
int threadId = 0;
int job(void*);
PoolWorker worker(job, stopRequest, threadId);

std::atomic<int> passes{0};
std::atomic<int> running{0};
std::atomic<int> peak{0};
std::atomic<double> pauseSeconds{0.01};
std::atomic<double> pauseSlice{0.05};
std::atomic<int> pausesCut{0};
// The last pause's length and the times its thread gave up the processor in it.
std::atomic<double> lastPauseSeconds{0};
std::atomic<long> lastPauseWaits{0};

long threadWaitsSoFar() {
  rusage use{};
  getrusage(RUSAGE_THREAD, &use);
  return use.ru_nvcsw;
}

// A poller: a pass, then a pause, until it is told to end.
int job(void*) {
  const int now = ++running;
  for (int seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
  while (worker.keepGoing()) {
    ++passes;
    const auto start = std::chrono::steady_clock::now();
    const long waits = threadWaitsSoFar();
    if (!worker.pause(pauseSeconds, pauseSlice)) ++pausesCut;
    lastPauseWaits = threadWaitsSoFar() - waits;
    lastPauseSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  --running;
  return 0;
}

bool waitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

class Worker : public ::testing::Test {
 protected:
  void SetUp() override {
    view = &tvx::headless::Install();
    char arg0[] = "worker_tests";
    char* argv[] = {arg0, nullptr};
    ASSERT_EQ(InitRunTimeEngine(1, argv), 1);
    passes = 0;
    peak = 0;
    pausesCut = 0;
    pauseSeconds = 0.01;
    pauseSlice = 0.05;
  }
  void TearDown() override {
    worker.stop();
    view->SetWorkerTimeScale(0.01);
  }
  tvx::headless::HeadlessView* view = nullptr;
};

// The job sees the stop request and ends in the same step as it says so: a start at any moment
// after the request either keeps that job going or starts the next, never none and never two.
TEST_F(Worker, AStartAfterAStopRequestAtAnyMomentLeavesExactlyOneJob) {
  ASSERT_EQ(worker.start(), PoolWorker::Start::Scheduled);
  int kept = 0;
  for (int k = 0; k < 300; ++k) {
    stopRequest = 1;
    for (int spin = 0; spin < k % 7 * 100; ++spin) std::this_thread::yield();
    if (worker.start([] { stopRequest = 0; }) == PoolWorker::Start::WasLive) ++kept;
    EXPECT_EQ(stopRequest.load(), 0);
    const int before = passes;
    ASSERT_TRUE(waitFor([&] { return passes >= before + 2; })) << "no job runs after start " << k;
  }
  EXPECT_EQ(peak.load(), 1);
  EXPECT_GT(kept, 0) << "every start found the job over: the race was not exercised";
  EXPECT_TRUE(worker.stop());
  EXPECT_FALSE(worker.live());
  EXPECT_EQ(threadId, 0);
  EXPECT_EQ(running.load(), 0);
}

// Quitting cuts a long pause short; the thread has returned when stop returns.
TEST_F(Worker, StopEndsALongPauseAtOnceAndCollectsTheThread) {
  view->SetWorkerTimeScale(1);
  pauseSeconds = 3600;
  ASSERT_EQ(worker.start(), PoolWorker::Start::Scheduled);
  ASSERT_TRUE(waitFor([] { return passes == 1; }));
  const int id = threadId;
  EXPECT_TRUE(worker.stop());
  EXPECT_EQ(pausesCut.load(), 1);
  EXPECT_EQ(running.load(), 0);
  EXPECT_FALSE(worker.live());
  EXPECT_EQ(CmtReleaseThreadPoolFunctionID(DEFAULT_THREAD_POOL_HANDLE, id), CMT_ERR_INVALID_FUNCTION_ID)
      << "the thread was collected";
  EXPECT_FALSE(worker.stop()) << "nothing left to stop";
}

// Quitting wakes the pause: the stop does not wait for the slice to run out, however long it is
// (the program's close waits for every job's stop).
TEST_F(Worker, StopWakesAPauseWithoutWaitingOutItsSlice) {
  view->SetWorkerTimeScale(1);
  pauseSeconds = 60;
  pauseSlice = 60;
  ASSERT_EQ(worker.start(), PoolWorker::Start::Scheduled);
  ASSERT_TRUE(waitFor([] { return passes == 1; }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(worker.stop());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(pausesCut.load(), 1);
  EXPECT_FALSE(worker.live());
}

// Only quitting ends a pause with nothing to look at, and quitting wakes it: the pause lasts its
// whole time in one wait, however small the slice, rather than waking for every slice.
TEST_F(Worker, APauseWithNothingToLookAtWaitsInOnePiece) {
  view->SetWorkerTimeScale(1);
  pauseSeconds = 0.3;
  pauseSlice = 0.05;
  ASSERT_EQ(worker.start(), PoolWorker::Start::Scheduled);
  // Once the third pass began, the second pause is over and the third has most of its time left.
  ASSERT_TRUE(waitFor([] { return passes >= 3; }));
  const double seconds = lastPauseSeconds;
  const long waits = lastPauseWaits;
  EXPECT_TRUE(worker.stop());
  EXPECT_GE(seconds, 0.3);
  EXPECT_LE(waits, 2) << "the pause woke for its slices";
}

// A job that ended by itself leaves its thread to the next start, which collects it.
TEST_F(Worker, TheNextStartCollectsTheThreadOfAJobThatEndedByItself) {
  ASSERT_EQ(worker.start(), PoolWorker::Start::Scheduled);
  const int first = threadId;
  stopRequest = 1;
  ASSERT_TRUE(waitFor([] { return !worker.live() && running == 0; }));
  EXPECT_EQ(threadId, first) << "only the main thread collects";
  ASSERT_EQ(worker.start(), PoolWorker::Start::Scheduled);
  EXPECT_NE(threadId, first);
  EXPECT_EQ(CmtReleaseThreadPoolFunctionID(DEFAULT_THREAD_POOL_HANDLE, first), CMT_ERR_INVALID_FUNCTION_ID);
  ASSERT_TRUE(waitFor([] { return passes >= 1; }));
}

// Another pool thread that stops the job (its request found the port failed) cannot wait for
// it: it only asks, and the job ends on its own.
int stopFromPool(void* result) {
  *static_cast<bool*>(result) = worker.stop();
  return 0;
}

TEST_F(Worker, AStopFromAPoolThreadOnlyAsksTheJobToEnd) {
  view->SetWorkerTimeScale(1);
  pauseSeconds = 0.2;
  ASSERT_EQ(worker.start(), PoolWorker::Start::Scheduled);
  ASSERT_TRUE(waitFor([] { return passes == 1; }));
  bool wasLive = false;
  int id = 0;
  ASSERT_EQ(CmtScheduleThreadPoolFunction(DEFAULT_THREAD_POOL_HANDLE, stopFromPool, &wasLive, &id), 0);
  ASSERT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id, 0), 0);
  EXPECT_TRUE(wasLive);
  ASSERT_TRUE(waitFor([] { return !worker.live(); }));
  EXPECT_EQ(pausesCut.load(), 0) << "the stop request ends the job at its next look, not mid-pause";
  EXPECT_NE(threadId, 0) << "the identifier is the main thread's to collect";
}

}  // namespace
