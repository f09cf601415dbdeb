// The live monitor's table as a person and the other panels change it: the Add and Delete
// dialogs, the shared append with its 200-row limit, and the value format of the context menu.
#include <tuple>

#include "monitor_fixture.h"
#include "drive/pa_table.h"
#include "tests/support/close_ways.h"

namespace {

using MonitorTable = Monitor;

// Adds through the Add dialog, as a person does.
void addRow(int reg, int typeIndex) {
  DisplayPanel(MonitorAddPanel);
  hl::Enter(MonitorAddPanel, MONADD_REG, reg);
  hl::Choose(MonitorAddPanel, MONADD_TYPE, typeIndex);
  hl::Press(MonitorAddPanel, MONADD_OK);
}
void deleteRow(int row) {
  DisplayPanel(MonitorDeletePanel);
  hl::Enter(MonitorDeletePanel, MONDEL_ROW, row);
  hl::Press(MonitorDeletePanel, MONDEL_OK);
}

TEST_F(MonitorTable, ContextMenuOpensTheDialogsAndTheirCloseButtonsHideThem) {
  ASSERT_EQ(hl::ChooseCtrlMenuItem(MonitorPanel, MONITOR_TABLE, menuItem("Add")), 0);
  int visible = 0;
  GetPanelAttribute(MonitorAddPanel, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  hl::Press(MonitorAddPanel, MONADD_QUIT);
  GetPanelAttribute(MonitorAddPanel, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);

  ASSERT_EQ(hl::ChooseCtrlMenuItem(MonitorPanel, MONITOR_TABLE, menuItem("Delete")), 0);
  GetPanelAttribute(MonitorDeletePanel, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  hl::Press(MonitorDeletePanel, MONDEL_QUIT);
  GetPanelAttribute(MonitorDeletePanel, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
}

bool shown(int panel) {
  int visible = 0;
  GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
  return visible == 1;
}

// The Close button, the close box and Escape each close a dialog alone; on the monitor itself the
// close box and Escape also stop the polling, as its Close button does.
TEST_F(MonitorTable, CloseButtonCloseBoxAndEscapeCloseTheDialogsAndTheMonitor) {
  for (const closeways::CloseWay& way : closeways::kCloseWays) {
    SCOPED_TRACE(way.name);
    for (const auto& [dialog, button, other] : {std::tuple{MonitorAddPanel, MONADD_QUIT, MonitorDeletePanel},
                                                std::tuple{MonitorDeletePanel, MONDEL_QUIT, MonitorAddPanel}}) {
      DisplayPanel(MonitorAddPanel);
      DisplayPanel(MonitorDeletePanel);
      ASSERT_EQ(way.close(dialog, button), 0);
      EXPECT_FALSE(shown(dialog));
      EXPECT_TRUE(shown(other));
      EXPECT_TRUE(shown(MonitorPanel));
    }
    HidePanel(MonitorAddPanel);
    HidePanel(MonitorDeletePanel);

    MonitorStopFlag = 0;
    ShowMonitorRunning(true);
    SetCtrlAttribute(MainPanel, MAIN_MONITOR_TIMER, ATTR_ENABLED, 1);
    ASSERT_EQ(way.close(MonitorPanel, MONITOR_CLOSE), 0);
    EXPECT_FALSE(shown(MonitorPanel));
    EXPECT_EQ(MonitorStopFlag.load(), 1);
    int running = -1, timer = -1;
    GetCtrlVal(MonitorPanel, MONITOR_RUNNING, &running);
    GetCtrlAttribute(MainPanel, MAIN_MONITOR_TIMER, ATTR_ENABLED, &timer);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(timer, 0);
    DisplayPanel(MonitorPanel);
  }
}

TEST_F(MonitorTable, AddDialogNamesTheRowFromTheDescriptorTableAndRefusesADuplicate) {
  addRow(100, 1);
  addRow(1600, 3);   // beyond the descriptor table
  addRow(65535, 0);
  ASSERT_EQ(rows(), 3);
  EXPECT_EQ(reg(1), 100u);
  EXPECT_EQ(text(MONITOR_COL_NAME, 1), PABUF[100].name);
  EXPECT_EQ(text(MONITOR_COL_TYPE, 1), "1-Int16");
  EXPECT_EQ(reg(2), 1600u);
  EXPECT_EQ(text(MONITOR_COL_NAME, 2), "rsvd");
  EXPECT_EQ(text(MONITOR_COL_TYPE, 2), "3-Int32");
  EXPECT_EQ(reg(3), 65535u);
  EXPECT_EQ(text(MONITOR_COL_TYPE, 3), "0-UInt16");
  EXPECT_TRUE(view->Popups().empty());

  // The same register again, with another type: refused, and the dialog stays open for the next.
  DisplayPanel(MonitorAddPanel);
  addRow(100, 2);
  EXPECT_EQ(rows(), 3);
  const auto popups = view->Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].request.title, "提示！");
  EXPECT_EQ(popups[0].request.text, "表格中已存在该项");
  int visible = 0;
  GetPanelAttribute(MonitorAddPanel, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);

  EXPECT_TRUE(Monitor_HasRegister(65535));
  EXPECT_FALSE(Monitor_HasRegister(101));
}

TEST_F(MonitorTable, EveryWayOfAddingRefusesThe201stRow) {
  for (int r = 0; r < MONITOR_MAX_ROWS; ++r) ASSERT_TRUE(Monitor_AddRow(uint16_t(r), "n", "0-UInt16"));
  EXPECT_FALSE(Monitor_AddRow(5000, "n", "0-UInt16"));
  addRow(5001, 0);
  EXPECT_EQ(rows(), MONITOR_MAX_ROWS);
  EXPECT_FALSE(Monitor_HasRegister(5000));
  EXPECT_FALSE(Monitor_HasRegister(5001));
  const auto popups = view->Popups();
  ASSERT_EQ(popups.size(), 2u);
  for (const auto& p : popups) EXPECT_NE(p.request.text.find("200"), std::string::npos) << p.request.text;

  // Room again after a delete.
  deleteRow(1);
  EXPECT_TRUE(Monitor_AddRow(5000, "n", "0-UInt16"));
  EXPECT_EQ(reg(MONITOR_MAX_ROWS), 5000u);
}

TEST_F(MonitorTable, DeleteDialogRemovesOnlyARowThatExists) {
  for (uint16_t r : {10, 20, 30}) Monitor_AddRow(r, "n", "0-UInt16");
  struct Case {
    int row;
    std::vector<unsigned> left;
  };
  const Case cases[] = {
      {0, {10, 20, 30}},  // no row 0
      {4, {10, 20, 30}},  // one past the end
      {1, {20, 30}},      // later rows move up
      {2, {20}},
      {1, {}},
      {1, {}},            // an empty table
  };
  for (const Case& c : cases) {
    deleteRow(c.row);
    std::vector<unsigned> left;
    for (int r = 1; r <= rows(); ++r) left.push_back(reg(r));
    EXPECT_EQ(left, c.left) << "after deleting row " << c.row;
  }
  EXPECT_TRUE(view->Popups().empty());
}

TEST_F(MonitorTable, ContextMenuSwitchesTheValueColumnBetweenDecimalAndHexadecimal) {
  const auto columnTitle = [] {
    char s[64] = "";
    GetTableColumnAttribute(MonitorPanel, MONITOR_TABLE, MONITOR_COL_VALUE, ATTR_LABEL_TEXT, s, sizeof s);
    return std::string(s);
  };
  const auto format = [](int row) {
    int f = -1;
    GetTableCellAttribute(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_VALUE, row), ATTR_FORMAT, &f);
    return f;
  };
  // On an empty table only the column changes.
  hl::ChooseCtrlMenuItem(MonitorPanel, MONITOR_TABLE, menuItem("Hexadecimal"));
  EXPECT_EQ(columnTitle(), "值(Hex)");
  Monitor_AddRow(1, "a", "0-UInt16");   // a row added later takes the column's format
  EXPECT_EQ(format(1), VAL_HEX_FORMAT);
  hl::ChooseCtrlMenuItem(MonitorPanel, MONITOR_TABLE, menuItem("Decimal"));
  EXPECT_EQ(columnTitle(), "值(Dec)");
  EXPECT_EQ(format(1), VAL_DECIMAL_FORMAT);

  LangID = LANGID_EN;   // the title in the English interface
  hl::ChooseCtrlMenuItem(MonitorPanel, MONITOR_TABLE, menuItem("Hexadecimal"));
  EXPECT_EQ(columnTitle(), "Value (Hex)");
  EXPECT_EQ(format(1), VAL_HEX_FORMAT);
}

TEST_F(MonitorTable, RightClickSelectsTheCellUnderTheMouse) {
  Monitor_AddRow(1, "a", "0-UInt16");
  Monitor_AddRow(2, "b", "0-UInt16");
  ASSERT_EQ(hl::RightClickCell(MonitorPanel, MONITOR_TABLE, MakePoint(3, 2)), 0);
  Rect selection{};
  GetTableSelection(MonitorPanel, MONITOR_TABLE, &selection);
  EXPECT_EQ(selection.top, 2);
  EXPECT_EQ(selection.left, 3);
  EXPECT_EQ(selection.height, 1);
  EXPECT_EQ(selection.width, 1);
}

}  // namespace
