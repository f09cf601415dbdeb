// The test panel's tuning parameters against the simulated drive: what the panel file binds, the
// refresh when the toolbar opens the panel, single writes with their read-back, the 32-bit
// position command, and what the link being down, a busy bus or a failed request change.
#include <set>

#include "fixture.h"
#include "drive/pa_enum.h"
#include "drive/pa_table.h"

namespace {

// Adds nothing to TestPanelFixture, so every test below starts from that fixture's simulated
// drive, image and panel as they are set up.
class TestPanel : public TestPanelFixture {};

// The panel file's controls must take exactly what the drive's descriptors allow, in the type the
// register holds, and show the same value texts as the parameter tables.
TEST_F(TestPanel, EveryTuningControlTakesItsRegistersRangeAndTexts) {
  // Each control bound by a ScopeParam row goes into this set; a second row naming the same
  // control makes insert report false and fails the check.
  std::set<int> controls;
  for (const ScopeParam& p : ScopeParamMap) {
    SCOPED_TRACE(p.reg);
    EXPECT_TRUE(controls.insert(p.control).second) << "control bound twice";
    char callback[32] = "";
    GetCtrlAttribute(ScopePanel, p.control, ATTR_CALLBACK_NAME, callback);
    EXPECT_STREQ(callback, "ParaSet");
    // Rows at or past PARAM_REG_COUNT are checked only for their callback, since PABUF_EN and
    // PABUF_CN are not indexed for them.
    if (p.reg >= PARAM_REG_COUNT) continue;  // the command block has no descriptor
    const PA_ITEM& en = PABUF_EN[p.reg];
    const PA_ITEM& cn = PABUF_CN[p.reg];
    const PA_ENUM* texts = PA_FindEnum(p.reg, LANGID_CN);
    // A ring must have one item per value from en.min to en.max. With min 0 and max 7 it has 8
    // items, item i carries value i, and its label is the Chinese text at index en.min + i, so
    // texts are looked up by value and not by item position.
    if (en.ring) {
      ASSERT_EQ(attr(p.control, ATTR_CTRL_KIND), CTRL_RING);
      ASSERT_NE(texts, nullptr);
      int items = 0;
      GetNumListItems(ScopePanel, p.control, &items);
      EXPECT_EQ(items, en.max - en.min + 1);
      for (int i = 0; i < items; ++i) {
        char label[64] = "";
        GetLabelFromIndex(ScopePanel, p.control, i, label);
        int itemValue = -1;
        GetValueFromIndex(ScopePanel, p.control, i, &itemValue);
        EXPECT_EQ(itemValue, en.min + i);
        EXPECT_STREQ(label, texts->text[en.min + i]);
      }
      continue;
    }
    ASSERT_EQ(attr(p.control, ATTR_CTRL_KIND), CTRL_NUMERIC);
    // A PA_INT16 register needs a signed short control so that negative entries such as -3000 are
    // possible; every other register type is expected as an unsigned short control.
    EXPECT_EQ(attr(p.control, ATTR_DATA_TYPE), en.type == PA_INT16 ? VAL_SHORT_INTEGER : VAL_UNSIGNED_SHORT_INTEGER);
    double lo = 0, hi = 0;
    GetCtrlAttribute(ScopePanel, p.control, ATTR_MIN_VALUE, &lo);
    GetCtrlAttribute(ScopePanel, p.control, ATTR_MAX_VALUE, &hi);
    // Where the two tables disagree, the narrower range holds.
    EXPECT_EQ(lo, std::max(en.min, cn.min));
    // With en.max 32767 and cn.max 30000, for example, the control's maximum must be 30000.
    EXPECT_EQ(hi, std::min(en.max, cn.max));
  }
  // These control ids must map to no register, so ScopeParamRegister returns -1 for each of them.
  for (int control : {10, 11, 12, 26, 27, 28, 34}) EXPECT_EQ(ScopeParamRegister(control), -1) << control;

  // The position command spans two registers, so its limits are the pair limits PA_PAIR_MIN and
  // PA_PAIR_MAX rather than one word's range.
  double lo = 0, hi = 0;
  GetCtrlAttribute(ScopePanel, SCOPE_POS_CMD, ATTR_MIN_VALUE, &lo);
  GetCtrlAttribute(ScopePanel, SCOPE_POS_CMD, ATTR_MAX_VALUE, &hi);
  EXPECT_EQ(lo, PA_PAIR_MIN);
  EXPECT_EQ(hi, PA_PAIR_MAX);

  // The English texts of the rings are the English descriptor texts.
  ASSERT_EQ(LocalizePanel(ScopePanel, "Torvexa_ENUS.lwl"), 0);
  // After LocalizePanel the ring labels are checked again against the English texts; rows with no
  // English enum, and rows in the command block, are skipped.
  for (const ScopeParam& p : ScopeParamMap) {
    const PA_ENUM* texts = PA_FindEnum(p.reg, LANGID_EN);
    if (!texts || p.reg >= PARAM_REG_COUNT) continue;
    int items = 0;
    GetNumListItems(ScopePanel, p.control, &items);
    for (int i = 0; i < items; ++i) {
      char label[64] = "";
      GetLabelFromIndex(ScopePanel, p.control, i, label);
      EXPECT_STREQ(label, texts->text[PABUF_EN[p.reg].min + i]) << p.reg;
    }
  }
}

// With ComConnected 0 the refresh sends no request, writes no console line and leaves the entered
// 77 in place, yet it still hides and dims the firmware-dependent controls from what the image
// holds.
TEST_F(TestPanel, OpeningWithTheLinkDownReadsNothingAndHidesWhatTheFirmwareLacks) {
  ComConnected = 0;
  SetCtrlVal(ScopePanel, SCOPE_CUR_LOOP_KP, static_cast<unsigned short>(77));
  UpdateScopePanel();
  EXPECT_EQ(sim.requestCount(), 0u);
  EXPECT_EQ(value(SCOPE_CUR_LOOP_KP), 77);
  EXPECT_TRUE(console().empty());
  // The image holds firmware 300 from start-up.
  for (int control : {SCOPE_MOTION_ALGORITHM, SCOPE_VEL_ANTISAT_KC1, SCOPE_VEL_ANTISAT_KC2}) {
    EXPECT_EQ(attr(control, ATTR_VISIBLE), 0) << control;
    EXPECT_EQ(attr(control, ATTR_DIMMED), 1) << control;
  }
}

TEST_F(TestPanel, FirmwareUpTo200OffersAntiSaturationAndTheAlgorithm) {
  const struct {
    uint16_t firmware;
    int offered;
  } cases[] = {{199, 1}, {200, 1}, {201, 0}, {300, 0}, {200, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firmware);
    sim.setReg(REG_DSP_VERSION, c.firmware);
    MBReg[REG_DSP_VERSION] = c.firmware;  // the image as the read-all leaves it
    UpdateScopePanel();
    for (int control : {SCOPE_MOTION_ALGORITHM, SCOPE_VEL_ANTISAT_KC1, SCOPE_VEL_ANTISAT_KC2}) {
      EXPECT_EQ(attr(control, ATTR_VISIBLE), c.offered) << control;
      EXPECT_EQ(attr(control, ATTR_DIMMED), 1 - c.offered) << control;
    }
  }
}

// What the drive holds, as its words: the panel shows signed and 32-bit values whole.
TEST_F(TestPanel, OpeningShowsTheImageAndTheDrivesCommandBlock) {
  // Torque is shown as its word read as signed 16-bit, and the position as low + high * 65536 read
  // as signed 32-bit. For example, low 0 with high 1 gives 65536, and high 0x8000 with low 0 gives
  // INT32_MIN.
  const struct {
    uint16_t torque, low, high;
    int torqueShown, positionShown;
  } cases[] = {
      {0xFFFF, 0xFFFF, 0xFFFF, -1, -1},
      {0x8000, 0, 1, -32768, 65536},
      {3000, 0, 0x8000, 3000, INT32_MIN},
      {0, 0xFFFF, 0x7FFF, 0, INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.positionShown);
    const std::vector<uint16_t> words = {c.low, c.high};
    sim.setReg(REG_TORQUE_SET, c.torque);
    sim.setRegs(REG_DEBUG_POS_CMD, words);
    MBReg[REG_TORQUE_SET] = c.torque;  // the image as the read-all leaves it
    MBReg[REG_DEBUG_POS_CMD] = c.low;
    MBReg[REG_DEBUG_POS_CMD + 1] = c.high;
    MBReg[REG_CUR_LOOP_KP] = 4321;
    sim.setReg(REG_CUR_LOOP_KP, 4321);  // the read-all brings the drive's word into the image
    sim.setReg(REG_DEMO_DELAY, 1500);
    sim.setReg(REG_DEMO_FLAG, 1);
    UpdateScopePanel();
    EXPECT_EQ(value(SCOPE_TORQUE_SET), c.torqueShown);
    EXPECT_EQ(value(SCOPE_POS_CMD), c.positionShown);
    EXPECT_EQ(value(SCOPE_CUR_LOOP_KP), 4321);
    EXPECT_EQ(value(SCOPE_DEMO_DELAY), 1500);
    EXPECT_EQ(value(SCOPE_DEMO), 1) << "the toggle shows the drive's demo state";
    EXPECT_EQ(DemoEnable, 1);
    // The refresh ends with a function 0x03 read at REG_CMD_BLOCK, so the demo delay and demo flag
    // come from the drive.
    EXPECT_EQ(lastRequest(), std::make_pair(0x03, REG_CMD_BLOCK));
    // The flag is cleared and the panel refreshed again, so the toggle and DemoEnable must follow
    // the drive both ways, not only to 1.
    sim.setReg(REG_DEMO_FLAG, 0);
    UpdateScopePanel();
    EXPECT_EQ(value(SCOPE_DEMO), 0);
    EXPECT_EQ(DemoEnable, 0);
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(TestPanel, AFailedCommandBlockReadIsStampedAndLeavesTheDemoToggle) {
  MBReg[REG_DEMO_DELAY] = 250;
  SetCtrlVal(ScopePanel, SCOPE_DEMO, 1);
  DemoEnable = 1;
  sim.setReg(REG_DEMO_FLAG, 0);
  drivesim::Fault silence;
  silence.kind = drivesim::FaultKind::Silence;
  silence.after = PARAM_REG_COUNT / 100;  // the read-all's blocks go through; the command block does not
  sim.inject(silence);
  // Only the command-block read goes unanswered, so exactly one message is expected. It starts
  // with '(' and carries the timeout text, the demo delay falls back to the image's 250, and the
  // toggle keeps 1.
  UpdateScopePanel();
  ASSERT_EQ(messages().size(), 1u);
  const std::string line = messages()[0];
  EXPECT_EQ(line.front(), '(') << "stamped: " << line;
  EXPECT_NE(line.find(MbError(MBERR_TIMEOUT)), std::string::npos) << line;
  EXPECT_EQ(value(SCOPE_DEMO_DELAY), 250) << "the image's word";
  EXPECT_EQ(value(SCOPE_DEMO), 1) << "nothing was learnt of the drive's demo state";
  // DemoEnable is put back to 0 so that the next test does not begin with it set.
  DemoEnable = 0;
}

TEST_F(TestPanel, AWriteShowsWhatTheDriveHoldsAfterIt) {
  // Each case is one entry, giving the word the drive must hold after the write and what the field
  // then shows from the read-back. For example, -3000 goes out as 0xF448 (65536 - 3000 = 62536)
  // and is shown as -3000 again.
  const struct {
    int control;
    double entered;
    int reg;
    uint16_t word;
    int shown;
  } cases[] = {
      {SCOPE_TORQUE_SET, -1, REG_TORQUE_SET, 0xFFFF, -1},
      {SCOPE_TORQUE_SET, -3000, REG_TORQUE_SET, 0xF448, -3000},
      {SCOPE_CUR_LOOP_KP, 50000, REG_CUR_LOOP_KP, 50000, 50000},
      {SCOPE_DEMO_DELAY, 65535, REG_DEMO_DELAY, 65535, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reg);
    const uint64_t before = sim.requestCount();
    ASSERT_EQ(hl::Enter(ScopePanel, c.control, c.entered), 0);
    EXPECT_EQ(sim.reg(c.reg), c.word);
    EXPECT_EQ(sim.requestCount(), before + 2) << "the write and its read-back";
    EXPECT_EQ(lastRequest(), std::make_pair(0x03, c.reg));
    EXPECT_EQ(value(c.control), c.shown);
  }
  // A ring sends the value of the chosen item.
  ASSERT_EQ(hl::Choose(ScopePanel, SCOPE_CONTROL_MODE, 7), 0);
  EXPECT_EQ(sim.reg(REG_CONTROL_MODE), 7);
  EXPECT_TRUE(messages().empty());
  // Every sequence above releases the bus, so BusBusy is 0 at the end.
  EXPECT_EQ(BusBusy.load(), 0);
}

// Multi-drop: each sequence goes to the station shown on the main window now, whatever an earlier
// operation left in SlaveAddr.
TEST_F(TestPanel, EveryWriteGoesToTheStationShownNow) {
  const uint16_t positionBefore = sim.reg(REG_DEBUG_POS_CMD);
  // SlaveAddr is set to 9 as an earlier operation might leave it. The write still reaches the
  // simulated drive, so the station comes from the main window's field and not from SlaveAddr.
  SlaveAddr = 9;
  ASSERT_EQ(hl::Enter(ScopePanel, SCOPE_DEBUG_SPEED, 1200), 0);
  EXPECT_EQ(sim.reg(REG_DEBUG_SPEED), 1200);
  EXPECT_EQ(value(SCOPE_DEBUG_SPEED), 1200);

  // Once the main window shows station 2, both following writes go there. The simulated drive
  // keeps 1200 and its old position, and SlaveAddr follows to 2.
  SetCtrlVal(MainPanel, MAIN_SLAVE_ADDR, static_cast<unsigned short>(2));
  ASSERT_EQ(hl::Enter(ScopePanel, SCOPE_DEBUG_SPEED, 900), 0);
  ASSERT_EQ(hl::Enter(ScopePanel, SCOPE_POS_CMD, 5), 0);
  EXPECT_EQ(sim.reg(REG_DEBUG_SPEED), 1200) << "meant for station 2";
  EXPECT_EQ(sim.reg(REG_DEBUG_POS_CMD), positionBefore) << "meant for station 2";
  EXPECT_EQ(SlaveAddr.load(), 2);
}

TEST_F(TestPanel, NothingIsSentWithoutLinkWithoutRowOrWithTheBusTaken) {
  ComConnected = 0;
  EXPECT_EQ(hl::Enter(ScopePanel, SCOPE_CUR_LOOP_KP, 100), 0);
  EXPECT_EQ(hl::Enter(ScopePanel, SCOPE_POS_CMD, 100), 0);
  // Read1200Reg returns 0 and sends nothing while the link is down; with the bus taken it returns
  // -1.
  EXPECT_EQ(Read1200Reg(), 0);
  ComConnected = 1;
  int rc = -9;
  CallCtrlCallback(ScopePanel, SCOPE_CURRENT_TITLE, EVENT_COMMIT, 0, 0, &rc);  // no row
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(sim.requestCount(), 0u);
  EXPECT_TRUE(console().empty());

  BusBusy = 1;  // another operation's sequence
  sim.setReg(REG_CUR_LOOP_KP, 10);
  SetCtrlVal(ScopePanel, SCOPE_CUR_LOOP_KP, static_cast<unsigned short>(321));
  // The callback's return value lands in rc, and it is -1 while another operation holds BusBusy.
  CallCtrlCallback(ScopePanel, SCOPE_CUR_LOOP_KP, EVENT_COMMIT, 0, 0, &rc);
  EXPECT_EQ(rc, -1);
  CallCtrlCallback(ScopePanel, SCOPE_POS_CMD, EVENT_COMMIT, 0, 0, &rc);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(Read1200Reg(), -1);
  EXPECT_EQ(sim.requestCount(), 0u);
  EXPECT_EQ(value(SCOPE_CUR_LOOP_KP), 321) << "keeps what was entered";
  // Each of the three refused attempts (two callbacks and Read1200Reg) logs the busy line once, so
  // there are exactly three lines.
  EXPECT_EQ(messages(), std::vector<std::string>(3, "Bus busy, wait timeout"));
  EXPECT_EQ(BusBusy.load(), 1) << "the other operation still holds it";
}

TEST_F(TestPanel, AFailedWriteIsNotReadBackAndKeepsTheEnteredValue) {
  // The silenced write ends the sequence: only that one request is counted, no read-back follows,
  // the field keeps 800, and the only message is the timeout text.
  sim.inject({drivesim::FaultKind::Silence, 1});
  ASSERT_EQ(hl::Enter(ScopePanel, SCOPE_VEL_LOOP_GAIN1, 800), 0);
  EXPECT_EQ(sim.requestCount(), 1u) << "no read-back";
  EXPECT_EQ(value(SCOPE_VEL_LOOP_GAIN1), 800);
  EXPECT_EQ(messages(), std::vector<std::string>{MbError(MBERR_TIMEOUT)});
  EXPECT_EQ(BusBusy.load(), 0);
}

// The entry is split into a low word (value & 0xFFFF) and a high word (value >> 16). For example,
// 65536 gives low 0 and high 1, while -1 gives 0xFFFF in both; the high word is the last request
// sent.
TEST_F(TestPanel, ThePositionCommandIsSplitIntoItsTwoWords) {
  const struct {
    int entered;
    uint16_t low, high;
  } cases[] = {{-1, 0xFFFF, 0xFFFF}, {65536, 0, 1}, {PA_PAIR_MIN, 0, 0xC000}, {PA_PAIR_MAX, 0xFFFF, 0x3FFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entered);
    ASSERT_EQ(hl::Enter(ScopePanel, SCOPE_POS_CMD, c.entered), 0);
    EXPECT_EQ(sim.reg(REG_DEBUG_POS_CMD), c.low);
    EXPECT_EQ(sim.reg(REG_DEBUG_POS_CMD + 1), c.high);
    EXPECT_EQ(lastRequest(), std::make_pair(0x06, REG_DEBUG_POS_CMD + 1));
  }
  EXPECT_TRUE(messages().empty());
}

// 65536 * 3 + 1 would be low 1 and high 3. With the low write lost, only one request goes out, and
// the high register keeps its 7.
TEST_F(TestPanel, ALostLowWordSendsNoHighWord) {
  sim.setRegs(REG_DEBUG_POS_CMD, {7, 7});
  sim.inject({drivesim::FaultKind::Silence, 1});
  ASSERT_EQ(hl::Enter(ScopePanel, SCOPE_POS_CMD, 65536 * 3 + 1), 0);
  EXPECT_EQ(sim.requestCount(), 1u);
  EXPECT_EQ(sim.reg(REG_DEBUG_POS_CMD + 1), 7) << "the high word stays as it was";
  EXPECT_EQ(messages(), std::vector<std::string>{MbError(MBERR_TIMEOUT)});
}

// DisplayPanel runs before each pass, so both the close box and the close button are tested
// against a panel that is shown.
TEST_F(TestPanel, ClosingOrTheCloseButtonHidesThePanel) {
  for (bool closeBox : {true, false}) {
    DisplayPanel(ScopePanel);
    ASSERT_EQ(closeBox ? hl::Close(ScopePanel) : hl::Press(ScopePanel, SCOPE_CLOSE), 0);
    int visible = 1;
    GetPanelAttribute(ScopePanel, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0);
  }
  EXPECT_EQ(sim.requestCount(), 0u) << "nothing was running";
}

}  // namespace
