// The main window and the test panel loaded on the headless view as start-up leaves them, with a
// link open onto a simulated drive at station 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/userint.h"
#include "scope/capture.h"
#include "scope/scope.h"
#include "tests/support/program_side_fixture.h"

namespace hl = tvx::headless;
namespace ui = tvx::ui;

class TestPanelFixture : public ProgramSideTest {
 protected:
  TestPanelFixture() = default;
  explicit TestPanelFixture(drivesim::Options options) : ProgramSideTest(std::move(options)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startProgram(LANGID_EN));
    initTestPanel();
    ASSERT_GT(ScopePanel, 0) << GetLastPanelFileError();
    DemoEnable = 0;
    {
      // No capture of an earlier test is taken for this one's.
      ScopeCaptureGuard guard(ScopeCaptureLock);
      ScopePlotCount = 0;
      ScopePlotSamples = 0;
    }
    ASSERT_NO_FATAL_FAILURE(linkDrive());
    DisplayPanel(MainPanel);
    DisplayPanel(ScopePanel);
  }
  void TearDown() override {
    // Nothing a test left running may reach the next one.
    BusBusy = 0;
    StopTestMotion();
    ProgramSideTest::TearDown();
  }

  static std::vector<std::string> console() { return hl::TextBoxLines(MainPanel, MAIN_CONSOLE); }
  static void clearConsole() { ResetTextBox(MainPanel, MAIN_CONSOLE, ""); }
  // Console lines that are not the frame trace of a request or reply.
  // The console's lines but the frame trace and the parameter read-all's own success line.
  static std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const std::string& line : console())
      if (line.find(") TX:") == std::string::npos && line.find(") RX:") == std::string::npos &&
          line != "All parameters were read successfully")
        out.push_back(line);
    return out;
  }
  static bool hasMessage(const std::string& text) {
    for (const std::string& line : messages())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  static int value(int control) {
    int v = 0;
    EXPECT_GE(GetCtrlVal(ScopePanel, control, &v), 0) << control;
    return v;
  }
  static int attr(int control, int attribute) {
    int v = -1;
    EXPECT_GE(GetCtrlAttribute(ScopePanel, control, attribute, &v), 0) << control;
    return v;
  }
  // A control's callback raised as a person raises it, on the main thread.
  static int raise(int control, int event) {
    return hl::OnMain([=] { return ui::UserCtrlEvent(ScopePanel, control, event); });
  }
  // The function code and first register of the last request the drive received.
  std::pair<int, int> lastRequest() const {
    const std::vector<uint8_t> r = sim.lastRequest();
    if (r.size() < 4) return {0, -1};
    return {r[1], r[2] << 8 | r[3]};
  }
};
