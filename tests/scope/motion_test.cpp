// The motion test against the simulated drive: what each button sends on its press and release,
// the demo toggle, and every way a jog's stop could be lost or a demo left running.
#include <cstdlib>

#include "fixture.h"

namespace {

class Motion : public TestPanelFixture {
 protected:
  int press(int control) { return raise(control, EVENT_LEFT_CLICK); }
  int release(int control) { return raise(control, EVENT_COMMIT); }
  uint16_t command() const { return sim.reg(REG_MOTION_CMD); }
};

constexpr const char* kStopLost = "Stop command did not reach the drive: the motor may still be running";

TEST_F(Motion, JogsRunWhileHeldMovesAreSentOnThePressAlone) {
  const struct {
    int control;
    uint16_t onPress;
    bool stopOnRelease;
  } cases[] = {
      {SCOPE_MOTION_4, 4, true},
      {SCOPE_MOTION_3, 3, true},
      {SCOPE_MOTION_2, 2, false},
      {SCOPE_MOTION_1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.onPress);
    sim.setReg(REG_MOTION_CMD, 9);
    ASSERT_EQ(press(c.control), 0);
    EXPECT_EQ(command(), c.onPress);
    const uint64_t afterPress = sim.requestCount();
    ASSERT_EQ(release(c.control), 0);
    EXPECT_EQ(sim.requestCount(), afterPress + (c.stopOnRelease ? 1 : 0));
    EXPECT_EQ(command(), c.stopOnRelease ? 0 : c.onPress);
  }
  EXPECT_TRUE(console().size() == 2 * 6u) << "only the frames of six writes";
  EXPECT_EQ(BusBusy.load(), 0);
}

TEST_F(Motion, TheDemoToggleSendsItsStateAndItsPressNothing) {
  ASSERT_EQ(press(SCOPE_DEMO), 0);
  EXPECT_EQ(sim.requestCount(), 0u);
  EXPECT_TRUE(console().empty());
  for (int on : {1, 0, 1}) {
    ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_DEMO), 0);
    EXPECT_EQ(sim.reg(REG_DEMO_FLAG), on);
    EXPECT_EQ(value(SCOPE_DEMO), on);
    EXPECT_EQ(DemoEnable, on);
  }
  // An earlier failure of another operation leaves no line behind a good switch.
  MbErrCode = MBERR_TIMEOUT;
  clearConsole();
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_DEMO), 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(Motion, WithTheLinkDownNothingIsSentAndTheToggleStays) {
  ComConnected = 0;
  for (int control : {SCOPE_MOTION_4, SCOPE_MOTION_3, SCOPE_MOTION_2, SCOPE_MOTION_1}) {
    press(control);
    release(control);
  }
  hl::Toggle(ScopePanel, SCOPE_DEMO);
  EXPECT_EQ(value(SCOPE_DEMO), 0) << "the drive was not told";
  EXPECT_EQ(sim.requestCount(), 0u);
  EXPECT_TRUE(console().empty());
}

// A release must not wait for another operation's bus claim: the motor would run on meanwhile,
// or for good after the fourth delay.
TEST_F(Motion, AReleaseStopsAtOnceWhileAnotherOperationHoldsTheBus) {
  ASSERT_EQ(press(SCOPE_MOTION_3), 0);
  ASSERT_EQ(command(), 3);
  BusBusy = 1;
  const double before = Timer();
  ASSERT_EQ(release(SCOPE_MOTION_3), 0);
  EXPECT_EQ(Timer(), before) << "no wait";
  EXPECT_EQ(command(), 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(BusBusy.load(), 1) << "the other operation keeps its claim";
}

// The release comes while the press still waits for the bus: the press must not start a jog that
// nothing would stop.
TEST_F(Motion, APressLetGoWhileWaitingForTheBusSendsNothing) {
  BusBusy = 1;
  struct Later {
    static void run(void*) {
      BusBusy = 0;  // the other operation ends...
      ui::UserCtrlEvent(ScopePanel, SCOPE_MOTION_4, EVENT_COMMIT);  // ...and the person lets go
    }
  };
  PostDeferredCall(&Later::run, nullptr);
  ASSERT_EQ(press(SCOPE_MOTION_4), 0);
  EXPECT_EQ(sim.requestCount(), 1u) << "only the stop";
  EXPECT_EQ(lastRequest(), std::make_pair(0x06, REG_MOTION_CMD));
  EXPECT_EQ(command(), 0);
  EXPECT_EQ(BusBusy.load(), 0);
}

TEST_F(Motion, AFailedStopIsSentOnceMoreAndReportedWhenItStillFails) {
  const struct {
    int lost;  // replies lost in a row
    bool reported;
  } cases[] = {{1, false}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lost);
    ASSERT_EQ(press(SCOPE_MOTION_4), 0);
    clearConsole();
    sim.setReg(REG_MOTION_CMD, 4);
    // The stop's request is lost on the way: the drive is set back to running after each.
    sim.inject({drivesim::FaultKind::Silence, c.lost});
    const uint64_t before = sim.requestCount();
    ASSERT_EQ(release(SCOPE_MOTION_4), 0);
    EXPECT_EQ(sim.requestCount(), before + std::min(c.lost + 1, 2));
    EXPECT_EQ(hasMessage(kStopLost), c.reported);
    EXPECT_EQ(messages().size(), static_cast<size_t>(c.lost + (c.reported ? 1 : 0)));
  }
}

// A press whose reply was lost may still have started the motor.
TEST_F(Motion, AJogPressWithoutReplyIsStoppedAtOnce) {
  sim.inject({drivesim::FaultKind::Silence, 1});
  ASSERT_EQ(press(SCOPE_MOTION_3), 0);
  EXPECT_EQ(command(), 0);
  EXPECT_EQ(sim.requestCount(), 2u);
  EXPECT_EQ(messages(), std::vector<std::string>{MbError(MBERR_TIMEOUT)});
}

TEST_F(Motion, HidingThePanelStopsAHeldJogAndTheDemo) {
  for (bool closeBox : {true, false}) {
    SCOPED_TRACE(closeBox);
    DisplayPanel(ScopePanel);
    ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_DEMO), 0);
    ASSERT_EQ(press(SCOPE_MOTION_4), 0);
    ASSERT_EQ(command(), 4);
    ASSERT_EQ(sim.reg(REG_DEMO_FLAG), 1);
    ASSERT_EQ(closeBox ? hl::Close(ScopePanel) : CallCtrlCallback(ScopePanel, SCOPE_CLOSE, EVENT_COMMIT, 0, 0, nullptr), 0);
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(sim.reg(REG_DEMO_FLAG), 0);
    EXPECT_EQ(value(SCOPE_DEMO), 0);
    // The button's own release, should it still come, only repeats the stop.
    const uint64_t before = sim.requestCount();
    EXPECT_EQ(CallCtrlCallback(ScopePanel, SCOPE_MOTION_4, EVENT_COMMIT, 0, 0, nullptr), 0);
    EXPECT_EQ(sim.requestCount(), before + 1);
    EXPECT_EQ(command(), 0);
  }
}

TEST_F(Motion, ClosingTheProgramStopsAHeldJogAndTheDemo) {
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_DEMO), 0);
  ASSERT_EQ(press(SCOPE_MOTION_3), 0);
  ASSERT_EQ(command(), 3);
  ASSERT_EQ(hl::Close(MainPanel), 0);
  EXPECT_EQ(command(), 0);
  EXPECT_EQ(sim.reg(REG_DEMO_FLAG), 0);
}

TEST_F(Motion, AFailedDemoSwitchOffLeavesTheToggleOn) {
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_DEMO), 0);
  ASSERT_EQ(DemoEnable, 1);
  sim.inject({drivesim::FaultKind::Silence, 1});
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_DEMO), 0);
  EXPECT_EQ(value(SCOPE_DEMO), 1) << "the drive may still run its demo";
  EXPECT_EQ(DemoEnable, 1);
  EXPECT_EQ(messages(), std::vector<std::string>{MbError(MBERR_TIMEOUT)});

  // With the bus taken nothing is sent, and the toggle again shows the drive's state.
  BusBusy = 1;
  int rc = 0;
  SetCtrlVal(ScopePanel, SCOPE_DEMO, 0);
  CallCtrlCallback(ScopePanel, SCOPE_DEMO, EVENT_COMMIT, 0, 0, &rc);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(value(SCOPE_DEMO), 1);
  BusBusy = 0;
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_DEMO), 0);
  EXPECT_EQ(sim.reg(REG_DEMO_FLAG), 0);
  EXPECT_EQ(value(SCOPE_DEMO), 0);
}

// Each press and each switch goes to the station shown now; a jog's stop goes where its press went.
TEST_F(Motion, CommandsFollowTheStationAndAStopFollowsItsPress) {
  SlaveAddr = 5;
  ASSERT_EQ(press(SCOPE_MOTION_3), 0);
  EXPECT_EQ(command(), 3);
  SetCtrlVal(MainPanel, MAIN_SLAVE_ADDR, static_cast<unsigned short>(2));
  ASSERT_EQ(release(SCOPE_MOTION_3), 0);
  EXPECT_EQ(command(), 0) << "the stop reached the drive that runs";

  clearConsole();
  ASSERT_EQ(press(SCOPE_MOTION_1), 0);
  EXPECT_EQ(command(), 0) << "station 2 was meant";
  EXPECT_EQ(messages(), std::vector<std::string>{MbError(MBERR_TIMEOUT)});
}

}  // namespace

namespace {

// The drive's motor as the engineer sees it: a held jog runs it up to the jog speed, the release
// brings it back to standstill.
TEST_F(Motion, AJogRunsTheMotorUpAndItsReleaseBringsItToStandstill) {
  sim.setRegs(REG_DEBUG_SPEED, {600, 50, 50});  // rpm, ms up, ms down
  auto speed = [] {
    EXPECT_EQ(MB_Read(ComPortNum, 1, REG_MOTOR_SPEED, 1), MBERR_OK);
    return static_cast<int16_t>(MBReg[REG_MOTOR_SPEED].load());
  };
  ASSERT_EQ(press(SCOPE_MOTION_4), 0);
  EXPECT_EQ(lastRequest(), std::make_pair(0x06, REG_MOTION_CMD));
  EXPECT_EQ(command(), 4);
  int rpm = 0;
  for (int k = 0; k < 2000 && std::abs(rpm + 600) > 5; ++k) rpm = speed();
  EXPECT_NEAR(rpm, -600, 5) << "backwards at the jog speed";
  ASSERT_EQ(release(SCOPE_MOTION_4), 0);
  EXPECT_EQ(command(), 0);
  for (int k = 0; k < 2000 && (rpm != 0 || MBReg[REG_RUN_STATE] != 0); ++k) {
    rpm = speed();
    ASSERT_EQ(MB_Read(ComPortNum, 1, REG_RUN_STATE, 1), MBERR_OK);
  }
  EXPECT_EQ(rpm, 0);
  EXPECT_EQ(MBReg[REG_RUN_STATE], 0) << "at rest";
}

}  // namespace
