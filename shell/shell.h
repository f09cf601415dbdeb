// The application shell: start-up, the event loop and shut-down, and the handles it owns.
#pragma once

#include "common/common.h"  // UIR_FILE, MainPanel, ComSetupPage

// Handles set once during start-up and valid until exit.
extern int SplashPanel;    // the start-up splash; discarded before the event loop
extern int ConnectPanel;   // the serial connection dialog
extern int MbWritePanel;   // the Modbus write test panel
extern int MbReadPanel;    // the Modbus read test panel
extern int MenuBar;        // the main window's menu bar
// MbLock, the one Modbus lock, lives with the Modbus link (modbus/modbus.h).

// The program: brings everything up in order, runs the event loop, releases what it allocated.
// Returns 0 after a normal end and -1 when the user interface cannot start or the panel file
// beside the program cannot be used (a message on standard error says why).
int ShellMain(int argc, char** argv);

// With TORVEXA_CLOSE_PROBE set, writes on standard error that the program's end has passed `what`,
// with the time on the system's monotonic clock; otherwise does nothing.
void ProbeClose(const char* what);

// The steps of ShellMain in their order, for an observer that wants to watch the start-up.
enum class StartupStep {
  InitRunTime,
  LoadMainPanel,
  LoadSplashPanel,
  ShowSplash,
  PresetFirmwareVersion,
  LoadShellPanels,
  WaitCursorOn,
  PanelInitialisers,
  CreateModbusLock,
  GetComSetupPage,
  GetMenuBar,
  InitCanOpenPanel,
  ReadSettings,
  ShowMainDimmed,
  InitParaLanguage,
  InitWindow,
  LoadDictionary,
  ScanPorts,
  Ready,
  RunEventLoop,
  FreeDictionary,
  DiscardMainPanel,
  Done,
};
// Called on the main thread just before each step (with `data`); nullptr switches it off.
using StartupObserver = void (*)(StartupStep step, void* data);
void SetStartupObserver(StartupObserver observer, void* data);
