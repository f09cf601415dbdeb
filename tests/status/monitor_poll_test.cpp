// The live monitor's polling thread and timer against the simulated drive on a pseudo-terminal:
// decoding, the tolerated time-outs, the failures that stop it, one thread whatever the buttons'
// timing, and rows that change under a pass.
#include <random>

#include "monitor_fixture.h"

namespace {

using drivesim::Fault;
using drivesim::FaultKind;
using MonitorPoll = Monitor;

void start() { hl::Press(MonitorPanel, MONITOR_START); }
void stop() { hl::Press(MonitorPanel, MONITOR_STOP); }

TEST_F(MonitorPoll, EachTypeIsDecodedFromTheWordsAtItsRegister) {
  ASSERT_NO_FATAL_FAILURE(connect());
  sim.setRegs(1000, {0x8000, 0x8000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x8000, 0x5678, 0x1234});
  struct Case {
    uint16_t reg;
    const char* type;
    long long shown;
  };
  const Case cases[] = {
      {1000, "0-UInt16", 32768},
      {1001, "1-Int16", -32768},
      {1002, "2-UInt32", 4294967295LL},
      {1004, "3-Int32", -1},
      {1006, "3-Int32", -2147483648LL},
      {1008, "2-UInt32", 0x12345678},  // low word at the row's register
      {1000, "9-Other", 0},            // shown, never polled
      {1000, "Int16", 0},
      {49999, "2-UInt32", 0},          // its high word lies outside the register image
  };
  for (const Case& c : cases) Monitor_AddRow(c.reg, "n", c.type);
  start();
  ASSERT_TRUE(waitFor([] { return value(1) != 0 && value(6) != 0; }));
  EXPECT_EQ(running(), 1);
  EXPECT_EQ(runningLabel(), "监控中");
  stop();
  EXPECT_EQ(running(), 0);
  EXPECT_EQ(runningLabel(), "未监控");
  ASSERT_TRUE(waitForPollerEnd());
  for (int r = 1; r <= int(std::size(cases)); ++r) EXPECT_EQ(value(r), cases[r - 1].shown) << "row " << r;
  // The pass under way when Stop was pressed was finished: six requests a pass, none for the
  // rows that are not polled.
  EXPECT_EQ(sim.requestCount() % 6, 0u) << sim.requestCount();
  EXPECT_TRUE(console().empty());
}

TEST_F(MonitorPoll, FiveTimeOutsInARowAreToleratedTheSixthStops) {
  ASSERT_NO_FATAL_FAILURE(connect());
  const std::string timeoutLine = MbError(MBERR_TIMEOUT);
  Monitor_AddRow(3200, "n", "0-UInt16");
  sim.setReg(3200, 42);

  sim.inject(Fault{FaultKind::Silence, 5});
  start();
  ASSERT_TRUE(waitFor([] { return value(1) == 42; }));
  EXPECT_EQ(count(console(), timeoutLine), 5);
  EXPECT_EQ(running(), 1);

  // A success in between starts the count again: five more are still tolerated...
  sim.inject(Fault{FaultKind::Silence, 5});
  ASSERT_TRUE(waitFor([&] { return count(console(), timeoutLine) == 10; }));
  sim.setReg(3200, 43);
  ASSERT_TRUE(waitFor([] { return value(1) == 43; }));
  EXPECT_EQ(running(), 1);

  // ...and the sixth in a row stops the poll, which keeps the last good value.
  sim.inject(Fault{FaultKind::Silence, 6});
  ASSERT_TRUE(waitForPollerEnd());
  EXPECT_EQ(count(console(), timeoutLine), 16);
  EXPECT_EQ(running(), 0);
  EXPECT_EQ(runningLabel(), "未监控");
  EXPECT_EQ(shownValues(), std::vector<std::string>{"43 (dimmed)"}) << "old, no longer a reading";
}

TEST_F(MonitorPoll, ACrcErrorStopsThePollAfterTheRestOfItsPass) {
  ASSERT_NO_FATAL_FAILURE(connect());
  sim.setRegs(3300, {1, 2, 3, 4, 5});
  Monitor_AddRow(3300, "never polled", "x");
  for (uint16_t r = 3301; r <= 3304; ++r) Monitor_AddRow(r, "n", "0-UInt16");
  EXPECT_EQ(shownValues(), std::vector<std::string>(5, "")) << "blank until read";
  sim.inject(Fault{FaultKind::BadCrc, 1});  // the reply for row 2, the first row polled
  start();
  ASSERT_TRUE(waitForPollerEnd());
  EXPECT_EQ(sim.requestCount(), 4u);
  // The rows never read stay blank; the others were read before the poll stopped, and are old now.
  EXPECT_EQ(shownValues(), (std::vector<std::string>{"", " (dimmed)", "3 (dimmed)", "4 (dimmed)", "5 (dimmed)"}));
  EXPECT_EQ(console(), std::vector<std::string>{MbError(MBERR_CRC_ERROR)});
  EXPECT_EQ(running(), 0);
  EXPECT_EQ(runningLabel(), "未监控");
}

TEST_F(MonitorPoll, AVanishedDriveEndsThePassInsteadOfTimingOutEveryRow) {
  ASSERT_NO_FATAL_FAILURE(connect());
  for (uint16_t r = 0; r < 40; ++r) Monitor_AddRow(r, "n", "0-UInt16");
  sim.inject(Fault{FaultKind::Silence, 1000});
  start();
  ASSERT_TRUE(waitForPollerEnd());
  EXPECT_EQ(sim.requestCount(), 6u);
  EXPECT_EQ(console().size(), 6u);
}

TEST_F(MonitorPoll, APortThatVanishesEndsThePassAtOnce) {
  ASSERT_NO_FATAL_FAILURE(connect());
  for (uint16_t r = 0; r < 40; ++r) Monitor_AddRow(r, "n", "0-UInt16");
  sim.inject(Fault{FaultKind::DeviceGone, 1});
  start();
  ASSERT_TRUE(waitForPollerEnd());
  EXPECT_EQ(ComConnected.load(), 0);
  EXPECT_LE(console().size(), 2u);   // the failed request's line, at most one more for the port
  EXPECT_EQ(running(), 0);
}

TEST_F(MonitorPoll, NothingIsPolledWithoutALinkOrWithoutRows) {
  Monitor_AddRow(1, "n", "0-UInt16");
  start();
  ASSERT_TRUE(waitForPollerEnd());
  EXPECT_EQ(console(), std::vector<std::string>{"ERROR! Com no connect!"});
  EXPECT_EQ(running(), 0);

  ASSERT_NO_FATAL_FAILURE(connect());
  DisplayPanel(MonitorDeletePanel);
  hl::Enter(MonitorDeletePanel, MONDEL_ROW, 1);
  hl::Press(MonitorDeletePanel, MONDEL_OK);
  start();
  ASSERT_TRUE(waitForPollerEnd());
  EXPECT_EQ(console().front(), "ERROR! Table no item!");
  EXPECT_EQ(running(), 0);
  EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(MonitorPoll, StopThenStartAtAnyMomentLeavesOnePollingThread) {
  ASSERT_NO_FATAL_FAILURE(connect());
  for (uint16_t r = 3400; r < 3403; ++r) Monitor_AddRow(r, "n", "0-UInt16");
  start();
  std::mt19937 random(7);
  for (int k = 0; k < 300; ++k) {
    stop();
    if (k % 3) std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    start();
    EXPECT_LE(MonitorPollersRunning(), 1);
  }
  EXPECT_EQ(MonitorPollersPeak(), 1);
  // The indicator comes on when the thread begins polling, which may be just after the press.
  EXPECT_TRUE(waitFor([] { return running() == 1; }));
  sim.setReg(3402, 77);
  ASSERT_TRUE(waitFor([] { return value(3) == 77; })) << "polling went on";
  stop();
  ASSERT_TRUE(waitForPollerEnd());
}

TEST_F(MonitorPoll, RowsDeletedAndAddedDuringPassesNeverShowAnotherRegistersValue) {
  ASSERT_NO_FATAL_FAILURE(connect());
  // Register r holds r + 5000, so every value shown can be checked against its row.
  int next = 2000;
  const auto addNext = [&] {
    sim.setReg(next, uint16_t(next + 5000));
    Monitor_AddRow(uint16_t(next), "n", "0-UInt16");
    ++next;
  };
  for (int k = 0; k < 30; ++k) addNext();
  start();
  ASSERT_TRUE(waitFor([] { return value(30) != 0; }));
  const auto check = [] {
    for (int r = 1; r <= rows(); ++r) {
      const long long v = value(r);
      if (v != 0 && v != reg(r) + 5000) return ::testing::AssertionFailure() << "row " << r << " shows " << v;
    }
    return ::testing::AssertionSuccess();
  };
  std::mt19937 random(11);
  DisplayPanel(MonitorDeletePanel);
  for (int k = 0; k < 150; ++k) {
    hl::Enter(MonitorDeletePanel, MONDEL_ROW, int(1 + random() % rows()));
    hl::Press(MonitorDeletePanel, MONDEL_OK);
    addNext();
    ASSERT_TRUE(check()) << "step " << k;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
  }
  // Rows added last get their values from the next passes.
  ASSERT_TRUE(waitFor([] { return value(rows()) != 0; }));
  EXPECT_TRUE(check());
  EXPECT_EQ(rows(), 30);
}

TEST_F(MonitorPoll, StoppingForTheLinkEndsThePassAtOnceAndJoinsTheThread) {
  ASSERT_NO_FATAL_FAILURE(connect());
  for (uint16_t r = 0; r < 200; ++r) Monitor_AddRow(r, "n", "0-UInt16");
  sim.inject(Fault{FaultKind::Silence, 3});  // slow first rows: the stop comes mid-pass
  start();
  ASSERT_TRUE(waitFor([] { return !console().empty(); }));
  Monitor_StopPolling();
  EXPECT_EQ(MonitorPollersRunning(), 0);
  EXPECT_LT(sim.requestCount(), 200u);
  EXPECT_EQ(running(), 0);
  for (const std::string& shown : shownValues())
    EXPECT_TRUE(shown.empty() || shown.find("(dimmed)") != std::string::npos) << shown << ": the link closes";
}

// A request of the main thread that finds the port failed takes the link down and the poll with
// it: the thread has been joined and the values dimmed before the failed request's caller goes on.
TEST_F(MonitorPoll, APortFailureSeenOnTheMainThreadStopsThePollAndJoinsTheThread) {
  ASSERT_NO_FATAL_FAILURE(connect());
  for (uint16_t r = 3400; r < 3403; ++r) Monitor_AddRow(r, "n", "0-UInt16");
  sim.setReg(3402, 77);
  start();
  ASSERT_TRUE(waitFor([] { return value(3) == 77; }));
  MbReportResult(MBERR_COM_ERROR);
  EXPECT_EQ(ComConnected.load(), 0);
  EXPECT_EQ(MonitorThreadId, 0);
  EXPECT_EQ(MonitorPollersRunning(), 0);
  EXPECT_EQ(running(), 0);
  for (const std::string& shown : shownValues()) EXPECT_NE(shown.find("(dimmed)"), std::string::npos) << shown;
}

TEST_F(MonitorPoll, TimerFormWritesEachValueAndSwitchesItselfOffOnAFailure) {
  ASSERT_NO_FATAL_FAILURE(connect());
  sim.setRegs(3500, {0xFFFE, 0xFFFF});
  Monitor_AddRow(3500, "n", "3-Int32");
  Monitor_AddRow(3500, "n", "0-UInt16");
  SetCtrlAttribute(MainPanel, MAIN_MONITOR_TIMER, ATTR_ENABLED, 1);
  EXPECT_EQ(shownValues(), (std::vector<std::string>{"", ""}));
  ASSERT_EQ(hl::Tick(MainPanel, MAIN_MONITOR_TIMER), 0);
  EXPECT_EQ(value(1), -2);
  EXPECT_EQ(value(2), 0xFFFE);
  EXPECT_EQ(shownValues(), (std::vector<std::string>{"-2", "65534"}));
  EXPECT_EQ(BusBusy.load(), 0);

  sim.inject(Fault{FaultKind::ExceptionReply, 1});
  hl::Tick(MainPanel, MAIN_MONITOR_TIMER);
  int enabled = -1;
  GetCtrlAttribute(MainPanel, MAIN_MONITOR_TIMER, ATTR_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
  EXPECT_FALSE(console().empty());
  EXPECT_EQ(BusBusy.load(), 0);
  EXPECT_EQ(shownValues(), (std::vector<std::string>{"-2 (dimmed)", "65534 (dimmed)"}));
}

}  // namespace
