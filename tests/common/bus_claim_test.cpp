// The bus-busy claim and the console lines every subsystem writes, with the model headless.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/headless/headless.h"
#include "platform/userint.h"

namespace {

// Only the main panel of this file is loaded, for its console text box, where the claims and
// console helpers below write their lines.
const std::string kPanelFile = std::string(TORVEXA_SOURCE_DIR) + "/ui/Torvexa.uir";

// Each test gets a headless view, a started run-time engine, the main panel, English and a free
// bus. TearDown frees the bus again because the busy-bus test leaves BusBusy at 1 on purpose.
class Common : public ::testing::Test {
 protected:
  void SetUp() override {
    view = &tvx::headless::Install();
    char arg0[] = "common_tests";
    char* argv[] = {arg0};
    ASSERT_EQ(InitRunTimeEngine(1, argv), 1);
    MainPanel = LoadPanel(0, kPanelFile.c_str(), PANEL_MAIN);
    ASSERT_GT(MainPanel, 0);
    LangID = LANGID_EN;
    BusBusy = 0;
  }
  void TearDown() override { BusBusy = 0; }
  std::vector<std::string> console() { return tvx::headless::TextBoxLines(MainPanel, MAIN_CONSOLE); }
  tvx::headless::HeadlessView* view = nullptr;
};

TEST_F(Common, AFreeBusIsTakenAtOnceAndGivenBackOnEveryWayOut) {
  // The headless view's own clock, read before and after the claim; a claim on a free bus must not
  // advance it at all.
  const double start = view->Now();
  {
    BusClaim bus("Bus busy, wait timeout");
    ASSERT_TRUE(bus);
    EXPECT_EQ(BusBusy, 1);
  }
  EXPECT_EQ(BusBusy, 0) << "the claim ends with its scope";
  EXPECT_EQ(view->Now(), start) << "no delay when the bus is free";
  EXPECT_TRUE(console().empty());
}

TEST_F(Common, ATakenBusIsGivenUpAfterTheFourthDelayWithTheCallersLine) {
  struct Case {
    double delay;
  };
  // Both wait delays are tried. Each round empties the console and marks the bus busy, so only
  // this claim's line is seen. With delay d the clock moves by 4·d, e.g. 4 × BUS_WAIT_DELAY.
  for (const Case c : {Case{BUS_WAIT_DELAY}, Case{BUS_WAIT_DELAY_TIMER}}) {
    SCOPED_TRACE(c.delay);
    ResetTextBox(MainPanel, MAIN_CONSOLE, "");
    BusBusy = 1;
    const double start = view->Now();
    {
      BusClaim bus("Bus busy, wait timeout,parameter not saved", c.delay);
      EXPECT_FALSE(bus);
    }
    EXPECT_NEAR(view->Now() - start, 4 * c.delay, 1e-9);
    EXPECT_EQ(console(), std::vector<std::string>{"Bus busy, wait timeout,parameter not saved"});
    EXPECT_EQ(BusBusy, 1) << "a claim that failed must not free another operation's bus";
  }
}

TEST_F(Common, ABusFreedDuringTheWaitIsTaken) {
  BusBusy = 1;
  // Another operation ends while this one waits with event processing.
  PostDeferredCall([](void*) { BusBusy = 0; }, nullptr);
  BusClaim bus("Bus busy, wait timeout");
  EXPECT_TRUE(bus);
  EXPECT_EQ(BusBusy, 1);
  EXPECT_TRUE(console().empty());
}

TEST_F(Common, ConsoleLinesGoOnTopWithTheirTimeStamps) {
  ConsoleLine("plain");
  ConsoleResultLine("result");
  ConsoleTraceLine("TX:01 03");
  const std::vector<std::string> lines = console();
  ASSERT_EQ(lines.size(), 3u);
  // Lines are newest first: the trace line, written last, is at index 0 and carries a two-digit
  // hour; the plain line, written first, is last.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\(\d\d:\d\d:\d\d\.\d\d\d\) TX:01 03)"))) << lines[0];
  // A result's hour has no leading zero.
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\([1-9]?\d:\d\d:\d\d\.\d\d\d\) result)"))) << lines[1];
  EXPECT_EQ(lines[2], "plain");
}

TEST_F(Common, AResultIsKeptAndOnlyAFailureIsWritten) {
  // MbErrCode holds another error beforehand, so the check after MBERR_OK shows the result
  // overwrites it.
  MbErrCode = MBERR_CRC_ERROR;
  EXPECT_EQ(MbReportResult(MBERR_OK), MBERR_OK);
  EXPECT_EQ(MbErrCode, MBERR_OK);
  EXPECT_TRUE(console().empty());
  EXPECT_EQ(MbReportResult(MBERR_TIMEOUT, true), MBERR_TIMEOUT);
  EXPECT_EQ(MbErrCode, MBERR_TIMEOUT);
  ASSERT_EQ(console().size(), 1u);
  // A failure line starts with the bracketed time stamp, then MbError's text after ") ".
  const std::string expected = std::string(") ") + MbError(MBERR_TIMEOUT);
  EXPECT_NE(console()[0].find(expected), std::string::npos) << console()[0];
  EXPECT_EQ(console()[0][0], '(');
}

}  // namespace
