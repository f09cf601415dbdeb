// A thread about to block until a device answers, and the end of that wait. The user interface
// hooks in here so that its main thread, busy in a callback that talks to a drive, draws while
// it waits for a reply instead of between a reply and the next request, where drawing would
// stretch every exchange.
#pragma once

#include <thread>

namespace tvx::platform {

// Returns true when it did something that took time worth leaving out of the device's share.
using DeviceWaitStartsHook = bool (*)();
using DeviceWaitEndedHook = void (*)();

// The hooks run only on `thread`; other threads' waits pass them by.
void SetDeviceWaitHooks(std::thread::id thread, DeviceWaitStartsHook starts, DeviceWaitEndedHook ended);
void ClearDeviceWaitHooks();

// Called by the platform's blocking device operations around each wait.
bool DeviceWaitStarts();
void DeviceWaitEnded();

}  // namespace tvx::platform
