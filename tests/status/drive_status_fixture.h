// The main window with the driver-state and fault-history panels on the headless view, linked to
// a simulated drive over a pseudo-terminal, as start-up and the connection dialog leave them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/userint.h"
#include "status/status.h"
#include "tests/support/program_side_fixture.h"

namespace hl = tvx::headless;

// Every request of these suites must succeed unless a fault is aimed at it, however loaded the
// machine: the link's generous reply time-out.
class DriveStatus : public ProgramSideTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startProgram(LANGID_EN));
    InitDrvInfoPanel();
    InitErrorPanel();
    ASSERT_GT(DrvInfoPanel, 0) << GetLastPanelFileError();
    ASSERT_GT(ErrPanel, 0) << GetLastPanelFileError();
    DisplayPanel(MainPanel);
    ASSERT_NO_FATAL_FAILURE(linkDrive());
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
};
