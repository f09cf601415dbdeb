// Threads and locks of the run-time layer: a default thread pool and named locks.
//
// Every operation returns 0 on success or one of the negative CMT_ERR_ codes below.
// Locks are recursive for the thread that owns them: a thread that already holds a
// lock may take it again and must release it as many times.
#pragma once

// The one pool the program uses; functions scheduled on it each get a thread of their own,
// so long-running loops (pollers, samplers) never keep another function from starting.
constexpr int DEFAULT_THREAD_POOL_HANDLE = 1;

// Options of CmtWaitForThreadPoolFunctionCompletion.
constexpr int OPT_TP_PROCESS_EVENTS_WHILE_WAITING = 1;

constexpr int CMT_ERR_INVALID_ARGUMENT = -1;
constexpr int CMT_ERR_INVALID_LOCK = -2;
constexpr int CMT_ERR_INVALID_POOL = -3;
constexpr int CMT_ERR_INVALID_FUNCTION_ID = -4;
constexpr int CMT_ERR_LOCK_NOT_HELD = -5;
constexpr int CMT_ERR_OUT_OF_RESOURCES = -6;
constexpr int CMT_ERR_TIMED_OUT = -7;

using ThreadFunctionPtr = int (*)(void* functionData);

int CmtNewLock(const char* lockName, int options, int* lockHandle);
int CmtGetLock(int lockHandle);
int CmtReleaseLock(int lockHandle);
int CmtDiscardLock(int lockHandle);

// Starts fn(data) on a thread of the pool. When threadFunctionId is not null it receives an
// identifier for CmtWaitForThreadPoolFunctionCompletion; the caller then frees it with
// CmtReleaseThreadPoolFunctionID (waiting on it does that too).
int CmtScheduleThreadPoolFunction(int poolHandle, ThreadFunctionPtr fn, void* data, int* threadFunctionId);

// Blocks until the function has returned and releases its identifier. With
// OPT_TP_PROCESS_EVENTS_WHILE_WAITING the wait lets the user interface run its events
// through the hook below when one is installed.
int CmtWaitForThreadPoolFunctionCompletion(int poolHandle, int threadFunctionId, int options);

int CmtReleaseThreadPoolFunctionID(int poolHandle, int threadFunctionId);

// Waits, at most timeLimitSeconds, until every function scheduled on the pool has returned, and
// joins their threads; functions scheduled meanwhile are waited for too. The program calls it at
// exit, after raising the stop flags its pool functions poll, and before it tears the user
// interface down. Events run while it waits when the event pump is installed, so a pool function
// waiting for the main thread can finish. Returns 0 when every thread has been joined, or
// CMT_ERR_TIMED_OUT when some still run at the limit (they stay in the pool; a later call may
// join them). A pool function that calls it does not wait for itself.
int CmtJoinThreadPool(int poolHandle, double timeLimitSeconds);

// True on a thread of the pool, false on the main thread and on threads the pool did not start.
bool CmtIsPoolThread();

// The user interface installs its event pump here so that waits may keep the program responsive.
void CmtSetEventPumpHook(void (*processEvents)());

// Names with the suffix the user-interface naming uses for its text arguments.
inline int CmtNewLockAnsi(const char* lockName, int options, int* lockHandle) {
  return CmtNewLock(lockName, options, lockHandle);
}
