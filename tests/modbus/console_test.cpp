// What the Modbus link shows: the frame trace in the console, the result texts in both
// languages, and a port error taking the link down, with the user-interface model headless.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/userint.h"
#include "shell/shell.h"
#include "tests/support/program_side_fixture.h"

namespace {

using drivesim::FaultKind;

class Console : public ProgramSideTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startProgram(LANGID_EN));
    ConnectPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_CONNECT);
    ASSERT_GT(ConnectPanel, 0);
    ASSERT_EQ(GetPanelHandleFromTabPage(ConnectPanel, CONNECT_TAB, 0, &ComSetupPage), 0);
    ASSERT_NO_FATAL_FAILURE(linkDrive());
    SetCtrlVal(ComSetupPage, COMSETUP_CONNECT, 1);
  }

  std::vector<std::string> console() { return tvx::headless::TextBoxLines(MainPanel, MAIN_CONSOLE); }
  int toggle() {
    int on = -1;
    GetCtrlVal(ComSetupPage, COMSETUP_CONNECT, &on);
    return on;
  }
};

// "(hh:mm:ss.fff) " then the frame, three characters per byte.
std::regex traceLine(const std::string& frame) {
  return std::regex(R"(^\(\d\d:\d\d:\d\d\.\d\d\d\) )" + frame + "$");
}

TEST_F(Console, ReplyLineStandsAboveItsRequestLine) {
  ASSERT_EQ(MB_WriteSigle(kPort, 1, 1200, 1), MBERR_OK);
  auto lines = console();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0], traceLine(R"(RX:01 06 04 B0 00 01 48 DD )"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], traceLine(R"(TX:01 06 04 B0 00 01 48 DD )"))) << lines[1];
}

TEST_F(Console, WhatEachRequestTraces) {
  auto before = console().size();
  ASSERT_EQ(MB_Read_Thread(kPort, 1, 0, 10), MBERR_OK);
  EXPECT_EQ(console().size(), before) << "the pollers' read traces nothing";

  sim.inject({FaultKind::Silence});
  ASSERT_EQ(MB_Read(kPort, 1, 0, 1), MBERR_TIMEOUT);
  auto lines = console();
  ASSERT_EQ(lines.size(), before + 1) << "a time-out has no reply line";
  EXPECT_TRUE(std::regex_match(lines[0], traceLine("TX:01 03 00 00 00 01 84 0A "))) << lines[0];

  sim.inject({FaultKind::ShortReply});
  ASSERT_EQ(MB_Read(kPort, 1, 0, 1), MBERR_DATA_LOST);
  EXPECT_TRUE(std::regex_match(console()[0], traceLine("RX:01 03 02 ")))
      << "the bytes that came are traced: " << console()[0];
}

TEST_F(Console, LongFramesAreTracedWhole) {
  ASSERT_EQ(MB_WriteMulReg(kPort, 1, 0, MB_MAX_WRITE_COUNT), MBERR_OK);
  auto lines = console();
  ASSERT_GE(lines.size(), 2u);
  const size_t frameBytes = 9 + 2 * MB_MAX_WRITE_COUNT;
  EXPECT_EQ(lines[1].size(), std::string("(00:00:00.000) TX:").size() + 3 * frameBytes);
}

TEST_F(Console, ResultTextsInBothLanguages) {
  struct Case {
    MbResult code;
    const char* english;
    const char* chinese;
  };
  const Case cases[] = {
      {MBERR_OK, "successful", "成功"},
      {MBERR_SEND_FAIL, "sending failure", "发送失败"},
      {MBERR_BAD_ADDRESS, "invalid device address", "无效的设备地址"},
      {MBERR_CRC_ERROR, "CRC Check error", "CRC校验错误"},
      {MBERR_DATA_LOST, "loss of data", "数据丢失"},
      {MBERR_TIMEOUT, "communication timeout", "通讯超时"},
      {9, "unknown error", "未知错误"},
      {0xFFFF, "unknown error", "未知错误"},
  };
  for (const Case& c : cases) {
    LangID = LANGID_EN;
    EXPECT_STREQ(MbError(c.code), c.english);
    for (int chinese : {LANGID_CN, 1028, 3076}) {
      LangID = chinese;
      EXPECT_STREQ(MbError(c.code), c.chinese) << "LangID " << chinese;
    }
  }
  // None of them touched the link.
  EXPECT_EQ(ComConnected.load(), 1);
  EXPECT_EQ(toggle(), 1);
}

TEST_F(Console, PortErrorTextClosesTheLinkAndSwitchesTheToggleOff) {
  for (int language : {LANGID_EN, LANGID_CN}) {
    LangID = language;
    ComConnected = 1;
    SetCtrlVal(ComSetupPage, COMSETUP_CONNECT, 1);
    ASSERT_EQ(OpenComConfig(kPort, sim.ptyPath().c_str(), 38400, 0, 8, 1, 512, 512), 0);
    EXPECT_STREQ(MbError(MBERR_COM_ERROR), language == LANGID_EN ? "Com read write error" : "端口读写错误");
    EXPECT_EQ(ComConnected.load(), 0);
    EXPECT_EQ(toggle(), 0);
    unsigned char byte;
    EXPECT_EQ(ComRd(kPort, &byte, 1), RS232_ERR_NOT_OPEN) << "the port was closed";
  }
}

// The port error also stops the threads that talk over the link, each registered once however
// often its panel was set up; no other result stops them.
std::vector<std::string> stopped;
void stopPoller() { stopped.push_back("poller"); }
void stopSampler() { stopped.push_back("sampler"); }

TEST_F(Console, OnlyAPortErrorStopsTheLinksWorkersEachOnce) {
  for (void (*stop)() : {stopPoller, stopSampler, stopPoller}) AddLinkWorker(stop);
  for (MbResult code : {MBERR_OK, MBERR_SEND_FAIL, MBERR_BAD_ADDRESS, MBERR_CRC_ERROR, MBERR_DATA_LOST, MBERR_TIMEOUT,
                        MBERR_BAD_REQUEST}) {
    MbError(code);
    EXPECT_TRUE(stopped.empty()) << code;
  }
  MbError(MBERR_COM_ERROR);
  EXPECT_EQ(stopped, (std::vector<std::string>{"poller", "sampler"}));
}

// The station address and the registers per read come from the main window. With its controls
// unreadable the last station stays (never 0, which every drive on the line would obey) and a
// read takes 100 registers.
TEST_F(Console, TheMainWindowGivesTheStationAndTheReadSize) {
  SetCtrlVal(MainPanel, MAIN_SLAVE_ADDR, static_cast<unsigned short>(7));
  SetCtrlVal(MainPanel, MAIN_REGS_PER_READ, static_cast<unsigned short>(60));
  SlaveAddr = 1;
  EXPECT_EQ(RefreshSlaveAddr(), 7);
  EXPECT_EQ(SlaveAddr.load(), 7);
  EXPECT_EQ(RegsPerRead(), 60);

  const int window = MainPanel;
  MainPanel = 0;
  EXPECT_EQ(RefreshSlaveAddr(), 7);
  EXPECT_EQ(SlaveAddr.load(), 7);
  EXPECT_EQ(RegsPerRead(), 100);
  MainPanel = window;
}

TEST_F(Console, VanishedDeviceTakesTheLinkDown) {
  sim.inject({FaultKind::DeviceGone});
  MbResult result = MB_Read(kPort, 1, 0, 1);
  ASSERT_EQ(result, MBERR_COM_ERROR);
  MbErrCode = result;
  EXPECT_STREQ(MbError(result), "Com read write error");
  EXPECT_EQ(ComConnected.load(), 0);
  EXPECT_EQ(toggle(), 0);
}

// A worker thread's requests trace into the console as well, whole lines only.
TEST_F(Console, TracesFromTwoThreadsStayWhole) {
  std::thread worker([] {
    for (int i = 0; i < 40; ++i) MB_Read(kPort, 1, 100, 4);
  });
  for (int i = 0; i < 40; ++i) MB_WriteSigle(kPort, 1, 1500, static_cast<uint16_t>(i));
  worker.join();
  auto lines = console();
  ASSERT_EQ(lines.size(), 160u);
  std::regex any(R"(^\(\d\d:\d\d:\d\d\.\d\d\d\) (TX:01 03 00 64 00 04 .. .. |RX:01 03 08 (.. ){10}|(TX|RX):01 06 05 DC 00 .. .. .. )$)");
  for (auto& line : lines) EXPECT_TRUE(std::regex_match(line, any)) << line;
}

}  // namespace
