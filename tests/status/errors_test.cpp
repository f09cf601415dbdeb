// The fault history against the simulated drive: the ten records in the table as the toolbar
// opens the panel, reads that fail or cannot start, and the clear command with its read-back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drive_status_fixture.h"

// Bound by name from the panel file; called here as the clear button would.
int ClearHisErrorCode(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

namespace {

class FaultHistory : public DriveStatus {
 protected:
  void open() { ASSERT_EQ(hl::Press(MainPanel, MAIN_TB_FAULTS), 0); }
  static int clear() { return ClearHisErrorCode(ErrPanel, ERR_CLEAR, EVENT_COMMIT, nullptr, 0, 0); }
  static long long cell(int column, int row) {
    long long v = 0;
    EXPECT_EQ(GetTableCellVal(ErrPanel, ERR_TABLE, MakePoint(column, row), &v), 0);
    return v;
  }
  // The records' cells that are dimmed, as not being what the last read brought.
  static int dimmedCells() {
    int dimmed = 0;
    for (int row = 1; row <= 10; ++row)
      for (int column = 2; column <= 9; ++column) {
        int d = 0;
        EXPECT_EQ(GetTableCellAttribute(ErrPanel, ERR_TABLE, MakePoint(column, row), ATTR_DIMMED, &d), 0);
        dimmed += d;
      }
    return dimmed;
  }
  // Every cell the program writes, row by row.
  static std::vector<long long> cells() {
    std::vector<long long> out;
    for (int row = 1; row <= 10; ++row)
      for (int column = 2; column <= 9; ++column) out.push_back(cell(column, row));
    return out;
  }
  static bool isTrace(const std::string& line) {
    return line.find(") TX:") != std::string::npos || line.find(") RX:") != std::string::npos;
  }
  // The console without the frame trace.
  static std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const std::string& line : console())
      if (!isTrace(line)) out.push_back(line);
    return out;
  }
  void fillDriveHistory() {
    std::vector<uint16_t> words(100);
    for (int k = 0; k < 100; ++k) words[k] = static_cast<uint16_t>(1000 + k);
    sim.setRegs(1400, words);
  }
};

// What each cell must show, worked out from the drive's registers apart from the program.
long long expectedCell(drivesim::DriveSim& sim, int column, int row) {
  const int b = 1400 + 10 * (row - 1);
  auto joined = [&](int low, int high, bool isSigned) {
    const long long v = static_cast<long long>(sim.reg(low)) + 65536LL * sim.reg(high);
    return isSigned && v >= 0x80000000LL ? v - 0x100000000LL : v;
  };
  switch (column) {
    case 3: return joined(b + 1, b + 2, false);  // an unsigned 32-bit cell
    case 9: return joined(b + 8, b + 9, true);   // a signed 32-bit cell
    default: return sim.reg(b + column - 2 + (column >= 4 ? 1 : 0));
  }
}

TEST_F(FaultHistory, TheToolbarReadsTheTenRecordsIntoTheTable) {
  // Record 1's run time with a high word of 0x8000 or more; record 10's last word is the high
  // word of the last cell.
  sim.setRegs(1401, {0x0001, 0x8002});
  sim.setReg(1499, 0xFFFE);
  open();
  EXPECT_TRUE(shown(ErrPanel));
  for (int row = 1; row <= 10; ++row)
    for (int column = 2; column <= 9; ++column)
      EXPECT_EQ(cell(column, row), expectedCell(sim, column, row)) << "cell (" << column << ", " << row << ")";
  EXPECT_EQ(cell(3, 1), 0x80020001LL);
  EXPECT_EQ(cell(9, 10), static_cast<int32_t>(0xFFFE0000u | sim.reg(1498)));
  for (int row = 1; row <= 10; ++row) EXPECT_EQ(cell(1, row), row) << "column 1 keeps the panel file's numbers";
  EXPECT_EQ(dimmedCells(), 0) << "a reading";
  // One traced request of 100 registers from 1400, and nothing else in the console.
  EXPECT_EQ(sim.requestCount(), 1u);
  const std::vector<uint8_t> request = sim.lastRequest();
  ASSERT_EQ(request.size(), 8u);
  EXPECT_EQ(request[2] << 8 | request[3], 1400);
  EXPECT_EQ(request[4] << 8 | request[5], 100);
  const auto lines = console();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(isTrace(lines[0]) && isTrace(lines[1]));
}

TEST_F(FaultHistory, TwoWordCellsAreJoinedLowWordFirst) {
  sim.setRegs(1400, {0, 1, 2, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF});
  open();
  EXPECT_EQ(cell(3, 1), 2 * 65536 + 1);
  EXPECT_EQ(cell(9, 1), -1);
}

TEST_F(FaultHistory, AReadThatCannotBeMadeLeavesTheTableAsItWas) {
  struct Case {
    const char* what;
    std::function<void(FaultHistory&)> arrange;
    int result;
    std::vector<std::string> lines;  // newest first, without the trace
  };
  const Case cases[] = {
      {"link closed", [](FaultHistory&) { ComConnected = 0; }, -2, {}},
      {"bus busy", [](FaultHistory&) { BusBusy = 1; }, -1, {"Bus busy, wait timeout,参数未保存"}},
      {"no reply",
       [](FaultHistory& t) { t.sim.inject({drivesim::FaultKind::Silence}); },
       -1,
       {"故障记录读取失败", "communication timeout"}},
      {"short reply",
       [](FaultHistory& t) { t.sim.inject({drivesim::FaultKind::ShortReply}); },
       -1,
       {"故障记录读取失败", "loss of data"}},
  };
  EXPECT_EQ(dimmedCells(), 80) << "nothing read yet";
  open();
  ASSERT_EQ(dimmedCells(), 0);
  const std::vector<long long> before = cells();
  fillDriveHistory();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearConsole();
    c.arrange(*this);
    EXPECT_EQ(ReadHisError(), c.result);
    EXPECT_EQ(messages(), c.lines);
    // The toolbar with the same failure: the panel shows, with the table unchanged and dimmed.
    c.arrange(*this);
    open();
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(dimmedCells(), 80) << "the records are old";
    EXPECT_TRUE(shown(ErrPanel));
    ComConnected = 1;
    BusBusy = 0;
    sim.clearFaults();
  }
}

TEST_F(FaultHistory, ASuccessfulClearPausesAndShowsTheEmptyHistory) {
  open();
  ASSERT_NE(cell(2, 1), 0);
  clearConsole();
  const double start = Timer();
  EXPECT_EQ(clear(), 0);
  EXPECT_GE(Timer() - start, 1.0) << "the drive is given a second";
  const std::vector<uint8_t> request = sim.lastRequest();
  EXPECT_EQ(request[1], 0x03) << "the history is read back last";
  const auto lines = messages();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "清除历史故障成功");
  EXPECT_EQ(cells(), std::vector<long long>(80, 0));
  for (int reg = 1400; reg < 1500; ++reg) ASSERT_EQ(sim.reg(reg), 0) << reg;
}

TEST_F(FaultHistory, AClearThatFailsOrCannotBeSentSaysSoAndLeavesTheTable) {
  struct Case {
    const char* what;
    std::function<void(FaultHistory&)> arrange;
    std::vector<std::string> lines;
    bool sent;
  };
  const Case cases[] = {
      {"no reply", [](FaultHistory& t) { t.sim.inject({drivesim::FaultKind::Silence}); },
       {"清除历史故障失败", "communication timeout"}, true},
      {"echo differs", [](FaultHistory& t) { t.sim.inject({drivesim::FaultKind::Garbage}); },
       {"清除历史故障失败", "CRC Check error"}, true},
      {"link closed", [](FaultHistory&) { ComConnected = 0; }, {"ERROR! Com no Connect!"}, false},
      {"bus busy", [](FaultHistory&) { BusBusy = 1; }, {"Bus busy, wait timeout"}, false},
  };
  open();
  const std::vector<long long> before = cells();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearConsole();
    const uint64_t requests = sim.requestCount();
    c.arrange(*this);
    EXPECT_EQ(clear(), -1);
    EXPECT_EQ(messages(), c.lines);
    EXPECT_EQ(sim.requestCount() - requests, c.sent ? 1u : 0u) << "no read-back after a failed clear";
    EXPECT_EQ(cells(), before);
    ComConnected = 1;
    BusBusy = 0;
    sim.clearFaults();
  }
}

// The drive confirmed the clear, then its history could not be read back: the table keeps what it
// showed, dimmed as no reading, and the console says the read-back failed.
TEST_F(FaultHistory, AClearWhoseReadBackFailsKeepsTheRecordsDimmedAndSaysSo) {
  open();
  const std::vector<long long> before = cells();
  ASSERT_NE(before, std::vector<long long>(80, 0));
  clearConsole();
  // Posted calls run during the pause after the clear: the read-back gets no reply.
  static drivesim::DriveSim* drive = nullptr;
  drive = &sim;
  PostDeferredCall([](void*) { drive->inject({drivesim::FaultKind::Silence}); }, nullptr);
  EXPECT_EQ(clear(), 0);
  EXPECT_EQ(messages(), (std::vector<std::string>{"故障记录读取失败", "communication timeout", "清除历史故障成功"}));
  EXPECT_EQ(cells(), before);
  EXPECT_EQ(dimmedCells(), 80);
  // The next read shows the empty history as a reading.
  open();
  EXPECT_EQ(cells(), std::vector<long long>(80, 0));
  EXPECT_EQ(dimmedCells(), 0);
}

TEST_F(FaultHistory, TheCloseButtonAndTheCloseBoxHideThePanel) {
  for (const bool box : {false, true}) {
    open();
    ASSERT_TRUE(shown(ErrPanel));
    ASSERT_EQ(box ? hl::Close(ErrPanel) : hl::Press(ErrPanel, ERR_CLOSE), 0);
    EXPECT_FALSE(shown(ErrPanel));
  }
}

}  // namespace
