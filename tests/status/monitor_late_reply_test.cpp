// The live monitor after one reply that comes long after its time-out, polling rows of one size
// whose replies all have one length: the rows are right again within one pass, and polling goes on.
#include "monitor_fixture.h"

namespace {

using drivesim::Fault;
using drivesim::FaultKind;
using MonitorLateReply = Monitor;

TEST_F(MonitorLateReply, TheRowsAreRightAgainWithinOnePass) {
  ASSERT_NO_FATAL_FAILURE(connect());
  sim.pinRegister(1301, 0xFFFF);
  sim.setReg(1324, 3105);
  sim.setReg(1600, 1234);
  sim.setReg(100, 5);
  Monitor_AddRow(1301, "speed", "1-Int16");
  Monitor_AddRow(1324, "bus", "0-UInt16");
  Monitor_AddRow(1600, "p1600", "0-UInt16");
  Monitor_AddRow(100, "p100", "0-UInt16");
  const std::vector<long long> right{-1, 3105, 1234, 5};
  const auto shown = [] { return std::vector<long long>{value(1), value(2), value(3), value(4)}; };
  hl::Press(MonitorPanel, MONITOR_START);
  ASSERT_TRUE(waitFor([&] { return shown() == right; }));

  // Two and a half of the fixture's time-outs of 0.5 s late.
  sim.inject(Fault{FaultKind::LateBytes, 1, 1250});
  const std::string timeoutLine = MbError(MBERR_TIMEOUT);
  ASSERT_TRUE(waitFor([&] { return count(console(), timeoutLine) >= 1; }));
  // The rest of the pass that met the late reply is at most three more requests; once the first
  // request of the pass after the next has come, the next pass has written its values.
  const uint64_t passAfterNext = sim.requestCount() + 3 + 4 + 1;
  ASSERT_TRUE(waitFor([&] { return sim.requestCount() >= passAfterNext; }));
  EXPECT_EQ(shown(), right);
  EXPECT_EQ(running(), 1);
  hl::Press(MonitorPanel, MONITOR_STOP);
  ASSERT_TRUE(waitForPollerEnd());
  EXPECT_EQ(shown(), right);
}

}  // namespace
