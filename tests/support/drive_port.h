// Opens a port onto a simulated drive the way the suites that talk to a drive all need it.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/program_side.h"
#include "tools/drivesim/drivesim.h"

using testbench::kLoadedReplyTimeout;

// Starts `sim` on its pseudo-terminal and opens `port` onto it: 38400 baud, no parity, 8 data
// bits, one stop bit, and a reply time-out of `replyTimeout` seconds. The default of 0.1 s makes
// a silent drive fail fast, for suites about the link's faults; suites that need their requests
// to succeed on a loaded machine pass a generous one (kLoadedReplyTimeout).
// Call it inside ASSERT_NO_FATAL_FAILURE so that a failure stops the test.
inline void OpenDrivePort(drivesim::DriveSim& sim, int port, double replyTimeout = 0.1) {
  ASSERT_TRUE(sim.start()) << sim.error();
  ASSERT_TRUE(testbench::OpenPortTo(sim.ptyPath(), port, replyTimeout));
}
