// Inside the test panel: what the motion test shares with the panel's refresh.
#pragma once

// Shows the drive's demo state (0 or 1), just read from the station in SlaveAddr, on the demo
// toggle and in DemoEnable.
void ShowDemoState(int on);
