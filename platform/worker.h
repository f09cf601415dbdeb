// One job at a time on a thread of the pool, for the program's long-running loops (the live
// monitor's poller, the scope's sampler), with the start and stop protocol they share.
//
// The job is live from the start that schedules it until its thread says it is over, and the
// main thread and the job agree on that under one lock: a start at any moment either reaches the
// live job or finds it over, collects the thread of the previous run and schedules the next one.
// The job looks at two requests:
//  - the stop request, the job's own flag: a panel or the job raises it, the next start lowers
//    it, and the job ends at its next look;
//  - quitting, raised only while Stop waits for the thread: it wakes the job's pause at once and
//    a pass ends at its next step.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/cmt.h"

class PoolWorker {
 public:
  // `stopRequest` (1 asks the job to stop) and `threadId` (the pool identifier of the last run's
  // thread, 0 when none; main thread only) are the job's own variables, which the rest of the
  // program knows by their names.
  PoolWorker(ThreadFunctionPtr job, std::atomic<int>& stopRequest, int& threadId)
      : job_(job), stopRequest_(stopRequest), threadId_(threadId) {
    enroll(true);
  }
  ~PoolWorker() { enroll(false); }
  PoolWorker(const PoolWorker&) = delete;
  PoolWorker& operator=(const PoolWorker&) = delete;

  // --- On the main thread -----------------------------------------------------------------
  enum class Start { Scheduled, WasLive, Refused };
  // Schedules the job unless it is live. When it is live, `whileLive` (when given) runs under the
  // lock, while the job cannot end, and nothing is scheduled. Otherwise the stop request is
  // lowered and the previous run's thread collected first; when the pool refuses the job, the
  // job is not live.
  Start start(void (*whileLive)() = nullptr);

  // Ends the job. Raises the stop request; on the main thread also quits the job at once and
  // waits for its thread: true when there was one. On a thread of the pool (a job that found
  // the port failed stops them all) it only raises the stop request, since that thread can
  // neither wait for itself nor use the identifier, which the main thread keeps: true when the
  // job is live.
  bool stop();

  // Quits every job that has a thread at once, so that stopping several of them (one may wait
  // for the link behind another's exchange) costs the longest of their ends rather than the
  // sum: each one's stop then only waits for its thread.
  static void QuitAll();

  // --- On the job's thread ----------------------------------------------------------------
  // True while the job should go on. False when it must end: it is then over, in the same step.
  bool keepGoing();
  // The job is over; `lastStep` (when given) runs under the lock first, so that a start sees
  // its effect together with the end.
  void finish(void (*lastStep)() = nullptr);
  bool quitting() const { return quitting_; }
  bool stopping() const { return stopRequest_ != 0 || quitting_; }
  // Waits `seconds` on the view's clock. Returns false, early, once the job is quitting (at once:
  // quitting wakes it) or `cut` (when given) holds, which is looked at every `slice` seconds and
  // at the end; without a `cut`, a pool thread waits in one piece.
  bool pause(double seconds, double slice, bool (*cut)() = nullptr) const;

  // --- Anywhere ---------------------------------------------------------------------------
  bool live() const;

 private:
  void enroll(bool in);
  void quit();
  void nap(double seconds) const;

  ThreadFunctionPtr job_;
  std::atomic<int>& stopRequest_;
  int& threadId_;
  std::atomic<bool> quitting_{false};
  mutable std::mutex lifeMutex_;
  bool live_ = false;  // under lifeMutex_
  // A pause waits here; quit raises quitting under napMutex_ and wakes it.
  mutable std::mutex napMutex_;
  mutable std::condition_variable napWake_;
};
