// The group table's context command that puts a parameter into the live monitor, in the whole
// program on a simulated drive: the row it adds, the duplicate, the full monitor, a click beside
// the rows; and the panel's close box.
#include <string>
#include <vector>

#include "drive/pa_table.h"
#include "params/params.h"
#include "status/monitor.h"
#include "status/status.h"
#include "tests/support/program.h"

namespace {

namespace hl = tvx::headless;
using shelltest::shown;

class WatchFromTable : public shelltest::DriveProgramTest {
 protected:
  // The parameter panel as the toolbar opens it, on tree item `group`.
  static void openGroup(int group) {
    ASSERT_EQ(hl::Press(MainPanel, MAIN_TB_PARAMS), 0);
    ASSERT_TRUE(shown(ParaPanel));
    ASSERT_EQ(hl::Choose(ParaPanel, PARA_TREE, group), 0);
  }
  static int tableRows(int panel, int control) {
    int n = 0;
    GetNumTableRows(panel, control, &n);
    return n;
  }
  static int rowOf(int reg) {
    for (int row = 1; row <= tableRows(ParaPanel, PARA_TABLE); ++row) {
      unsigned short r = 0;
      GetTableCellVal(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_REG, row), &r);
      if (r == reg) return row;
    }
    return 0;
  }
  // Right click on the name of register `reg`'s row, then the context command.
  static void watch(int reg) {
    const int row = rowOf(reg);
    ASSERT_GT(row, 0) << reg;
    ASSERT_EQ(hl::RightClickCell(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_NAME, row)), 0);
    ASSERT_EQ(hl::ChooseCtrlMenuItem(ParaPanel, PARA_TABLE, ParaWatchMenuItem), 0);
  }
  // Monitor row `row` as "register|name|type".
  static std::string monitorRow(int row) {
    unsigned short reg = 0;
    char name[128] = "", type[32] = "";
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_ADDR, row), &reg);
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_NAME, row), name);
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_TYPE, row), type);
    return std::to_string(reg) + "|" + name + "|" + type;
  }
  static int monitorRows() { return tableRows(MonitorPanel, MONITOR_TABLE); }
  std::vector<hl::ShownPopup> popups() { return hl::Current()->Popups(); }
};

class WatchFromTableEn : public WatchFromTable {
 protected:
  WatchFromTableEn() { settingsText = "[Language]\nLang = 1033\n"; }
};
class WatchFromTableCn : public WatchFromTable {
 protected:
  WatchFromTableCn() { settingsText = "[Language]\nLang = 2052\n"; }
};

TEST_F(WatchFromTableEn, AddsTheRowWithItsNameAndHowItIsPolled) {
  ASSERT_FALSE(shown(MonitorPanel));
  const struct {
    int group, reg;
    const char* type;
  } cases[] = {
      {1, 18, "0-Uint16"},   // unsigned
      {2, 100, "0-Uint16"},  // enumerated
      {6, 503, "1-Int16"},   // signed
      {1, 50, "3-Int32"},    // a pair, watched at its low word as a signed value
  };
  int expectedRows = 0;
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(openGroup(c.group));
    ASSERT_NO_FATAL_FAILURE(watch(c.reg));
    EXPECT_TRUE(shown(MonitorPanel)) << "the monitor comes up with the new row";
    ASSERT_EQ(monitorRows(), ++expectedRows);
    EXPECT_EQ(monitorRow(expectedRows), std::to_string(c.reg) + "|" + PABUF_EN[c.reg].name + "|" + c.type);
  }
  EXPECT_TRUE(popups().empty());

  // The same parameter again: the duplicate pop-up, in Chinese whatever the language, no row.
  HidePanel(MonitorPanel);
  ASSERT_NO_FATAL_FAILURE(openGroup(1));
  ASSERT_NO_FATAL_FAILURE(watch(18));
  EXPECT_TRUE(shown(MonitorPanel)) << "brought up before the duplicate test";
  EXPECT_EQ(monitorRows(), expectedRows);
  auto shownPopups = popups();
  ASSERT_EQ(shownPopups.size(), 1u);
  EXPECT_EQ(shownPopups[0].request.title, "提示！");
  EXPECT_EQ(shownPopups[0].request.text, "表格中已存在该项");

  // A right click beside the rows leaves nothing for the command to add.
  ASSERT_EQ(hl::OnMain([] {
              int ret = 0;
              return CallCtrlCallback(ParaPanel, PARA_TABLE, EVENT_RIGHT_CLICK, 5000, 5000, &ret);
            }),
            0);
  ASSERT_EQ(hl::ChooseCtrlMenuItem(ParaPanel, PARA_TABLE, ParaWatchMenuItem), 0);
  EXPECT_EQ(monitorRows(), expectedRows);
  EXPECT_EQ(popups().size(), 1u);
}

TEST_F(WatchFromTableCn, TheChineseNameAndTheChinesePairOfGroupZero) {
  ASSERT_NO_FATAL_FAILURE(openGroup(1));
  ASSERT_NO_FATAL_FAILURE(watch(35));  // a pair only in the Chinese table
  ASSERT_NO_FATAL_FAILURE(watch(18));
  ASSERT_EQ(monitorRows(), 2);
  EXPECT_EQ(monitorRow(1), std::string("35|") + PABUF_CN[35].name + "|3-Int32");
  EXPECT_EQ(monitorRow(2), std::string("18|") + PABUF_CN[18].name + "|0-Uint16");
  EXPECT_STRNE(PABUF_CN[18].name, PABUF_EN[18].name);
}

TEST_F(WatchFromTableEn, AFullMonitorRefusesTheRowWithItsPopup) {
  ASSERT_EQ(hl::OnMain([] {
              for (int k = 0; k < MONITOR_MAX_ROWS; ++k)
                if (!Monitor_AddRow(static_cast<uint16_t>(2000 + k), "filler", "0-UInt16")) return -1;
              return 0;
            }),
            0);
  ASSERT_NO_FATAL_FAILURE(openGroup(1));
  ASSERT_NO_FATAL_FAILURE(watch(18));
  EXPECT_EQ(monitorRows(), MONITOR_MAX_ROWS);
  EXPECT_EQ(monitorRow(MONITOR_MAX_ROWS), "2199|filler|0-UInt16");
  const auto shownPopups = popups();
  ASSERT_EQ(shownPopups.size(), 1u);
  EXPECT_NE(shownPopups[0].request.text.find("full"), std::string::npos) << shownPopups[0].request.text;
}

}  // namespace

namespace {

// The close box hides the panel as the close button does; the toolbar shows it again.
TEST_F(WatchFromTableEn, TheCloseBoxHidesThePanelLikeItsCloseButton) {
  for (bool closeBox : {true, false}) {
    ASSERT_NO_FATAL_FAILURE(openGroup(1));
    ASSERT_EQ(closeBox ? hl::Close(ParaPanel) : hl::Press(ParaPanel, PARA_CLOSE), 0);
    EXPECT_FALSE(shown(ParaPanel)) << (closeBox ? "close box" : "close button");
    EXPECT_TRUE(shown(MainPanel));
  }
}

}  // namespace
