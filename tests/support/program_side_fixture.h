// The fixture of the suites that drive a subsystem without the shell: the program's side started
// as start-up leaves it (program_side.h) on the headless view, or on the view a suite installs,
// with a simulated drive that a test links on port kPort; after each test the link is closed and
// the shared state put back.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "platform/headless/headless.h"
#include "tests/support/drive_port.h"
#include "tests/support/program_side.h"

class ProgramSideTest : public ::testing::Test {
 protected:
  static constexpr int kPort = 11;

  ProgramSideTest() = default;
  explicit ProgramSideTest(drivesim::Options options) : sim(std::move(options)) {}

  // The view the panels are loaded on: the headless one, unless a suite draws them.
  virtual void installView() { view = &tvx::headless::Install(); }

  // Installs the view and starts the program's side in `langId`; call inside
  // ASSERT_NO_FATAL_FAILURE, so that a failure stops the test.
  void startProgram(int langId) {
    installView();
    ASSERT_TRUE(testbench::StartProgramSide(langId));
  }
  // Starts the drive and makes it the program's link at station 1.
  void linkDrive(double replyTimeout = testbench::kLoadedReplyTimeout) {
    ASSERT_TRUE(testbench::LinkToDrive(sim, kPort, replyTimeout));
  }

  void TearDown() override {
    testbench::Unlink(kPort);
    testbench::ResetSharedState();
  }

  tvx::headless::HeadlessView* view = nullptr;  // null when a suite installs another view

 public:  // the cases' set-up functions reach the drive
  drivesim::DriveSim sim;
};
