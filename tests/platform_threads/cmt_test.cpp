#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/cmt.h"

namespace {

int addOne(void* data) {
  auto* counter = static_cast<std::atomic<int>*>(data);
  return ++*counter;
}

TEST(ThreadPool, WaitReturnsAfterTheFunctionHasRun) {
  std::atomic<int> counter{0};
  int id = 0;
  ASSERT_EQ(CmtScheduleThreadPoolFunction(DEFAULT_THREAD_POOL_HANDLE, addOne, &counter, &id), 0);
  EXPECT_GT(id, 0);
  ASSERT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id, 0), 0);
  EXPECT_EQ(counter.load(), 1);
  // The wait released the identifier.
  EXPECT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id, 0), CMT_ERR_INVALID_FUNCTION_ID);
}

// A function that loops until told to stop must not keep another one from starting,
// as the monitor poller and the scope sampler run side by side.
struct Gate {
  std::atomic<bool> release{false};
  std::atomic<bool> started{false};
};

int waitAtGate(void* data) {
  auto* gate = static_cast<Gate*>(data);
  gate->started = true;
  while (!gate->release) std::this_thread::yield();
  return 7;
}

int openGate(void* data) {
  static_cast<Gate*>(data)->release = true;
  return 0;
}

TEST(ThreadPool, LongRunningFunctionsDoNotBlockOthers) {
  Gate gate;
  int looping = 0;
  ASSERT_EQ(CmtScheduleThreadPoolFunction(DEFAULT_THREAD_POOL_HANDLE, waitAtGate, &gate, &looping), 0);
  int opener = 0;
  ASSERT_EQ(CmtScheduleThreadPoolFunction(DEFAULT_THREAD_POOL_HANDLE, openGate, &gate, &opener), 0);
  EXPECT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, opener, 0), 0);
  EXPECT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, looping, 0), 0);
  EXPECT_TRUE(gate.started.load());
}

// At exit the program waits for its pool threads with a time limit: one that does not stop in
// time is reported, stays in the pool, and is joined by a later call once it has returned.
TEST(ThreadPool, JoinWaitsForEveryFunctionWithinItsTimeLimit) {
  Gate gate;
  ASSERT_EQ(CmtScheduleThreadPoolFunction(DEFAULT_THREAD_POOL_HANDLE, waitAtGate, &gate, nullptr), 0);
  EXPECT_EQ(CmtJoinThreadPool(DEFAULT_THREAD_POOL_HANDLE, 0.05), CMT_ERR_TIMED_OUT);
  EXPECT_TRUE(gate.started.load());

  // Functions that finish on their own are joined, including one the waiting started late.
  std::atomic<int> counter{0};
  for (int k = 0; k < 3; ++k)
    ASSERT_EQ(CmtScheduleThreadPoolFunction(DEFAULT_THREAD_POOL_HANDLE, addOne, &counter, nullptr), 0);
  std::thread opener([&] {
    while (counter.load() < 3) std::this_thread::yield();
    gate.release = true;
  });
  EXPECT_EQ(CmtJoinThreadPool(DEFAULT_THREAD_POOL_HANDLE, 120), 0);
  opener.join();
  EXPECT_EQ(counter.load(), 3);
  EXPECT_EQ(CmtJoinThreadPool(DEFAULT_THREAD_POOL_HANDLE, 0), 0);
  EXPECT_EQ(CmtJoinThreadPool(99, 0), CMT_ERR_INVALID_POOL);
}

TEST(ThreadPool, RefusesBadArguments) {
  std::atomic<int> counter{0};
  int id = 0;
  EXPECT_EQ(CmtScheduleThreadPoolFunction(99, addOne, &counter, &id), CMT_ERR_INVALID_POOL);
  EXPECT_EQ(CmtScheduleThreadPoolFunction(DEFAULT_THREAD_POOL_HANDLE, nullptr, &counter, &id), CMT_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, 123456, 0), CMT_ERR_INVALID_FUNCTION_ID);
}

TEST(Locks, KeepCriticalSectionsWholeAcrossThreads) {
  int lock = 0;
  ASSERT_EQ(CmtNewLock("", 0, &lock), 0);
  // A plain int changed by read-modify-write in two steps: any overlap loses an increment
  // (and ThreadSanitizer reports it).
  int shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        CmtGetLock(lock);
        int seen = shared;
        std::this_thread::yield();
        shared = seen + 1;
        CmtReleaseLock(lock);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared, 8000);
  EXPECT_EQ(CmtDiscardLock(lock), 0);
}

TEST(Locks, AreRecursiveForTheOwnerAndRefuseOtherThreadsRelease) {
  int lock = 0;
  ASSERT_EQ(CmtNewLock("", 0, &lock), 0);
  ASSERT_EQ(CmtGetLock(lock), 0);
  ASSERT_EQ(CmtGetLock(lock), 0);  // would deadlock if not recursive
  int fromOther = 0;
  std::thread([&] { fromOther = CmtReleaseLock(lock); }).join();
  EXPECT_EQ(fromOther, CMT_ERR_LOCK_NOT_HELD);
  EXPECT_EQ(CmtReleaseLock(lock), 0);
  // Still held once: another thread cannot take it yet.
  std::atomic<bool> taken{false};
  std::thread other([&] {
    CmtGetLock(lock);
    taken = true;
    CmtReleaseLock(lock);
  });
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_FALSE(taken.load());
  EXPECT_EQ(CmtReleaseLock(lock), 0);
  other.join();
  EXPECT_TRUE(taken.load());
  EXPECT_EQ(CmtDiscardLock(lock), 0);
}

TEST(Locks, UnknownHandlesAreErrors) {
  EXPECT_EQ(CmtGetLock(-5), CMT_ERR_INVALID_LOCK);
  EXPECT_EQ(CmtReleaseLock(987654), CMT_ERR_INVALID_LOCK);
  EXPECT_EQ(CmtDiscardLock(987654), CMT_ERR_INVALID_LOCK);
  EXPECT_EQ(CmtNewLock("", 0, nullptr), CMT_ERR_INVALID_ARGUMENT);
}

}  // namespace
