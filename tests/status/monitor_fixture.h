// The main window and the live monitor loaded on the headless view, and a drive to poll.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cmt.h"
#include "platform/userint.h"
#include "status/monitor.h"
#include "status/status.h"
#include "tests/support/program_side_fixture.h"

namespace hl = tvx::headless;

extern int MonitorAddPanel;
extern int MonitorDeletePanel;

class Monitor : public ProgramSideTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startProgram(LANGID_CN));
    InitMonitorPanel();
    ASSERT_GT(MonitorPanel, 0) << GetLastPanelFileError();
    ASSERT_GT(MonitorAddPanel, 0);
    ASSERT_GT(MonitorDeletePanel, 0);
    DisplayPanel(MainPanel);
    DisplayPanel(MonitorPanel);
  }
  void TearDown() override {
    Monitor_StopPolling();
    ProgramSideTest::TearDown();
    // Polling threads that ended by themselves are joined too, before the next test's panels.
    CmtJoinThreadPool(DEFAULT_THREAD_POOL_HANDLE, 30);
  }

  // Opens the link onto the simulated drive. Time-outs here come from the drive's silence only,
  // never from a loaded machine.
  void connect() { ASSERT_NO_FATAL_FAILURE(linkDrive(0.5)); }

  static int rows() {
    int n = 0;
    GetNumTableRows(MonitorPanel, MONITOR_TABLE, &n);
    return n;
  }
  static unsigned reg(int row) {
    unsigned short r = 0;
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_ADDR, row), &r);
    return r;
  }
  static std::string text(int column, int row) {
    char s[512] = "";
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(column, row), s);
    return s;
  }
  static long long value(int row) {
    long long v = 0;
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_VALUE, row), &v);
    return v;
  }
  // How each row's value cell shows: "" blank, the number as text, with " (dimmed)" when dimmed.
  static std::vector<std::string> shownValues() {
    std::vector<std::string> shown;
    for (int row = 1; row <= rows(); ++row) {
      int dimmed = 0;
      GetTableCellAttribute(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_VALUE, row), ATTR_DIMMED, &dimmed);
      shown.push_back(text(MONITOR_COL_VALUE, row) + (dimmed ? " (dimmed)" : ""));
    }
    return shown;
  }
  static std::vector<std::string> console() { return hl::TextBoxLines(MainPanel, MAIN_CONSOLE); }
  static int running() {
    int on = -1;
    GetCtrlVal(MonitorPanel, MONITOR_RUNNING, &on);
    return on;
  }
  static std::string runningLabel() {
    char s[64] = "";
    GetCtrlAttribute(MonitorPanel, MONITOR_RUNNING, ATTR_LABEL_TEXT, s);
    return s;
  }
  static int count(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }
  // The monitor's context-menu item with this label.
  static int menuItem(const std::string& label) {
    int number = 0;
    tvx::ui::ReadPanel(MonitorPanel, [&](const tvx::ui::Panel& p) {
      for (const auto& item : p.find(MONITOR_TABLE)->menuItems)
        if (item.label == label) number = item.number;
    });
    return number;
  }
  // Waits, in real time, until the worker has brought about `done` (generous: the machine is shared).
  static bool waitFor(const std::function<bool()>& done, double seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Waits until the polling thread has ended on its own (the suite's time-out catches one that
  // never does).
  static bool waitForPollerEnd() {
    if (MonitorThreadId != 0) CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, MonitorThreadId, 0);
    MonitorThreadId = 0;
    return MonitorPollersRunning() == 0;
  }
};
