// The main window with the driver-state and fault-history panels on the headless view, linked to
// a simulated drive over a pseudo-terminal, as start-up and the connection dialog leave them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/cmt.h"
#include "platform/headless/headless.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "status/status.h"
#include "tests/support/drive_port.h"
#include "tools/drivesim/drivesim.h"

namespace hl = tvx::headless;

class DriveStatus : public ::testing::Test {
 protected:
  static constexpr int kPort = 11;

  void SetUp() override {
    view = &hl::Install();
    char arg0[] = "status_tests";
    char* argv[] = {arg0, nullptr};
    ASSERT_EQ(InitRunTimeEngine(1, argv), 1);
    SetProgramDirectory(std::string(TORVEXA_SOURCE_DIR) + "/ui");
    MainPanel = LoadPanel(0, UIR_FILE, PANEL_MAIN);
    ASSERT_GT(MainPanel, 0) << GetLastPanelFileError();
    InitDrvInfoPanel();
    InitErrorPanel();
    ASSERT_GT(DrvInfoPanel, 0) << GetLastPanelFileError();
    ASSERT_GT(ErrPanel, 0) << GetLastPanelFileError();
    DisplayPanel(MainPanel);
    if (MbLock == 0) CmtNewLock("", 0, &MbLock);
    LangID = LANGID_EN;
    BusBusy = 0;
    MBReg[REG_DSP_VERSION] = 300;  // start-up's preset
    // Every request of these suites must succeed unless a fault is aimed at it, however loaded the
    // machine: a generous reply time-out.
    ASSERT_NO_FATAL_FAILURE(OpenDrivePort(sim, kPort, kLoadedReplyTimeout));
    ComPortNum = kPort;
    ComConnected = 1;
  }
  void TearDown() override {
    CloseCom(kPort);
    ComConnected = 0;
    BusBusy = 0;
  }

  static std::vector<std::string> console() { return hl::TextBoxLines(MainPanel, MAIN_CONSOLE); }
  static void clearConsole() { ResetTextBox(MainPanel, MAIN_CONSOLE, ""); }
  static int attr(int panel, int control, int attribute) {
    int value = -1;
    EXPECT_EQ(GetCtrlAttribute(panel, control, attribute, &value), 0) << "control " << control;
    return value;
  }
  static bool shown(int panel) {
    int visible = 0;
    return GetPanelAttribute(panel, ATTR_VISIBLE, &visible) == 0 && visible;
  }
  static bool timerOn() { return attr(MainPanel, MAIN_DRVINFO_TIMER, ATTR_ENABLED) == 1; }

  hl::HeadlessView* view = nullptr;

 public:  // the cases' set-up functions reach the drive
  drivesim::DriveSim sim;
};
