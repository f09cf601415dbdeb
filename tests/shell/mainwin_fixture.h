// The main window and its child panels loaded on the headless view, as start-up leaves them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Torvexa.h"
#include "platform/headless/headless.h"
#include "platform/userint.h"
#include "canopen/canopen.h"
#include "params/params.h"
#include "profile/profile.h"
#include "scope/scope.h"
#include "status/status.h"
#include "shell/shell.h"
#include "tests/support/program_side_fixture.h"

namespace hl = tvx::headless;

inline const std::string kUiDir = std::string(TORVEXA_SOURCE_DIR) + "/ui";
inline const std::string kPanelFile = kUiDir + "/Torvexa.uir";

// The program starts in English before the child panels are loaded into the globals the program
// uses, so each test sees the window as start-up leaves it.
class MainWindow : public ProgramSideTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startProgram(LANGID_EN));
    ConnectPanel = load(MainPanel, PANEL_CONNECT);
    MbWritePanel = load(MainPanel, PANEL_MBWRITE);
    MbReadPanel = load(MainPanel, PANEL_MBREAD);
    ParaPanel = load(MainPanel, PANEL_PARA);
    DrvInfoPanel = load(MainPanel, PANEL_DRVINFO);
    MenuBar = GetPanelMenuBar(MainPanel);
    ASSERT_GT(MenuBar, 0);
    DisplayPanel(MainPanel);
  }

  // A failed load is recorded with the panel file's error, but its handle is still returned, so
  // later calls on it fail in their own checks.
  static int load(int parent, int number) {
    const int handle = LoadPanel(parent, kPanelFile.c_str(), number);
    EXPECT_GT(handle, 0) << "panel " << number << ": " << GetLastPanelFileError();
    return handle;
  }
  // Yields -1 when the attribute cannot be read, and the failed read is recorded against the
  // control.
  static int attr(int panel, int control, int attribute) {
    int value = -1;
    EXPECT_EQ(GetCtrlAttribute(panel, control, attribute, &value), 0) << "control " << control;
    return value;
  }
  // A handle of 0 or below counts as not shown without asking the view.
  static bool shown(int panel) {
    int visible = 0;
    return panel > 0 && GetPanelAttribute(panel, ATTR_VISIBLE, &visible) == 0 && visible;
  }
  static std::vector<std::string> console() { return hl::TextBoxLines(MainPanel, MAIN_CONSOLE); }
};
