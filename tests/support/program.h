// The whole program started headless, as a person starts it, in a working directory of its own.
//
// The program runs ShellMain on its own thread (that thread is the user interface's main thread);
// the test acts on it as a person would through the headless view, and reads back the screen.
// Each test gets a fresh directory as working directory (where the settings file lives), a locale
// of its choice (the system's installation language), and a serial-port list of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "Torvexa.h"
#include "modbus/modbus.h"
#include "platform/headless/headless.h"
#include "platform/rs232.h"
#include "platform/serialports.h"
#include "platform/userint.h"
#include "shell/shell.h"
#include "tests/support/program_side.h"
#include "tools/drivesim/drivesim.h"

namespace shelltest {

namespace fs = std::filesystem;
namespace hl = tvx::headless;

class Program {
 public:
  // Runs on the main thread just before each start-up step.
  std::function<void(StartupStep)> beforeStep;

  ~Program() {
    if (thread_.joinable()) close();
  }

  // Starts the program and returns once its event loop runs.
  void start() {
    hl::Install();
    SetProgramDirectory(std::string(TORVEXA_SOURCE_DIR) + "/ui");
    running_ = false;
    SetStartupObserver(&Program::observe, this);
    thread_ = std::thread([this] {
      static char arg0[] = "torvexa";
      static char* argv[] = {arg0, nullptr};
      result_ = ShellMain(1, argv);
    });
    for (int k = 0; k < 2000 && !running_ && !ended_; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(running_) << "the event loop did not start";
    ASSERT_TRUE(hl::Settle());
  }

  // Closes the main window, as a person does, and waits for the program to end.
  void close() {
    if (!thread_.joinable()) return;
    hl::Close(MainPanel);
    thread_.join();
    SetStartupObserver(nullptr, nullptr);
    EXPECT_EQ(result_, 0);
  }

 private:
  static void observe(StartupStep step, void* data) {
    auto* self = static_cast<Program*>(data);
    if (self->beforeStep) self->beforeStep(step);
    if (step == StartupStep::RunEventLoop) self->running_ = true;
    if (step == StartupStep::Done) self->ended_ = true;
  }

  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> ended_{false};
  std::atomic<int> result_{-99};
};

// A working directory, a locale and a port list for one test; all put back afterwards.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir = fs::temp_directory_path() / ("torvexa-shell-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    setenv("LC_ALL", "C", 1);
    setenv("TORVEXA_PORTS", "", 1);
    setenv("TORVEXA_PORTS_STATE", (dir / "port-numbers").c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(home_);
    unsetenv("TORVEXA_PORTS");
    unsetenv("TORVEXA_PORTS_STATE");
    unsetenv("LC_ALL");
    fs::remove_all(dir);
  }

  void writeSettings(const std::string& text) { std::ofstream(dir / "Torvexa.ini") << text; }
  std::string settings() const {
    std::ifstream in(dir / "Torvexa.ini");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Stand-ins for serial devices: the port list only asks whether a configured path exists.
  std::string device(const std::string& name) {
    fs::path path = dir / name;
    std::ofstream(path) << "";
    return path.string();
  }
  void configurePorts(const std::string& list) { setenv("TORVEXA_PORTS", list.c_str(), 1); }

  fs::path dir;

 private:
  fs::path home_;
};

// Opens the connection dialog as the toolbar does, so that a person can use it.
inline int showConnectDialog() { return hl::OnMain([] { return DisplayPanel(ConnectPanel); }); }

// Reading the screen from the test's thread.
inline int intValue(int panel, int control) {
  int v = -1;
  GetCtrlVal(panel, control, &v);
  return v;
}
inline bool shown(int panel) {
  int v = 0;
  return GetPanelAttribute(panel, ATTR_VISIBLE, &v) == 0 && v != 0;
}
inline std::string label(int panel, int control) {
  char text[256] = "";
  GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, text);
  return text;
}
inline std::string title(int panel) {
  char text[256] = "";
  GetPanelAttribute(panel, ATTR_TITLE, text);
  return text;
}
inline bool menuChecked(int menuBar, int item) {
  int v = -1;
  GetMenuBarAttribute(menuBar, item, ATTR_CHECKED, &v);
  return v == 1;
}

// The whole program started headless with a simulated drive listed as its only port, and the
// link opened through the connection dialog as a person opens it. Set `driveOptions` (model,
// firmware, defaults, ...) and `settingsText` before SetUp runs, e.g. in the derived fixture's
// constructor. The reply time-out is generous so that requests hold on a loaded machine.
class DriveProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!settingsText.empty()) writeSettings(settingsText);
    driveOptions.linkPath = (dir / "drive").string();
    sim = std::make_unique<drivesim::DriveSim>(driveOptions);
    ASSERT_TRUE(sim->start()) << sim->error();
    configurePorts(driveOptions.linkPath);
    for (const SerialPortEntry& e : ScanSerialPorts())
      if (e.device == driveOptions.linkPath) port = e.number;
    ASSERT_GT(port, 0);
    program.start();
    ASSERT_NO_FATAL_FAILURE(connect());
  }
  void TearDown() override {
    program.close();
    testbench::Unlink(port);
    sim.reset();
    ProgramTest::TearDown();
  }

  // Opens the link through the connection dialog: the drive's port, the reply time-out, connect.
  void connect(int timeoutMs = kReplyTimeoutMs) {
    ASSERT_EQ(showConnectDialog(), 0);
    int index = -1;
    ASSERT_EQ(GetIndexFromValue(ComSetupPage, COMSETUP_PORT, &index, port), 0);
    ASSERT_EQ(hl::Choose(ComSetupPage, COMSETUP_PORT, index), 0);
    ASSERT_EQ(hl::Enter(ComSetupPage, COMSETUP_TIMEOUT, timeoutMs), 0);
    ASSERT_EQ(hl::Toggle(ComSetupPage, COMSETUP_CONNECT), 0);
    ASSERT_EQ(ComConnected, 1) << "the link did not come up";
  }

  static constexpr int kReplyTimeoutMs = 1000;
  drivesim::Options driveOptions;
  std::string settingsText;
  std::unique_ptr<drivesim::DriveSim> sim;
  int port = 0;
  Program program;
};

}  // namespace shelltest
