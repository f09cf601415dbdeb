// The whole program on a drive whose registers move by themselves: the main window closed while
// the monitor polls ends the program cleanly, with the polling thread stopped and joined before
// the panels it writes into are gone.
#include "platform/cmt.h"
#include "status/monitor.h"
#include "status/status.h"
#include "tests/support/program.h"

namespace {

using drivesim::Fault;
using drivesim::FaultKind;
namespace hl = tvx::headless;

class MonitorProgram : public shelltest::DriveProgramTest {
 protected:
  MonitorProgram() {
    driveOptions.moving = true;
    // What still polls when the main panel, which the poller writes into, is discarded.
    program.beforeStep = [this](StartupStep step) {
      if (step == StartupStep::DiscardMainPanel) pollersAtDiscard = MonitorPollersRunning();
    };
  }
  void TearDown() override {
    shelltest::DriveProgramTest::TearDown();
    CmtJoinThreadPool(DEFAULT_THREAD_POOL_HANDLE, 30);
  }

  // The running-time counter and the drive's status block, then Start, as a person does it.
  void startPolling() {
    ASSERT_EQ(hl::OnMain([] {
                Monitor_AddRow(1327, "run time", "2-UInt32");
                for (uint16_t reg = 1300; reg <= 1336; ++reg) Monitor_AddRow(reg, "status", "1-Int16");
                return DisplayPanel(MonitorPanel);
              }),
              0);
    ASSERT_EQ(hl::Press(MonitorPanel, MONITOR_START), 0);
  }
  static long long counter() {
    long long v = 0;
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_VALUE, 1), &v);
    return v;
  }
  // Waits in real time for the counter's cell to show `passes` new values (generous: the machine
  // is shared).
  static bool counterMoves(int passes) {
    long long last = counter();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (passes > 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const long long now = counter();
      if (now != last) --passes;
      last = now;
    }
    return passes == 0;
  }

  std::atomic<int> pollersAtDiscard{-1};
};

TEST_F(MonitorProgram, ClosingTheMainWindowWhilePollingStopsAndJoinsThePoller) {
  ASSERT_NO_FATAL_FAILURE(startPolling());
  ASSERT_TRUE(counterMoves(3));
  EXPECT_EQ(MonitorPollersRunning(), 1);
  program.close();
  EXPECT_EQ(pollersAtDiscard, 0);
  EXPECT_EQ(MonitorPollersRunning(), 0);
  EXPECT_EQ(MonitorPollersPeak(), 1);
}

TEST_F(MonitorProgram, ClosingTheMainWindowWhileARequestWaitsForItsReply) {
  // A reply time-out far longer than a close may take: the close must not sit it out.
  ASSERT_EQ(shelltest::showConnectDialog(), 0);
  ASSERT_EQ(hl::Toggle(ComSetupPage, COMSETUP_CONNECT), 0);
  ASSERT_EQ(ComConnected, 0);
  ASSERT_NO_FATAL_FAILURE(connect(10000));
  ASSERT_NO_FATAL_FAILURE(startPolling());
  ASSERT_TRUE(counterMoves(1));
  // The drive falls silent: the poller sits in a request until its reply time-out.
  const uint64_t before = sim->requestCount();
  sim->inject(Fault{FaultKind::Silence, 1000});
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (sim->requestCount() == before && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_GT(sim->requestCount(), before);
  const auto closing = std::chrono::steady_clock::now();
  program.close();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - closing).count(), 5);
  EXPECT_EQ(pollersAtDiscard, 0);
  EXPECT_EQ(MonitorPollersRunning(), 0);
}

}  // namespace
