// The Modbus read and write test panels against the simulated drive on a pseudo-terminal: what
// each request sends, what the console lists, and what happens without a link, on a time-out
// and for a range the register image cannot hold.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "mainwin_fixture.h"
#include "modbus/modbus.h"
#include "platform/cmt.h"
#include "platform/rs232.h"
#include "common/common.h"
#include "tests/support/drive_port.h"
#include "tests/support/close_ways.h"
#include "tools/drivesim/drivesim.h"

namespace {

class TestPanels : public MainWindow {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MainWindow::SetUp());
    ASSERT_NO_FATAL_FAILURE(linkDrive());
    // The main panel's station must not matter: the panels use their own.
    SetCtrlVal(MainPanel, MAIN_SLAVE_ADDR, static_cast<unsigned short>(7));
    DisplayPanel(MbReadPanel);
    DisplayPanel(MbWritePanel);
  }
  int read(int station, int first, int count) {
    hl::Enter(MbReadPanel, MBREAD_STATION, station);
    hl::Enter(MbReadPanel, MBREAD_FIRST, first);
    hl::Enter(MbReadPanel, MBREAD_COUNT, count);
    return hl::Press(MbReadPanel, MBREAD_READ);
  }
  int write(int reg, double value, int width) {
    hl::Enter(MbWritePanel, MBWRITE_STATION, 1);
    hl::Enter(MbWritePanel, MBWRITE_REG, reg);
    hl::Enter(MbWritePanel, MBWRITE_VALUE, value);
    hl::Choose(MbWritePanel, MBWRITE_WIDTH, width);
    return hl::Press(MbWritePanel, MBWRITE_WRITE);
  }
  unsigned shownValue() { return std::stoul(hl::CtrlText(MbReadPanel, MBREAD_VALUE)); }
  static bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
  // "(hh:mm:ss.fff) TX:..." -> "TX:..."
  static std::string frame(const std::string& line) {
    const auto at = line.find(") ");
    return at == std::string::npos ? line : line.substr(at + 2);
  }
};

TEST_F(TestPanels, ReadListsTheRegistersNewestOnTop) {
  sim.setRegs(1000, {0, 5, 65535});
  ASSERT_EQ(read(1, 1000, 3), 0);
  const auto lines = console();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Address[1002] = 65535");
  EXPECT_EQ(lines[1], "Address[1001] = 5");
  EXPECT_EQ(lines[2], "Address[1000] = 0");
  EXPECT_TRUE(startsWith(frame(lines[3]), "RX:01 03 06 00 00 00 05 FF FF ")) << lines[3];
  EXPECT_EQ(frame(lines[4]), "TX:01 03 03 E8 00 03 85 BB ");
  EXPECT_EQ(shownValue(), 0u);
  EXPECT_EQ(MbErrCode.load(), MBERR_OK);

  // The value shown is the first register's, unsigned.
  sim.setReg(1000, 65535);
  ASSERT_EQ(read(1, 1000, 1), 0);
  EXPECT_EQ(shownValue(), 65535u);
}

TEST_F(TestPanels, WriteSendsOneRegisterOrALowHighPairInOneRequest) {
  struct Case {
    int width;            // ring index
    double value;
    uint8_t function;
    uint16_t low, high;   // what the drive holds afterwards at 700 and 701
  };
  const Case cases[] = {
      {0, -1, 0x06, 0xFFFF, 0x1111},
      {1, 0x12345, 0x06, 0x2345, 0x1111},   // only the low word of a wider value
      {2, 65537, 0x10, 1, 1},
      {3, -2, 0x10, 0xFFFE, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    sim.setRegs(700, {0x1111, 0x1111});
    const uint64_t before = sim.requestCount();
    ASSERT_EQ(write(700, c.value, c.width), 0);
    EXPECT_EQ(sim.requestCount(), before + 1) << "one request";
    const std::vector<uint8_t> request = sim.lastRequest();
    ASSERT_GE(request.size(), 6u);
    EXPECT_EQ(request[1], c.function);
    EXPECT_EQ(request[2] << 8 | request[3], 700);
    if (c.function == 0x10) {
      EXPECT_EQ(request[4] << 8 | request[5], 2) << "two registers";
    }
    EXPECT_EQ(sim.reg(700), c.low);
    EXPECT_EQ(sim.reg(701), c.high);
    EXPECT_EQ(MbErrCode.load(), MBERR_OK);
    // A successful write adds only the trace of its request and reply.
    const auto lines = console();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(startsWith(frame(lines[0]), "RX:")) << lines[0];
    EXPECT_TRUE(startsWith(frame(lines[1]), "TX:")) << lines[1];
    ResetTextBox(MainPanel, MAIN_CONSOLE, "");
  }
}

// A poller reading the same registers meanwhile does not change what a pair write sends.
TEST_F(TestPanels, PairWriteSendsTheEnteredValueWhileAPollerReadsTheRegisters) {
  std::atomic<bool> stop{false};
  std::thread poller([&] {
    while (!stop) MB_Read_Thread(kPort, 1, 700, 2);
  });
  int wrong = 0;
  for (int value = 1; value <= 20; ++value) {
    ASSERT_EQ(write(700, value * 65536 + value, 2), 0);
    if (sim.reg(700) != value || sim.reg(701) != value) ++wrong;
  }
  stop = true;
  poller.join();
  EXPECT_EQ(wrong, 0) << "writes that sent something else than the value entered";
}

TEST_F(TestPanels, NothingIsSentWithTheLinkClosed) {
  ComConnected = 0;
  sim.setReg(700, 0x1111);
  SetCtrlVal(MbReadPanel, MBREAD_VALUE, 42u);
  const uint64_t before = sim.requestCount();
  EXPECT_EQ(read(1, 1000, 3), 0);
  EXPECT_EQ(write(700, 5, 0), 0);
  EXPECT_EQ(write(700, 5, 2), 0);
  EXPECT_EQ(sim.requestCount(), before);
  EXPECT_EQ(sim.reg(700), 0x1111);
  EXPECT_TRUE(console().empty());
  EXPECT_EQ(shownValue(), 42u);
}

TEST_F(TestPanels, AFailedReadSaysSoAboveItsRequestAndKeepsTheValue) {
  struct Case {
    int lang;
    const char* text;
  };
  for (Case c : {Case{LANGID_EN, "communication timeout"}, Case{LANGID_CN, "通讯超时"}}) {
    SCOPED_TRACE(c.lang);
    LangID = c.lang;
    ResetTextBox(MainPanel, MAIN_CONSOLE, "");
    SetCtrlVal(MbReadPanel, MBREAD_VALUE, 42u);
    sim.inject({drivesim::FaultKind::Silence});
    ASSERT_EQ(read(1, 1000, 3), 0);
    const auto lines = console();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.text);
    EXPECT_EQ(frame(lines[1]), "TX:01 03 03 E8 00 03 85 BB ");
    EXPECT_EQ(shownValue(), 42u);
    EXPECT_EQ(MbErrCode.load(), MBERR_TIMEOUT);
  }
  // The station is the panel's: station 2 gets no answer from the drive at 1.
  ResetTextBox(MainPanel, MAIN_CONSOLE, "");
  LangID = LANGID_EN;
  ASSERT_EQ(read(2, 1000, 1), 0);
  EXPECT_EQ(console().front(), "communication timeout");
}

// The status line, which no panel covers, holds the newest result line: a read's last register,
// then a failure's message. The frames of later requests (a poller's, say) go to the console
// only and leave it standing; a person clearing the messages clears it too.
TEST_F(TestPanels, StatusLineHoldsTheNewestResultNotTheFramesAfterIt) {
  auto status = [] { return hl::CtrlText(MainPanel, MAIN_STATUS_LINE); };
  sim.setRegs(1000, {0, 5, 65535});
  ASSERT_EQ(read(1, 1000, 3), 0);
  EXPECT_EQ(status(), "Address[1002] = 65535");

  ASSERT_EQ(MB_Read(kPort, 1, 1000, 1), MBERR_OK);
  EXPECT_TRUE(startsWith(frame(console().front()), "RX:")) << console().front();
  EXPECT_EQ(status(), "Address[1002] = 65535");

  sim.inject({drivesim::FaultKind::Silence});
  ASSERT_EQ(read(1, 1000, 3), 0);
  EXPECT_EQ(status(), "communication timeout");

  ASSERT_EQ(hl::Press(MainPanel, MAIN_CLEAR_CONSOLE), 0);
  EXPECT_EQ(status(), "");
}

// A range that would leave the register image is refused before anything is sent, with a line
// that says why; the image itself is never written past its end.
TEST_F(TestPanels, RangesPastTheRegisterImageAreRefusedUnsent) {
  const uint64_t before = sim.requestCount();
  const uint16_t last = MBReg[MBREG_COUNT - 1];
  ASSERT_EQ(read(1, MBREG_COUNT - 1, 2), 0);
  ASSERT_EQ(write(MBREG_COUNT - 1, 65537, 2), 0);
  EXPECT_EQ(sim.requestCount(), before);
  EXPECT_EQ(MBReg[MBREG_COUNT - 1], last) << "the 32-bit write stored nothing";
  const auto lines = console();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_EQ(line, MbError(MBERR_BAD_REQUEST));
  EXPECT_EQ(MbErrCode.load(), MBERR_BAD_REQUEST);

  // The last register alone, and a pair ending at it, are fine.
  sim.setRegs(MBREG_COUNT - 2, {0, 0});
  ASSERT_EQ(write(MBREG_COUNT - 2, 65537, 2), 0);
  EXPECT_EQ(sim.reg(MBREG_COUNT - 1), 1);
  ASSERT_EQ(read(1, MBREG_COUNT - 1, 1), 0);
  EXPECT_EQ(console().front(), "Address[49999] = 1");
}

// A person closes a test panel with its Close button, its close box or Escape; each hides that
// panel alone.
TEST_F(TestPanels, CloseButtonCloseBoxAndEscapeHideTheirPanel) {
  const int panels[][3] = {{MbReadPanel, MBREAD_CLOSE, MbWritePanel}, {MbWritePanel, MBWRITE_CLOSE, MbReadPanel}};
  for (const closeways::CloseWay& way : closeways::kCloseWays)
    for (const auto& [panel, button, other] : panels) {
      SCOPED_TRACE(std::string(way.name) + " of panel " + std::to_string(panel));
      DisplayPanel(MbReadPanel);
      DisplayPanel(MbWritePanel);
      ASSERT_EQ(way.close(panel, button), 0);
      EXPECT_FALSE(shown(panel));
      EXPECT_TRUE(shown(other));
    }
  // Escape in the main window is no way to end the program.
  ASSERT_EQ(hl::EscapeKey(MainPanel), 0);
  EXPECT_TRUE(shown(MainPanel));
}

// Enter in a numeric field runs the panel's request with what its fields hold; Enter elsewhere
// (the width ring) sends nothing.
TEST_F(TestPanels, EnterInANumericFieldRunsThePanelsRequest) {
  sim.setRegs(1000, {11, 22});
  hl::Enter(MbReadPanel, MBREAD_STATION, 1);
  hl::Enter(MbReadPanel, MBREAD_FIRST, 1000);
  hl::Enter(MbReadPanel, MBREAD_COUNT, 2);
  for (int field : {MBREAD_STATION, MBREAD_FIRST, MBREAD_COUNT, MBREAD_VALUE}) {
    SCOPED_TRACE(field);
    ResetTextBox(MainPanel, MAIN_CONSOLE, "");
    ASSERT_EQ(hl::EnterKey(MbReadPanel, field), 0);
    ASSERT_FALSE(console().empty());
    EXPECT_EQ(console().front(), "Address[1001] = 22");
  }

  hl::Enter(MbWritePanel, MBWRITE_STATION, 1);
  hl::Enter(MbWritePanel, MBWRITE_REG, 700);
  hl::Enter(MbWritePanel, MBWRITE_VALUE, 4321);
  hl::Choose(MbWritePanel, MBWRITE_WIDTH, 0);
  for (int field : {MBWRITE_STATION, MBWRITE_REG, MBWRITE_VALUE}) {
    SCOPED_TRACE(field);
    sim.setReg(700, 0);
    ASSERT_EQ(hl::EnterKey(MbWritePanel, field), 0);
    EXPECT_EQ(sim.reg(700), 4321);
  }
  sim.setReg(700, 0);
  const uint64_t before = sim.requestCount();
  ASSERT_EQ(hl::EnterKey(MbWritePanel, MBWRITE_WIDTH), 0);
  EXPECT_EQ(sim.requestCount(), before);
}

}  // namespace
