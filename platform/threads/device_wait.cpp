/*
 * Hands device-wait notices to hooks registered for a single thread. DeviceWaitStarts and
 * DeviceWaitEnded call the stored hooks only on the thread given to SetDeviceWaitHooks, and do
 * nothing on any other thread or after ClearDeviceWaitHooks.
 */
#include "platform/device_wait.h"

#include <atomic>

namespace tvx::platform {

namespace {
std::atomic<std::thread::id> hookThread{};
std::atomic<DeviceWaitStartsHook> startsHook{nullptr};
std::atomic<DeviceWaitEndedHook> endedHook{nullptr};

bool onHookThread() { return hookThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
}  // namespace

void SetDeviceWaitHooks(std::thread::id thread, DeviceWaitStartsHook starts, DeviceWaitEndedHook ended) {
  startsHook = starts;
  endedHook = ended;
  hookThread = thread;
}

void ClearDeviceWaitHooks() {
  hookThread = std::thread::id{};
  startsHook = nullptr;
  endedHook = nullptr;
}

bool DeviceWaitStarts(double secondsAhead) {
  if (!onHookThread()) return false;
  DeviceWaitStartsHook hook = startsHook;
  // With no starts hook installed, the answer is false.
  return hook && hook(secondsAhead);
}

void DeviceWaitEnded() {
  if (!onHookThread()) return;
  if (DeviceWaitEndedHook hook = endedHook) hook();
}

}  // namespace tvx::platform
