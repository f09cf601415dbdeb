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
  // The values the drive received for register `reg` in single writes, oldest first.
  static std::vector<uint16_t> writesTo(const drivesim::DriveSim& drive, int reg) {
    std::vector<uint16_t> values;
    for (const drivesim::LoggedRequest& r : drive.requestLog())
      if (r.function == 0x06 && r.first == reg && !r.values.empty()) values.push_back(r.values[0]);
    return values;
  }
  std::vector<uint16_t> writesTo(int reg) const { return writesTo(sim, reg); }
  // The texts of the warning pop-ups shown so far.
  static std::vector<std::string> warnings() {
    std::vector<std::string> texts;
    for (const hl::ShownPopup& p : hl::Current()->Popups())
      if (p.request.title == "Warning") texts.push_back(p.request.text);
    return texts;
  }
};

constexpr const char* kStopLost = "Stop command did not reach the drive: the motor may still be running";
constexpr const char* kDemoOffLost = "Demo switch-off did not reach the drive: the demo may still be running";
constexpr const char* kStopped = "The drive did not confirm the motion command: the motor was stopped";
constexpr const char* kDemoUndone = "The drive did not confirm the demo switch-on: the demo was switched off";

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

// A stop that did not arrive is warned of in a pop-up, which no console clearing can take away,
// and stays owed: hiding the panel sends it again.
TEST_F(Motion, AFailedStopIsSentOnceMoreWarnedOfAndSentAgainOnHiding) {
  const struct {
    int lost;  // replies lost in a row
    bool warned;
  } cases[] = {{1, false}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lost);
    DisplayPanel(ScopePanel);
    ASSERT_EQ(press(SCOPE_MOTION_4), 0);
    clearConsole();
    sim.clearRequestLog();
    const size_t popupsBefore = warnings().size();
    sim.inject({drivesim::FaultKind::Silence, c.lost});
    ASSERT_EQ(release(SCOPE_MOTION_4), 0);
    EXPECT_EQ(writesTo(REG_MOTION_CMD), std::vector<uint16_t>(size_t(std::min(c.lost + 1, 2)), 0));
    EXPECT_EQ(hasMessage(kStopLost), c.warned);
    EXPECT_EQ(messages().size(), static_cast<size_t>(c.lost + (c.warned ? 1 : 0)));
    ASSERT_EQ(warnings().size(), popupsBefore + (c.warned ? 1 : 0));
    if (c.warned) {
      EXPECT_EQ(warnings().back(), kStopLost);
    }

    sim.clearRequestLog();
    ASSERT_EQ(hl::Close(ScopePanel), 0);
    EXPECT_EQ(writesTo(REG_MOTION_CMD), c.warned ? std::vector<uint16_t>{0} : std::vector<uint16_t>{})
        << "the stop still owed, and only that";
  }
}

// A press whose reply was lost may still have started the motor.
TEST_F(Motion, AJogPressWithoutReplyIsStoppedAtOnce) {
  sim.inject({drivesim::FaultKind::Silence, 1});
  ASSERT_EQ(press(SCOPE_MOTION_3), 0);
  EXPECT_EQ(writesTo(REG_MOTION_CMD), (std::vector<uint16_t>{3, 0}));
  EXPECT_EQ(command(), 0);
  EXPECT_EQ(messages(), (std::vector<std::string>{kStopped, MbError(MBERR_TIMEOUT)}));
  EXPECT_TRUE(warnings().empty()) << "the motor is known to be stopped";
}

// Faults while a jog, a move or the demo runs: whatever went wrong, the drive receives the stop or
// the switch-off, and the engineer reads what happened. Each case has a drive of its own, so that
// a reply held back by one case cannot reach the next.
TEST_F(Motion, FaultsDuringAMotionEndWithTheMotorStoppedAndTheEngineerTold) {
  enum class Act { JogPress, JogRelease, MovePress, DemoOn };
  using drivesim::FaultKind;
  const struct {
    const char* name;
    Act act;
    FaultKind fault;
    int reg;
    std::vector<uint16_t> writes;  // to `reg`, after the fault was set
    std::string told;
    bool warned = false;  // the drive took the stop, but the program could not tell
  } cases[] = {
      // A reply held back comes with the next one: the first stop reads it, fails, and is sent again.
      {"jog press, silence", Act::JogPress, FaultKind::Silence, REG_MOTION_CMD, {4, 0}, kStopped},
      {"jog press, garbage", Act::JogPress, FaultKind::Garbage, REG_MOTION_CMD, {4, 0}, kStopped},
      {"jog press, late bytes", Act::JogPress, FaultKind::LateBytes, REG_MOTION_CMD, {4, 0, 0}, kStopped},
      {"jog release, silence", Act::JogRelease, FaultKind::Silence, REG_MOTION_CMD, {0, 0}, MbError(MBERR_TIMEOUT)},
      {"jog release, garbage", Act::JogRelease, FaultKind::Garbage, REG_MOTION_CMD, {0, 0}, ""},
      // The late reply to the first stop comes with the reply to the second: neither can be told
      // apart from the other, so the stop counts as lost and stays owed.
      {"jog release, late bytes", Act::JogRelease, FaultKind::LateBytes, REG_MOTION_CMD, {0, 0}, kStopLost, true},
      {"move, silence", Act::MovePress, FaultKind::Silence, REG_MOTION_CMD, {2, 0}, kStopped},
      {"move, garbage", Act::MovePress, FaultKind::Garbage, REG_MOTION_CMD, {2, 0}, kStopped},
      {"move, late bytes", Act::MovePress, FaultKind::LateBytes, REG_MOTION_CMD, {2, 0, 0}, kStopped},
      {"demo on, silence", Act::DemoOn, FaultKind::Silence, REG_DEMO_FLAG, {1, 0}, kDemoUndone},
      {"demo on, garbage", Act::DemoOn, FaultKind::Garbage, REG_DEMO_FLAG, {1, 0}, kDemoUndone},
      {"demo on, late bytes", Act::DemoOn, FaultKind::LateBytes, REG_DEMO_FLAG, {1, 0, 0}, kDemoUndone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drivesim::DriveSim drive;
    ASSERT_NO_FATAL_FAILURE(OpenDrivePort(drive, kPort + 1, kLoadedReplyTimeout));
    ComPortNum = kPort + 1;
    if (c.act == Act::JogRelease) {
      ASSERT_EQ(press(SCOPE_MOTION_4), 0);
    }
    const size_t popupsBefore = warnings().size();
    clearConsole();
    drive.clearRequestLog();
    drive.inject({c.fault, 1});
    switch (c.act) {
      case Act::JogPress: ASSERT_EQ(press(SCOPE_MOTION_4), 0); break;
      case Act::JogRelease: ASSERT_EQ(release(SCOPE_MOTION_4), 0); break;
      case Act::MovePress: ASSERT_EQ(press(SCOPE_MOTION_2), 0); break;
      case Act::DemoOn: ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_DEMO), 0); break;
    }
    EXPECT_EQ(writesTo(drive, c.reg), c.writes);
    EXPECT_EQ(drive.reg(c.reg), 0) << "stopped";
    EXPECT_FALSE(messages().empty()) << "the engineer was told";
    if (!c.told.empty()) {
      EXPECT_TRUE(hasMessage(c.told));
    }
    EXPECT_EQ(value(SCOPE_DEMO), 0);
    EXPECT_EQ(warnings().size(), popupsBefore + (c.warned ? 1 : 0));
    // Hiding the panel sends the stop still owed, and nothing when none is.
    drive.clearRequestLog();
    ASSERT_EQ(hl::Close(ScopePanel), 0);
    EXPECT_EQ(writesTo(drive, REG_MOTION_CMD), c.warned ? std::vector<uint16_t>{0} : std::vector<uint16_t>{});
    EXPECT_EQ(writesTo(drive, REG_DEMO_FLAG), std::vector<uint16_t>{});
    DisplayPanel(ScopePanel);
    CloseCom(kPort + 1);
    ComPortNum = kPort;
  }
}

// The port vanishes as the command goes out: nothing more reaches the drive, the engineer is warned,
// and the stop and switch-off still owed go out once a link is open again.
TEST_F(Motion, ADriveGoneDuringAMotionIsWarnedOfAndStoppedOnceTheLinkIsBack) {
  const struct {
    const char* name;
    int control;  // pressed, or the demo toggle switched on
    int reg;
    uint16_t sent;
    const char* warning;
  } cases[] = {
      {"jog", SCOPE_MOTION_3, REG_MOTION_CMD, 3, kStopLost},
      {"move", SCOPE_MOTION_1, REG_MOTION_CMD, 1, kStopLost},
      {"demo", SCOPE_DEMO, REG_DEMO_FLAG, 1, kDemoOffLost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drivesim::DriveSim drive;
    ASSERT_NO_FATAL_FAILURE(OpenDrivePort(drive, kPort + 1, kLoadedReplyTimeout));
    ComPortNum = kPort + 1;
    ComConnected = 1;
    const size_t popupsBefore = warnings().size();
    drive.inject({drivesim::FaultKind::DeviceGone, 1});
    ASSERT_EQ(c.control == SCOPE_DEMO ? hl::Toggle(ScopePanel, SCOPE_DEMO) : press(c.control), 0);
    EXPECT_EQ(writesTo(drive, c.reg), std::vector<uint16_t>{c.sent});
    EXPECT_EQ(ComConnected.load(), 0);
    ASSERT_EQ(warnings().size(), popupsBefore + 1);
    EXPECT_EQ(warnings().back(), c.warning);
    EXPECT_EQ(value(SCOPE_DEMO), c.control == SCOPE_DEMO ? 1 : 0) << "the demo may run";
    CloseCom(kPort + 1);

    // The link to the drive is open again (the fixture's drive stands for it).
    ComPortNum = kPort;
    ComConnected = 1;
    sim.clearRequestLog();
    ASSERT_EQ(hl::Close(ScopePanel), 0);
    EXPECT_EQ(writesTo(c.reg), std::vector<uint16_t>{0});
    EXPECT_EQ(value(SCOPE_DEMO), 0);
    DisplayPanel(ScopePanel);
  }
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

// A lost switch-on is followed by the switch-off; a switch-off is sent once more when it fails and
// warned of when it still did not arrive, the toggle then staying on.
TEST_F(Motion, ADemoSwitchWithoutReplyEndsWithTheDemoOffOrAWarning) {
  const struct {
    const char* name;
    int startsOn;
    int lost;  // replies lost in a row after the switch
    std::vector<uint16_t> writes;
    int toggle;
    bool warned;
  } cases[] = {
      {"on, one reply lost", 0, 1, {1, 0}, 0, false},
      {"on, three lost", 0, 3, {1, 0, 0}, 1, true},
      {"off, one lost", 1, 1, {0, 0}, 0, false},
      {"off, two lost", 1, 2, {0, 0}, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.startsOn) {
      ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_DEMO), 0);
    }
    ASSERT_EQ(value(SCOPE_DEMO), c.startsOn);
    sim.clearRequestLog();
    const size_t popupsBefore = warnings().size();
    sim.inject({drivesim::FaultKind::Silence, c.lost});
    ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_DEMO), 0);
    EXPECT_EQ(writesTo(REG_DEMO_FLAG), c.writes);
    EXPECT_EQ(value(SCOPE_DEMO), c.toggle);
    EXPECT_EQ(DemoEnable, c.toggle);
    EXPECT_EQ(warnings().size(), popupsBefore + (c.warned ? 1 : 0));
    // Whatever the drive may still run goes off when the panel is hidden.
    sim.clearRequestLog();
    ASSERT_EQ(hl::Close(ScopePanel), 0);
    EXPECT_EQ(writesTo(REG_DEMO_FLAG), c.warned ? std::vector<uint16_t>{0} : std::vector<uint16_t>{});
    EXPECT_EQ(value(SCOPE_DEMO), 0);
    DisplayPanel(ScopePanel);
  }

  // With the bus taken nothing is sent, and the toggle again shows the drive's state.
  ASSERT_EQ(hl::Toggle(ScopePanel, SCOPE_DEMO), 0);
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
  // No reply: the move may have started there, and the stop sent after it got no reply either.
  const std::string timeout = MbError(MBERR_TIMEOUT);
  EXPECT_EQ(messages(), (std::vector<std::string>{kStopLost, timeout, timeout, timeout}));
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
