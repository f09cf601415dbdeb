#include "platform/cmt.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// One registry per kind, each behind its own mutex. The registries are never destroyed:
// pool threads may still run while the process exits, and must not find them gone.
// A recursive mutex that knows its owner, so that a release by a thread that does not
// hold the lock is refused instead of corrupting the mutex.
struct OwnedLock {
  std::recursive_mutex mutex;
  std::atomic<std::thread::id> owner{};
  int depth = 0;  // touched only by the owner

  void acquire() {
    mutex.lock();
    if (depth++ == 0) owner.store(std::this_thread::get_id());
  }
  bool release() {
    if (owner.load() != std::this_thread::get_id()) return false;
    if (--depth == 0) owner.store(std::thread::id());
    mutex.unlock();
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
};

struct PoolRegistry {
  std::mutex guard;
  std::map<int, std::shared_ptr<FunctionState>> functions;
  int nextId = 1;
};

PoolRegistry& poolRegistry() {
  static auto* registry = new PoolRegistry;
  return *registry;
}

std::atomic<void (*)()> eventPump{nullptr};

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
    std::thread([fn, data, state] {
      int result = fn(data);
      std::lock_guard g(state->guard);
      state->returnValue = result;
      state->done = true;
      state->finished.notify_all();
    }).detach();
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
