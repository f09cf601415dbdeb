// A thread about to block until a device answers, and the end of that wait. The user interface
// hooks in here so that its main thread, busy in a callback that talks to a drive, draws while
// it waits for a reply instead of between a reply and the next request, where drawing would
// stretch every exchange.
//
// Each wait says how much time lies ahead of it for certain: none while the request may still
// be on its way to the device (work on this processor then holds up the kernel's hand-over of the
// request, and the device hears it late), and once the device answers, or has been silent for
// a while, the line time of the bytes still to come. Drawing that ends within that time costs
// the exchange nothing.
#pragma once

#include <thread>

namespace tvx::platform {

// Returns true when it did something that took time worth leaving out of the device's share.
// `secondsAhead` is the time the wait lasts at least (0: none for certain).
using DeviceWaitStartsHook = bool (*)(double secondsAhead);
using DeviceWaitEndedHook = void (*)();

// The hooks run only on `thread`; other threads' waits pass them by.
void SetDeviceWaitHooks(std::thread::id thread, DeviceWaitStartsHook starts, DeviceWaitEndedHook ended);
void ClearDeviceWaitHooks();

// Called by the platform's blocking device operations around each wait.
bool DeviceWaitStarts(double secondsAhead);
void DeviceWaitEnded();

}  // namespace tvx::platform
