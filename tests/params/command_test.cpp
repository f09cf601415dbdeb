// The drive commands of the parameter panel against the simulated drive and its EEPROM copy:
// what each command sends, the wait and re-read after it, the question before the two resets,
// the busy bus, and what a saved or unsaved value becomes after a reset.
#include <string>
#include <vector>

#include "fixture.h"
#include "tools/drivesim/control.h"

namespace {

struct CommandCase {
  int control;
  int reg;
  const char* line;
  bool asks;
};

class DriveCommand : public ParamPanel, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(DriveCommand, WritesOneThenWaitsFourSecondsAndReadsEverythingAgain) {
  const CommandCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  if (c.asks) view->AnswerYesNo(true);
  const double before = Timer();
  EXPECT_EQ(hl::Press(ParaPanel, c.control), 0);
  EXPECT_GE(Timer() - before, 4.0);
  const auto requests = sentRequests();
  ASSERT_EQ(requests.size(), 12u) << "the command, then the read of 11 blocks";
  EXPECT_EQ(requests[0].function, 6);
  EXPECT_EQ(requests[0].reg, c.reg);
  EXPECT_EQ(requests[0].word, 1);
  EXPECT_EQ(requests[1].function, 3);
  const auto lines = console();
  EXPECT_EQ(lines.front(), "All parameters were read successfully");
  bool found = false;
  for (const auto& l : lines) found = found || l == c.line;
  EXPECT_TRUE(found) << c.line;
  EXPECT_EQ(BusBusy.load(), 0);
  EXPECT_EQ(view->Popups().size(), c.asks ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, DriveCommand,
    ::testing::Values(CommandCase{PARA_SAVE_EEPROM, 1200, "Save the parameters to the driver", false},
                      CommandCase{PARA_FACTORY_RESET, 1202, "Restore factory Settings and save to EEPROM", true},
                      CommandCase{PARA_CLR_MULTITURN, 1205, "Clear multi - turn values and Error", false},
                      CommandCase{PARA_CLR_ENC_ERR, 1206, "Clear multi - turn Error", false},
                      CommandCase{PARA_SOFT_RESET, 1207, "Software reset", true}));

TEST_F(ParamPanel, ASavedValueSurvivesAResetAndAnUnsavedOneDoesNot) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  ShowParaPanel();
  const auto edit = [](int reg, double value) {
    ASSERT_EQ(hl::EditCell(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_VALUE, rowOf(reg)), value), 0);
  };
  edit(18, 300);
  ASSERT_EQ(hl::Press(ParaPanel, PARA_SAVE_EEPROM), 0);
  edit(19, 33);
  EXPECT_EQ(sim.reg(19), 33);
  view->AnswerYesNo(true);
  ASSERT_EQ(hl::Press(ParaPanel, PARA_SOFT_RESET), 0);
  EXPECT_EQ(sim.reg(18), 300);
  EXPECT_EQ(sim.reg(19), ParamDefault(19)) << "the reset reloads the saved set";
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(18)), 300) << "the table shows what the drive holds after the reset";
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(19)), ParamDefault(19));

  // A factory reset writes the defaults into the working set and the EEPROM copy alike.
  view->AnswerYesNo(true);
  ASSERT_EQ(hl::Press(ParaPanel, PARA_FACTORY_RESET), 0);
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(18)), ParamDefault(18));
  view->AnswerYesNo(true);
  ASSERT_EQ(hl::Press(ParaPanel, PARA_SOFT_RESET), 0);
  EXPECT_EQ(sim.reg(18), ParamDefault(18));
  EXPECT_EQ(sim.reg(1), 18) << "the identity stays";
}

// Power off and on (the drive's own control command): the saved set comes back, an unsaved edit
// does not, and the table shows it after the next read.
TEST_F(ParamPanel, ARestartOfTheDriveLoadsItsSavedSet) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  ShowParaPanel();
  ASSERT_EQ(hl::EditCell(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_VALUE, rowOf(18)), 300), 0);
  ASSERT_EQ(hl::Press(ParaPanel, PARA_SAVE_EEPROM), 0);
  ASSERT_EQ(hl::EditCell(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_VALUE, rowOf(19)), 33), 0);
  ASSERT_EQ(sim.reg(19), 33);
  const auto identity = sim.reg(1);

  const auto answer = drivesim::RunControlCommand(sim, "restart");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(sim.reg(18), 300);
  EXPECT_EQ(sim.reg(19), ParamDefault(19));
  EXPECT_EQ(sim.reg(1), identity);
  ShowParaPanel();
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(18)), 300);
  EXPECT_EQ(cellInt(PARA_COL_VALUE, rowOf(19)), ParamDefault(19));
}

// The headless view's side of a second press (the Qt window's is in press_again_test.cpp).
TEST_F(ParamPanel, ASecondPressDuringTheWaitGivesUpAfterFourTenthsOfASecond) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  static double waited;
  waited = -1;
  // Runs while the first press waits for the drive: the person presses again.
  PostDeferredCall(
      [](void*) {
        const double t = Timer();
        hl::Press(ParaPanel, PARA_SAVE_EEPROM);
        waited = Timer() - t;
      },
      nullptr);
  ASSERT_EQ(hl::Press(ParaPanel, PARA_SAVE_EEPROM), 0);
  EXPECT_NEAR(waited, 0.4, 0.05);
  EXPECT_TRUE(consoleHas("Bus busy, wait timeout,parameter not saved"));
  int saves = 0;
  for (const auto& r : sentRequests()) saves += r.function == 6 && r.reg == 1200;
  EXPECT_EQ(saves, 1) << "the second press sends nothing";
}

TEST_F(ParamPanel, NoToAResetQuestionSendsNothingAndTheQuestionFollowsTheLanguage) {
  const struct {
    int lang;
    int control;
    const char* title;
    const char* text;
  } cases[] = {
      {LANGID_EN, PARA_SOFT_RESET, "Tips", "Whether to reset the drive software？"},
      {LANGID_CN, PARA_SOFT_RESET, "提示信息", "确认对驱动器进行软件复位？"},
      {1028, PARA_SOFT_RESET, "提示信息", "确认对驱动器进行软件复位？"},
      {LANGID_EN, PARA_FACTORY_RESET, "Tips", nullptr},
  };
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  size_t asked = 0;
  for (const auto& c : cases) {
    LangID = c.lang;  // the question is asked in the language in force
    const auto before = sim.requestCount();
    const double t = Timer();
    view->AnswerYesNo(false);
    EXPECT_EQ(hl::Press(ParaPanel, c.control), 0);
    EXPECT_EQ(sim.requestCount(), before);
    EXPECT_LT(Timer() - t, 0.01) << "no wait";
    EXPECT_EQ(BusBusy.load(), 0) << "the bus is given back at once";
    const auto popups = view->Popups();
    ASSERT_EQ(popups.size(), ++asked);
    EXPECT_EQ(popups.back().request.kind, tvx::ui::PopupRequest::Kind::YesNo);
    EXPECT_EQ(popups.back().request.title, c.title);
    if (c.text) {
      EXPECT_EQ(popups.back().request.text, c.text);
    }
  }
}

TEST_F(ParamPanel, AFailedCommandSaysSoAtOnceWithoutWaitOrReRead) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  sim.inject({drivesim::FaultKind::Silence});
  const double t = Timer();
  EXPECT_EQ(hl::Press(ParaPanel, PARA_SAVE_EEPROM), 0);
  EXPECT_LT(Timer() - t, 1.0);
  EXPECT_EQ(sentRequests().size(), 1u);
  const auto lines = console();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], MbError(MBERR_TIMEOUT));
  EXPECT_EQ(lines[1], "Save the parameters to the driver");
  EXPECT_EQ(MbErrCode.load(), MBERR_TIMEOUT);
  EXPECT_EQ(BusBusy.load(), 0);
}

// The two clear commands each do their own clear; writes to the identity words are ignored.
TEST_F(ParamPanel, TheDriveClearsOnlyWhatEachCommandNamesAndKeepsItsIdentity) {
  ASSERT_NO_FATAL_FAILURE(start(LANGID_EN));
  constexpr int kEncoderStatus = 1325, kMultiturn = 1552;
  sim.setReg(kEncoderStatus, 0x0101);  // bit 0 an encoder fault, bit 8 the multi-turn fault
  sim.setReg(kMultiturn, 7);
  ASSERT_EQ(hl::Press(ParaPanel, PARA_CLR_ENC_ERR), 0);
  EXPECT_EQ(sim.reg(kEncoderStatus), 0);
  EXPECT_EQ(sim.reg(kMultiturn), 7) << "clearing the encoder error keeps the multi-turn count";
  sim.setReg(kEncoderStatus, 0x0101);
  ASSERT_EQ(hl::Press(ParaPanel, PARA_CLR_MULTITURN), 0);
  EXPECT_EQ(sim.reg(kMultiturn), 0);
  EXPECT_EQ(sim.reg(kEncoderStatus), 0x0001) << "only the multi-turn fault is cleared";

  for (int reg = 1; reg <= 5; ++reg) {
    const uint16_t identity = sim.reg(reg);
    EXPECT_EQ(MB_WriteSigle(kPort, 1, static_cast<uint16_t>(reg), 999), MBERR_OK) << "accepted";
    EXPECT_EQ(sim.reg(reg), identity) << "and ignored: register " << reg;
  }
}

}  // namespace
