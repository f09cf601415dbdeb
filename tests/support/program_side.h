// The program's side as start-up leaves it, for the suites and benchmarks that drive a subsystem
// without the shell: the run-time engine, the panel file of the source tree, the main window, the
// request lock and the language; the shared state put back between tests; and the link onto a
// simulated drive as the connection dialog leaves it. The caller installs the view first (the
// headless one, or Qt's for the suites and benchmarks that draw).
//
// Free of GoogleTest, for the benchmarks; each function says on stderr why it failed.
#pragma once

#include <cstdio>
#include <string>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/cmt.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "tools/drivesim/drivesim.h"

namespace testbench {

inline constexpr long kLinkBaud = 38400;
// A reply time-out generous enough that no request fails on a loaded machine unless a fault is
// aimed at it.
inline constexpr double kLoadedReplyTimeout = 1.0;

// The state the program's subsystems share, as start-up leaves it: no link, the bus free, no
// request result kept, station 1, and the register image empty but for the firmware version
// start-up presets. A test that changes any of it leaves nothing for the next.
inline void ResetSharedState() {
  BusBusy = 0;
  ComConnected = 0;
  ComPortNum = 0;
  SlaveAddr = 1;
  MbErrCode = MBERR_OK;
  for (auto& word : MBReg) word = 0;
  MBReg[REG_DSP_VERSION] = 300;
}

// Starts the program's side in `langId` on the view installed: the run-time engine, the panel
// directory (the source tree's ui/ unless `panelDir`), the main window loaded but not shown, the
// request lock, the language, and the shared state reset.
inline bool StartProgramSide(int langId, const std::string& panelDir = TORVEXA_SOURCE_DIR "/ui") {
  static char name[] = "torvexa";
  static char* argv[] = {name, nullptr};
  if (InitRunTimeEngine(1, argv) != 1) {
    std::fprintf(stderr, "the run-time engine did not start\n");
    return false;
  }
  SetProgramDirectory(panelDir);
  MainPanel = LoadPanel(0, UIR_FILE, PANEL_MAIN);
  if (MainPanel <= 0) {
    std::fprintf(stderr, "cannot load the main window: %s\n", GetLastPanelFileError().c_str());
    return false;
  }
  if (MbLock == 0) CmtNewLock("", 0, &MbLock);
  LangID = langId;
  ResetSharedState();
  return true;
}

// Opens `port` onto the drive's pseudo-terminal at `ptyPath`: 8N1 at `baud`, a reply time-out of
// `replyTimeout` seconds.
inline bool OpenPortTo(const std::string& ptyPath, int port, double replyTimeout, long baud = kLinkBaud) {
  if (OpenComConfig(port, ptyPath.c_str(), baud, 0, 8, 1, 512, 512) != 0 || SetComTime(port, replyTimeout) != 0) {
    std::fprintf(stderr, "cannot open port %d onto %s\n", port, ptyPath.c_str());
    return false;
  }
  return true;
}

// Starts `sim` and makes `port` onto it the program's link at station 1, as the connection dialog
// leaves it (ComPortNum, ComConnected, the main window's station address).
inline bool LinkToDrive(drivesim::DriveSim& sim, int port, double replyTimeout = kLoadedReplyTimeout,
                        long baud = kLinkBaud) {
  if (!sim.start()) {
    std::fprintf(stderr, "cannot start the simulated drive: %s\n", sim.error().c_str());
    return false;
  }
  if (!OpenPortTo(sim.ptyPath(), port, replyTimeout, baud)) return false;
  ComPortNum = port;
  ComConnected = 1;
  if (MainPanel > 0) SetCtrlVal(MainPanel, MAIN_SLAVE_ADDR, static_cast<unsigned short>(1));
  return true;
}

// Closes the program's link on `port`.
inline void Unlink(int port) {
  CloseCom(port);
  ComConnected = 0;
}

}  // namespace testbench
