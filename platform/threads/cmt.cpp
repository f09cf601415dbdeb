#include "platform/cmt.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// One registry per kind, each behind its own mutex. The registries are never destroyed:
// pool threads may still run while the process exits, and must not find them gone.
//
// A lock is a recursive ticket lock that knows its owner. Waiters are served in the order they
// came: a thread that lets go and asks again at once (a poller) queues behind the threads
// already waiting, so a request of the main thread waits for at most the holder in front of it.
// A release by a thread that does not hold the lock is refused.
struct OwnedLock {
  std::mutex guard;
  std::condition_variable turn;
  unsigned long long nextTicket = 0;  // the next waiter's number
  unsigned long long serving = 0;     // the number whose turn it is
  std::thread::id owner{};
  int depth = 0;

  void acquire() {
    std::unique_lock g(guard);
    auto me = std::this_thread::get_id();
    if (owner == me) {
      ++depth;
      return;
    }
    unsigned long long ticket = nextTicket++;
    turn.wait(g, [&] { return serving == ticket; });
    owner = me;
    depth = 1;
  }
  bool release() {
    std::lock_guard g(guard);
    if (owner != std::this_thread::get_id()) return false;
    if (--depth == 0) {
      owner = std::thread::id();
      ++serving;
      turn.notify_all();
    }
    return true;
  }
};

struct LockRegistry {
  std::mutex guard;
  std::map<int, std::shared_ptr<OwnedLock>> locks;
  int nextHandle = 1;
};

LockRegistry& lockRegistry() {
  static auto* registry = new LockRegistry;
  return *registry;
}

std::shared_ptr<OwnedLock> findLock(int handle) {
  auto& reg = lockRegistry();
  std::lock_guard g(reg.guard);
  auto it = reg.locks.find(handle);
  return it == reg.locks.end() ? nullptr : it->second;
}

struct FunctionState {
  std::mutex guard;
  std::condition_variable finished;
  bool done = false;
  int returnValue = 0;

  bool waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock g(guard);
    return finished.wait_until(g, deadline, [&] { return done; });
  }
};

// A pool thread is joined, never detached: at exit the program waits for each one, so none is
// left running while the state it works on is destroyed.
struct PoolThread {
  std::thread thread;
  std::shared_ptr<FunctionState> state;
};

struct PoolRegistry {
  std::mutex guard;
  std::map<int, std::shared_ptr<FunctionState>> functions;  // identifiers handed to callers
  std::list<PoolThread> threads;                             // every thread not yet joined
  int nextId = 1;

  // Joins the threads whose function has returned, so a long session does not pile them up.
  // Called with `guard` held; a finished thread no longer needs the registry.
  void joinFinished() {
    for (auto it = threads.begin(); it != threads.end();) {
      bool done;
      {
        std::lock_guard g(it->state->guard);
        done = it->state->done;
      }
      if (done && it->thread.get_id() != std::this_thread::get_id()) {
        it->thread.join();
        it = threads.erase(it);
      } else {
        ++it;
      }
    }
  }
};

PoolRegistry& poolRegistry() {
  static auto* registry = new PoolRegistry;
  return *registry;
}

std::atomic<void (*)()> eventPump{nullptr};

thread_local bool onPoolThread = false;

}  // namespace

int CmtNewLock(const char* /*lockName*/, int /*options*/, int* lockHandle) {
  if (!lockHandle) return CMT_ERR_INVALID_ARGUMENT;
  auto& reg = lockRegistry();
  std::lock_guard g(reg.guard);
  int handle = reg.nextHandle++;
  reg.locks.emplace(handle, std::make_shared<OwnedLock>());
  *lockHandle = handle;
  return 0;
}

int CmtGetLock(int lockHandle) {
  auto lock = findLock(lockHandle);
  if (!lock) return CMT_ERR_INVALID_LOCK;
  lock->acquire();
  return 0;
}

int CmtReleaseLock(int lockHandle) {
  auto lock = findLock(lockHandle);
  if (!lock) return CMT_ERR_INVALID_LOCK;
  return lock->release() ? 0 : CMT_ERR_LOCK_NOT_HELD;
}

int CmtDiscardLock(int lockHandle) {
  auto& reg = lockRegistry();
  std::lock_guard g(reg.guard);
  // A thread that still holds or waits for the lock keeps its own reference to the mutex.
  return reg.locks.erase(lockHandle) ? 0 : CMT_ERR_INVALID_LOCK;
}

int CmtScheduleThreadPoolFunction(int poolHandle, ThreadFunctionPtr fn, void* data, int* threadFunctionId) {
  if (poolHandle != DEFAULT_THREAD_POOL_HANDLE) return CMT_ERR_INVALID_POOL;
  if (!fn) return CMT_ERR_INVALID_ARGUMENT;
  auto state = std::make_shared<FunctionState>();
  int id = 0;
  if (threadFunctionId) {
    auto& reg = poolRegistry();
    std::lock_guard g(reg.guard);
    id = reg.nextId++;
    reg.functions.emplace(id, state);
  }
  try {
    auto& reg = poolRegistry();
    std::lock_guard g(reg.guard);
    reg.joinFinished();
    reg.threads.push_back(PoolThread{std::thread([fn, data, state] {
                                       onPoolThread = true;
                                       int result = fn(data);
                                       std::lock_guard g(state->guard);
                                       state->returnValue = result;
                                       state->done = true;
                                       state->finished.notify_all();
                                     }),
                                     state});
  } catch (const std::system_error&) {
    if (id) CmtReleaseThreadPoolFunctionID(poolHandle, id);
    return CMT_ERR_OUT_OF_RESOURCES;
  }
  if (threadFunctionId) *threadFunctionId = id;
  return 0;
}

int CmtWaitForThreadPoolFunctionCompletion(int poolHandle, int threadFunctionId, int options) {
  if (poolHandle != DEFAULT_THREAD_POOL_HANDLE) return CMT_ERR_INVALID_POOL;
  std::shared_ptr<FunctionState> state;
  {
    auto& reg = poolRegistry();
    std::lock_guard g(reg.guard);
    auto it = reg.functions.find(threadFunctionId);
    if (it == reg.functions.end()) return CMT_ERR_INVALID_FUNCTION_ID;
    state = it->second;
  }
  auto pump = eventPump.load();
  std::unique_lock g(state->guard);
  if ((options & OPT_TP_PROCESS_EVENTS_WHILE_WAITING) && pump) {
    while (!state->done) {
      g.unlock();
      pump();
      g.lock();
      state->finished.wait_for(g, std::chrono::milliseconds(10), [&] { return state->done; });
    }
  } else {
    state->finished.wait(g, [&] { return state->done; });
  }
  g.unlock();
  CmtReleaseThreadPoolFunctionID(poolHandle, threadFunctionId);
  return 0;
}

int CmtReleaseThreadPoolFunctionID(int poolHandle, int threadFunctionId) {
  if (poolHandle != DEFAULT_THREAD_POOL_HANDLE) return CMT_ERR_INVALID_POOL;
  auto& reg = poolRegistry();
  std::lock_guard g(reg.guard);
  return reg.functions.erase(threadFunctionId) ? 0 : CMT_ERR_INVALID_FUNCTION_ID;
}

void CmtSetEventPumpHook(void (*processEvents)()) { eventPump.store(processEvents); }

bool CmtIsPoolThread() { return onPoolThread; }

int CmtJoinThreadPool(int poolHandle, double timeLimitSeconds) {
  if (poolHandle != DEFAULT_THREAD_POOL_HANDLE) return CMT_ERR_INVALID_POOL;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(std::max(timeLimitSeconds, 0.0)));
  auto& reg = poolRegistry();
  auto pump = eventPump.load();
  for (;;) {
    // Taken out of the registry while waited for, so that a pool function may still schedule
    // another one meanwhile; that one is found on the next round.
    std::list<PoolThread> waiting;
    {
      std::lock_guard g(reg.guard);
      for (auto it = reg.threads.begin(); it != reg.threads.end();) {
        auto next = std::next(it);
        if (it->thread.get_id() != std::this_thread::get_id()) waiting.splice(waiting.end(), reg.threads, it);
        it = next;
      }
    }
    if (waiting.empty()) return 0;
    bool late = false;
    for (PoolThread& t : waiting) {
      // A pool function may be waiting for the main thread (a pop-up, a deferred call): events
      // are run meanwhile, when the user interface offers its pump.
      while (!late && !t.state->waitUntil(pump ? std::min(deadline, std::chrono::steady_clock::now() +
                                                                        std::chrono::milliseconds(10))
                                               : deadline)) {
        if (std::chrono::steady_clock::now() >= deadline) late = true;
        else if (pump) pump();
      }
      if (t.state->waitUntil(std::chrono::steady_clock::now())) t.thread.join();
    }
    std::lock_guard g(reg.guard);
    for (auto it = waiting.begin(); it != waiting.end();) {
      auto next = std::next(it);
      if (it->thread.joinable()) reg.threads.splice(reg.threads.end(), waiting, it);
      it = next;
    }
    if (late) return reg.threads.empty() ? 0 : CMT_ERR_TIMED_OUT;
  }
}
