// The user-interface model driven through the headless view.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/headless/headless.h"
#include "platform/ui/model.h"
#include "platform/ui/view.h"
#include "platform/userint.h"

namespace hl = tvx::headless;

namespace {

struct Seen {
  int panel, control, event, d1, d2;
  std::thread::id thread;
};
std::mutex seenMutex;
std::vector<Seen> seen;

void record(int panel, int control, int event, int d1, int d2) {
  std::lock_guard g(seenMutex);
  seen.push_back({panel, control, event, d1, d2, std::this_thread::get_id()});
}

std::vector<Seen> takeSeen() {
  std::lock_guard g(seenMutex);
  auto out = seen;
  seen.clear();
  return out;
}

}  // namespace

int TestCtrlCB(int panel, int control, int event, void*, int d1, int d2) {
  record(panel, control, event, d1, d2);
  return 0;
}
TORVEXA_CALLBACK(TestCtrlCB);

int TestTimerCB(int panel, int control, int event, void*, int d1, int d2) {
  record(panel, control, event, d1, d2);
  return 0;
}
TORVEXA_CALLBACK(TestTimerCB);

int TestPanelCB(int panel, int event, void*, int d1, int d2) {
  record(panel, 0, event, d1, d2);
  if (event == EVENT_CLOSE) QuitUserInterface(7);
  return 0;
}
TORVEXA_CALLBACK(TestPanelCB);

void TestMenuCB(int menuBar, int item, void*, int panel) { record(panel, item, -menuBar, 0, 0); }
TORVEXA_CALLBACK(TestMenuCB);

namespace {

const std::string kFixture = std::string(TORVEXA_SOURCE_DIR) + "/tests/platform_ui/fixtures/model.uir";

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = &hl::Install();
    char arg0[] = "model_test";
    char* argv[] = {arg0, nullptr};
    ASSERT_EQ(InitRunTimeEngine(1, argv), 1);
    takeSeen();
    top = LoadPanel(0, kFixture.c_str(), 1);
    ASSERT_GT(top, 0) << GetLastPanelFileError();
    DisplayPanel(top);
  }
  hl::HeadlessView* view = nullptr;
  int top = 0;
};

TEST_F(ModelTest, PanelsLoadByNumberWithParentsAndDiscardTakesChildren) {
  EXPECT_EQ(top, 1);   // the first panel loaded is handle 1
  int page = 0;
  ASSERT_EQ(GetPanelHandleFromTabPage(top, 6, 0, &page), 0);
  int parent = -1;
  GetPanelAttribute(page, ATTR_PANEL_PARENT, &parent);
  EXPECT_EQ(parent, top);
  EXPECT_EQ(hl::CtrlText(page, 2), "abc");

  int child = LoadPanel(top, kFixture.c_str(), 2);
  ASSERT_GT(child, page);
  GetPanelAttribute(child, ATTR_PANEL_PARENT, &parent);
  EXPECT_EQ(parent, top);
  EXPECT_EQ(GetPanelHandleFromTabPage(top, 6, 1, &page), UIE_INDEX_OUT_OF_RANGE);

  ASSERT_EQ(DiscardPanel(top), 0);
  int v = 0;
  EXPECT_EQ(GetPanelAttribute(child, ATTR_VISIBLE, &v), UIE_BAD_PANEL_HANDLE);
  EXPECT_EQ(SetCtrlVal(page, 2, "x"), UIE_BAD_PANEL_HANDLE);
}

TEST_F(ModelTest, PanelFileFaultsAreReportedWithTheirPlace) {
  struct Case {
    const char* name;
    std::string content;   // empty: no file at all
    int number;
    int code;
    const char* mentions;
  };
  const Case cases[] = {
      {"missing file", "", 1, UIE_FILE_NOT_FOUND, "cannot be found"},
      {"not well formed", "<panelfile><panel number=\"1\">", 1, UIE_BAD_FILE_FORMAT, "not well formed"},
      {"no such panel", "<panelfile><panel number=\"1\"/></panelfile>", 4, UIE_PANEL_NOT_FOUND, "panel 4"},
      {"unknown kind", "<panelfile><panel number=\"1\"><control number=\"2\" kind=\"dial\"/></panel></panelfile>", 1,
       UIE_BAD_FILE_FORMAT, "dial"},
      {"repeated control", "<panelfile><panel number=\"1\"><control number=\"2\" kind=\"led\"/>"
                           "<control number=\"2\" kind=\"led\"/></panel></panelfile>", 1, UIE_BAD_FILE_FORMAT, "unique"},
      // Numbers out of range: a table that would take all memory, a tab whose page would sit
      // below the largest int, sizes and numbers past what int holds.
      {"300 million rows", "<panelfile><panel number=\"1\"><control number=\"2\" kind=\"table\" rows=\"300000000\">"
                           "<column/></control></panel></panelfile>", 1, UIE_BAD_FILE_FORMAT, "\"rows\" is 300000000"},
      {"too many cells", "<panelfile><panel number=\"1\"><control number=\"2\" kind=\"table\" rows=\"10000\">"
                         "<column/><column/><column/><column/><column/><column/><column/><column/><column/><column/>"
                         "<column/><column/><column/><column/><column/><column/><column/><column/><column/><column/>"
                         "<column/></control></panel></panelfile>", 1, UIE_BAD_FILE_FORMAT, "200000 cells"},
      {"tab near the int limit", "<panelfile><panel number=\"1\"><control number=\"2\" kind=\"tab\" top=\"2147483640\">"
                                 "<page name=\"P\"/></control></panel></panelfile>", 1, UIE_BAD_FILE_FORMAT, "\"top\""},
      {"negative height", "<panelfile><panel number=\"1\"><control number=\"2\" kind=\"tab\" height=\"-2147483648\">"
                          "<page name=\"P\"/></control></panel></panelfile>", 1, UIE_BAD_FILE_FORMAT, "\"height\""},
      {"past long", "<panelfile><panel number=\"1\" width=\"99999999999999999999\"/></panelfile>", 1,
       UIE_BAD_FILE_FORMAT, "\"width\""},
      {"column width", "<panelfile><panel number=\"1\"><control number=\"2\" kind=\"table\"><column width=\"4294967296\"/>"
                       "</control></panel></panelfile>", 1, UIE_BAD_FILE_FORMAT, "\"width\""},
      {"menu number", "<panelfile><panel number=\"1\" menubar=\"M\"/><menubar name=\"M\"><menu number=\"-1\"/>"
                      "</menubar></panelfile>", 1, UIE_BAD_FILE_FORMAT, "\"number\""},
      // Enter must press a command button of the panel itself.
      {"enter on a numeric", "<panelfile><panel number=\"1\" entercommand=\"P_N\"><control number=\"2\" name=\"P_N\" "
                             "kind=\"numeric\"/></panel></panelfile>", 1, UIE_BAD_FILE_FORMAT, "P_N"},
      {"enter on nothing", "<panelfile><panel number=\"1\" entercommand=\"P_GO\"/></panelfile>", 1, UIE_BAD_FILE_FORMAT,
       "entercommand"},
      {"negative smallest width", "<panelfile><panel number=\"1\" minwidth=\"-5\"/></panelfile>", 1, UIE_BAD_FILE_FORMAT,
       "\"minwidth\""},
  };
  for (const Case& c : cases) {
    std::string path = ::testing::TempDir() + "/fault_" + std::to_string(&c - cases) + ".uir";
    std::remove(path.c_str());
    if (!c.content.empty()) std::ofstream(path) << c.content;
    EXPECT_EQ(LoadPanel(0, path.c_str(), c.number), c.code) << c.name;
    EXPECT_NE(GetLastPanelFileError().find(c.mentions), std::string::npos) << c.name << ": " << GetLastPanelFileError();
  }
  // A callback name with no function is refused when the panel is loaded, naming it.
  EXPECT_EQ(LoadPanel(0, kFixture.c_str(), 3), UIE_CALLBACK_NOT_FOUND);
  EXPECT_NE(GetLastPanelFileError().find("NoSuchFunction"), std::string::npos);
  EXPECT_NE(GetLastPanelFileError().find("UNBOUND_BUTTON"), std::string::npos);
}

// Each load reads the file as it is now: one rewritten in place between two loads (even at once,
// to the same length) gives the new panel, and a broken file mended gives the mended one.
TEST_F(ModelTest, APanelFileRewrittenBetweenLoadsIsReadAnew) {
  const std::string path = ::testing::TempDir() + "/rewritten.uir";
  auto write = [&](const std::string& content) { std::ofstream(path, std::ios::trunc) << content; };
  auto title = [](int panel) {
    char text[64] = "";
    GetPanelAttribute(panel, ATTR_TITLE, text);
    return std::string(text);
  };
  const std::string alpha = "<panelfile><panel number=\"1\" title=\"Alpha\"/></panelfile>";
  const std::string gamma = "<panelfile><panel number=\"1\" title=\"Gamma\"/></panelfile>";
  write(alpha);
  const int first = LoadPanel(0, path.c_str(), 1);
  ASSERT_GT(first, 0) << GetLastPanelFileError();
  EXPECT_EQ(title(first), "Alpha");
  write(gamma);
  const int second = LoadPanel(0, path.c_str(), 1);
  ASSERT_GT(second, 0) << GetLastPanelFileError();
  EXPECT_EQ(title(second), "Gamma");
  write("<panelfile><panel number=\"1\"");
  EXPECT_EQ(LoadPanel(0, path.c_str(), 1), UIE_BAD_FILE_FORMAT);
  EXPECT_EQ(LoadPanel(0, path.c_str(), 1), UIE_BAD_FILE_FORMAT) << "a broken file stays broken when read again";
  write(alpha);
  const int mended = LoadPanel(0, path.c_str(), 1);
  ASSERT_GT(mended, 0) << GetLastPanelFileError();
  EXPECT_EQ(title(mended), "Alpha");
  write("");
  EXPECT_EQ(LoadPanel(0, path.c_str(), 1), UIE_BAD_FILE_FORMAT) << "an emptied file";
}

TEST_F(ModelTest, NumericsKeepTheirDataTypeAndPersonsAreHeldToTheRange) {
  // Unsigned 16-bit: the program's -1 is stored as C stores it.
  ASSERT_EQ(SetCtrlVal(top, 1, -1), 0);
  unsigned short u = 0;
  GetCtrlVal(top, 1, &u);
  EXPECT_EQ(u, 65535);
  int i = 0;
  GetCtrlVal(top, 1, &i);
  EXPECT_EQ(i, 65535);
  char text[8];
  GetCtrlVal(top, 1, text);
  EXPECT_STREQ(text, "65535");
  // A person typing past the maximum gets the maximum, and the callback sees the commit.
  ASSERT_EQ(hl::Enter(top, 1, 5000.0), 0);
  GetCtrlVal(top, 1, &u);
  EXPECT_EQ(u, 1000);
  auto events = takeSeen();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, EVENT_VAL_CHANGED);
  EXPECT_EQ(events[1].event, EVENT_COMMIT);
  EXPECT_EQ(events[1].control, 1);
  // A buffer too small cuts the text and stays terminated.
  char small[3];
  GetCtrlVal(top, 10, small);
  EXPECT_STREQ(small, "he");
  // ... at a character boundary: "参数" in five bytes is "参", never "参" and half of "数".
  ASSERT_EQ(SetCtrlVal(top, 10, "\xE5\x8F\x82\xE6\x95\xB0"), 0);
  char five[6];
  GetCtrlVal(top, 10, five);
  EXPECT_STREQ(five, "\xE5\x8F\x82");
}

// A person's number is held to the limits, and to what the data type holds, before it is
// converted: C's conversion would turn 70000 into 4464 in 16 bits and 3e9 into -1073741824 in 32.
TEST_F(ModelTest, EditsAreHeldToTheLimitsBeforeTheDataTypeConvertsThem) {
  struct Case {
    int dataType;
    std::optional<double> min, max;
    double entered;
    double expected;
  };
  const Case cases[] = {
      {VAL_UNSIGNED_SHORT_INTEGER, {}, {}, 70000, 65535},
      {VAL_UNSIGNED_SHORT_INTEGER, {}, {}, -5, 0},
      {VAL_UNSIGNED_SHORT_INTEGER, {}, 5000, 70000, 5000},
      {VAL_INTEGER, {}, {}, 3e9, 2147483647},
      {VAL_INTEGER, {}, {}, -3e9, -2147483648.0},
      {VAL_UNSIGNED_INTEGER, {}, {}, 5e9, 4294967295.0},
      {VAL_CHAR, {}, {}, 200, 127},
      {VAL_SHORT_INTEGER, -100, 100, 40000, 100},
      {VAL_INTEGER, {}, {}, 1234, 1234},
      {VAL_FLOAT, {}, {}, 1e39, double(std::numeric_limits<float>::max())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    // A table cell of its own for each case.
    ASSERT_EQ(InsertTableRows(top, 5, -1, 1, VAL_CELL_NUMERIC), 0);
    int row = 0;
    GetNumTableRows(top, 5, &row);
    const Point cell = MakePoint(1, row);
    SetTableCellAttribute(top, 5, cell, ATTR_DATA_TYPE, c.dataType);
    if (c.min) SetTableCellAttribute(top, 5, cell, ATTR_MIN_VALUE, *c.min);
    if (c.max) SetTableCellAttribute(top, 5, cell, ATTR_MAX_VALUE, *c.max);
    ASSERT_EQ(hl::EditCell(top, 5, cell, c.entered), 0);
    double v = 0;
    GetTableCellVal(top, 5, cell, &v);
    EXPECT_EQ(v, c.expected) << "table cell";
  }
  // The numeric control without limits of its own, then with them (they stay once set).
  for (bool limited : {false, true}) {
    for (const Case& c : cases) {
      if (bool(c.min || c.max) != limited) continue;
      SCOPED_TRACE(std::to_string(&c - cases));
      SetCtrlAttribute(top, 11, ATTR_DATA_TYPE, c.dataType);
      if (c.min) SetCtrlAttribute(top, 11, ATTR_MIN_VALUE, *c.min);
      if (c.max) SetCtrlAttribute(top, 11, ATTR_MAX_VALUE, *c.max);
      ASSERT_EQ(hl::Enter(top, 11, c.entered), 0);
      double v = 0;
      GetCtrlVal(top, 11, &v);
      EXPECT_EQ(v, c.expected) << "numeric control";
    }
  }
  takeSeen();
}

TEST_F(ModelTest, LongTextBoxKeepsEveryLineThroughInsertsAndRemovalsAnywhere) {
  // Enough text that removing most of it gathers the rest into fresh storage; a reference list
  // takes the same edits.
  std::deque<std::string> expected;
  auto line = [](int k) { return "(12:00:00.000) RX:" + std::string(std::size_t(k % 97), char('A' + k % 26)) + std::to_string(k); };
  for (int k = 0; k < 30000; ++k) {
    InsertTextBoxLine(top, 2, 0, line(k).c_str());
    expected.push_front(line(k));
  }
  struct Edit {
    bool remove;
    int at, count;
  };
  const Edit edits[] = {{true, 100, 25000}, {false, 3, 0}, {true, 0, 2}, {false, 4000, 0}, {true, 10, -1}, {false, 0, 0}};
  for (const Edit& e : edits) {
    if (e.remove) {
      ASSERT_EQ(DeleteTextBoxLines(top, 2, e.at, e.count), 0);
      expected.erase(expected.begin() + e.at, e.count < 0 ? expected.end() : expected.begin() + e.at + e.count);
    } else {
      const std::string text = "inserted at " + std::to_string(e.at) + "\nand its second line";
      ASSERT_EQ(InsertTextBoxLine(top, 2, e.at, text.c_str()), 0);
      const auto at = expected.begin() + std::min<std::ptrdiff_t>(e.at, std::ptrdiff_t(expected.size()));
      expected.insert(at, {"inserted at " + std::to_string(e.at), "and its second line"});
    }
    const std::vector<std::string> lines = hl::TextBoxLines(top, 2);
    ASSERT_EQ(lines, std::vector<std::string>(expected.begin(), expected.end()));
  }
  // Empty lines, and a line longer than the storage takes at once, come back whole.
  const std::string longLine(3 << 20, 'x');
  InsertTextBoxLine(top, 2, 0, "");
  InsertTextBoxLine(top, 2, 0, longLine.c_str());
  InsertTextBoxLine(top, 2, 0, "after");
  const std::vector<std::string> lines = hl::TextBoxLines(top, 2);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "after");
  EXPECT_EQ(lines[1], longLine);
  EXPECT_EQ(lines[2], "");
}

// Every text box with a line holds a block for the lines to come: memory the system hands out
// only as lines are written into it, so text boxes with a line or two cost next to nothing. A
// block filled ahead of use would be held whole from the first line on (and, at start-up,
// handed out page by page while the window waits).
TEST_F(ModelTest, TextBoxesWithAFewLinesHoldFewPages) {
  auto residentBytes = [] {
    long size = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1L;
    const bool read = std::fscanf(f, "%ld %ld", &size, &resident) == 2;
    std::fclose(f);
    return read ? resident * sysconf(_SC_PAGESIZE) : -1L;
  };
  constexpr int kBoxes = 16;
  std::vector<int> panels;
  const long before = residentBytes();
  ASSERT_GT(before, 0);
  for (int k = 0; k < kBoxes; ++k) {
    panels.push_back(LoadPanel(0, kFixture.c_str(), 1));
    ASSERT_GT(panels.back(), 0);
    ASSERT_EQ(InsertTextBoxLine(panels.back(), 2, 0, ("line " + std::to_string(k)).c_str()), 0);
  }
  const long grown = residentBytes() - before;
  for (int k = 0; k < kBoxes; ++k) {
    EXPECT_EQ(hl::TextBoxLines(panels[std::size_t(k)], 2), std::vector<std::string>{"line " + std::to_string(k)});
    DiscardPanel(panels[std::size_t(k)]);
  }
  // Sixteen boxes of one line each: well under the 16 MiB their blocks would fill.
  EXPECT_LT(grown, 4L << 20) << "resident memory grew by " << grown << " bytes";
}

TEST_F(ModelTest, TextBoxInsertsOnTopAppendsAtMinusOneAndResets) {
  InsertTextBoxLine(top, 2, 0, "first");
  InsertTextBoxLine(top, 2, 0, "second");
  InsertTextBoxLine(top, 2, -1, "last");
  InsertTextBoxLine(top, 2, 99, "past the end");
  EXPECT_EQ(hl::TextBoxLines(top, 2), (std::vector<std::string>{"second", "first", "last", "past the end"}));
  char line[32];
  ASSERT_EQ(GetTextBoxLine(top, 2, 1, line), 0);
  EXPECT_STREQ(line, "first");
  EXPECT_EQ(GetTextBoxLine(top, 2, 4, line), UIE_INDEX_OUT_OF_RANGE);
  ResetTextBox(top, 2, "");
  int n = -1;
  GetNumTextBoxLines(top, 2, &n);
  EXPECT_EQ(n, 0);
  InsertTextBoxLine(top, 2, 0, "only");
  EXPECT_EQ(hl::TextBoxLines(top, 2), (std::vector<std::string>{"only"}));
}

TEST_F(ModelTest, RingsSelectByValueAndIndex) {
  ClearListCtrl(top, 3);
  int idx = 99;
  GetCtrlIndex(top, 3, &idx);
  EXPECT_EQ(idx, -1);
  for (int k = 0; k < 3; ++k) InsertListItem(top, 3, k, ("COM" + std::to_string(k + 3)).c_str(), k + 3);
  InsertListItem(top, 3, 0, "COM1", 1);   // inserting before keeps the selected item selected
  GetCtrlIndex(top, 3, &idx);
  EXPECT_EQ(idx, 1);
  ASSERT_EQ(SetCtrlVal(top, 3, 5), 0);
  GetCtrlIndex(top, 3, &idx);
  EXPECT_EQ(idx, 3);
  int value = 0;
  GetCtrlVal(top, 3, &value);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(SetCtrlVal(top, 3, 42), UIE_BAD_VALUE);   // no item with that value: selection kept
  GetCtrlIndex(top, 3, &idx);
  EXPECT_EQ(idx, 3);
  char label[16];
  GetLabelFromIndex(top, 3, 0, label);
  EXPECT_STREQ(label, "COM1");
  GetIndexFromValue(top, 3, &idx, 4);
  EXPECT_EQ(idx, 2);
  GetIndexFromValue(top, 3, &idx, 42);
  EXPECT_EQ(idx, -1);
}

TEST_F(ModelTest, TableCellsRingsAndTheCellUnderTheMouse) {
  ASSERT_EQ(InsertTableRows(top, 5, -1, 1, VAL_USE_MASTER_CELL_TYPE), 0);
  ASSERT_EQ(InsertTableRows(top, 5, -1, 1, VAL_CELL_NUMERIC), 0);   // every cell of this row numeric
  int type = -1;
  GetTableCellAttribute(top, 5, MakePoint(2, 4), ATTR_CELL_TYPE, &type);
  EXPECT_EQ(type, VAL_CELL_NUMERIC);
  int rows = 0;
  GetNumTableRows(top, 5, &rows);
  EXPECT_EQ(rows, 4);
  SetTableCellAttribute(top, 5, MakePoint(1, 3), ATTR_DATA_TYPE, VAL_SHORT_INTEGER);
  SetTableCellVal(top, 5, MakePoint(1, 3), 40000);
  short s = 0;
  GetTableCellVal(top, 5, MakePoint(1, 3), &s);
  EXPECT_EQ(s, -25536);
  // Column 2 comes from the file as text cells.
  SetTableCellVal(top, 5, MakePoint(2, 3), "name");
  char text[16];
  GetTableCellVal(top, 5, MakePoint(2, 3), text);
  EXPECT_STREQ(text, "name");
  // A ring cell selects by position; a position past its list is refused and selects nothing new.
  Point ringCell = MakePoint(1, 2);
  SetTableCellAttribute(top, 5, ringCell, ATTR_CELL_TYPE, VAL_CELL_RING);
  InsertTableCellRingItem(top, 5, ringCell, -1, "R");
  InsertTableCellRingItem(top, 5, ringCell, -1, "RW");
  EXPECT_EQ(SetTableCellValFromIndex(top, 5, ringCell, 1), 0);
  GetTableCellVal(top, 5, ringCell, text);
  EXPECT_STREQ(text, "RW");
  EXPECT_EQ(SetTableCellValFromIndex(top, 5, ringCell, 2), UIE_INDEX_OUT_OF_RANGE);
  int pos = -1;
  GetTableCellRingIndexFromValue(top, 5, ringCell, &pos, "RW");
  EXPECT_EQ(pos, 1);
  DeleteTableCellRingItems(top, 5, ringCell, 0, -1);
  int count = -1;
  GetNumTableCellRingItems(top, 5, ringCell, &count);
  EXPECT_EQ(count, 0);
  // Out of the table.
  EXPECT_EQ(SetTableCellVal(top, 5, MakePoint(3, 1), 1), UIE_INDEX_OUT_OF_RANGE);
  EXPECT_EQ(SetTableCellRangeAttribute(top, 5, MakeRect(4, 1, 2, 1), ATTR_CELL_MODE, VAL_INDICATOR),
            UIE_INDEX_OUT_OF_RANGE);
  // A right-click reports the mouse as (vertical, horizontal); the table turns it back into the cell.
  takeSeen();
  ASSERT_EQ(hl::RightClickCell(top, 5, MakePoint(2, 3)), 0);
  auto events = takeSeen();
  ASSERT_EQ(events.size(), 1u);
  Point cell{};
  GetTableCellFromPoint(top, 5, MakePoint(events[0].d2, events[0].d1), &cell, nullptr);
  EXPECT_EQ(cell.x, 2);
  EXPECT_EQ(cell.y, 3);
  // A person's edit commits with the row and column.
  ASSERT_EQ(hl::EditCell(top, 5, MakePoint(1, 4), 12.0), 0);
  events = takeSeen();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, EVENT_COMMIT);
  EXPECT_EQ(events[0].d1, 4);
  EXPECT_EQ(events[0].d2, 1);
  SetTableCellAttribute(top, 5, MakePoint(1, 4), ATTR_CELL_MODE, VAL_INDICATOR);
  EXPECT_EQ(hl::EditCell(top, 5, MakePoint(1, 4), 13.0), UIE_NOT_OPERABLE);
  int v = 0;
  GetTableCellVal(top, 5, MakePoint(1, 4), &v);
  EXPECT_EQ(v, 12);
}

// The view is told of a table only when one of its cells holds something new: a poll that
// writes back what a cell already shows gives the view nothing to draw.
TEST_F(ModelTest, ATableCellSetToWhatItHoldsIsNoChangeForTheView) {
  ASSERT_EQ(InsertTableRows(top, 5, -1, 1, VAL_CELL_NUMERIC), 0);
  const Point cell = MakePoint(1, 3);
  SetTableCellVal(top, 5, cell, 7);
  SetTableCellAttribute(top, 5, cell, ATTR_DIMMED, 1);
  auto tableChanged = [&] {
    for (const tvx::ui::Change& c : tvx::ui::TakeChanges())
      if (c.panel == top && c.control == 5) return true;
    return false;
  };
  tableChanged();
  struct Case {
    const char* what;
    std::function<int()> set;
    bool changes;
  };
  const Case cases[] = {
      {"same number", [&] { return SetTableCellVal(top, 5, cell, 7); }, false},
      {"same number, another type", [&] { return SetTableCellVal(top, 5, cell, 7.0); }, false},
      {"same dimming", [&] { return SetTableCellAttribute(top, 5, cell, ATTR_DIMMED, 1); }, false},
      {"same cell kind", [&] { return SetTableCellAttribute(top, 5, cell, ATTR_CELL_TYPE, VAL_CELL_NUMERIC); }, false},
      {"new number", [&] { return SetTableCellVal(top, 5, cell, 8); }, true},
      {"undimmed", [&] { return SetTableCellAttribute(top, 5, cell, ATTR_DIMMED, 0); }, true},
      {"new format", [&] { return SetTableCellAttribute(top, 5, cell, ATTR_FORMAT, VAL_HEX_FORMAT); }, true},
      {"turned text", [&] { return SetTableCellAttribute(top, 5, cell, ATTR_CELL_TYPE, VAL_CELL_STRING); }, true},
      {"new text", [&] { return SetTableCellVal(top, 5, cell, "x"); }, true},
      {"same text", [&] { return SetTableCellVal(top, 5, cell, "x"); }, false},
      {"refused", [&] { return SetTableCellAttribute(top, 5, cell, ATTR_DIMMED + 100000, 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    EXPECT_EQ(tableChanged(), c.changes);
  }
}

TEST_F(ModelTest, TimersTickOnTheVirtualClock) {
  hl::Advance(1.6);   // ticks due at 0.5, 1.0 and 1.5
  auto ticks = takeSeen();
  ASSERT_EQ(ticks.size(), 3u);
  for (auto& t : ticks) EXPECT_EQ(t.event, EVENT_TIMER_TICK);
  // A delay on the main thread passes at once on this clock and lets the timer run meanwhile.
  DelayWithEventProcessing(1.0);
  EXPECT_EQ(takeSeen().size(), 2u);
  EXPECT_NEAR(Timer(), 2.6, 1e-9);
  SetCtrlAttribute(top, 4, ATTR_ENABLED, 0);
  hl::Advance(5);
  EXPECT_TRUE(takeSeen().empty());
  // Switched on again, the first tick comes one full interval later.
  SetCtrlAttribute(top, 4, ATTR_ENABLED, 1);
  hl::Advance(0.4);
  EXPECT_TRUE(takeSeen().empty());
  hl::Advance(0.1);
  EXPECT_EQ(takeSeen().size(), 1u);
}

TEST_F(ModelTest, ADimmedOrHiddenPanelTakesNoInput) {
  SetPanelAttribute(top, ATTR_DIMMED, 1);
  EXPECT_EQ(hl::Toggle(top, 9), UIE_NOT_OPERABLE);
  EXPECT_EQ(hl::ChooseMenuItem(GetPanelMenuBar(top), 2), UIE_NOT_OPERABLE);
  int child = LoadPanel(top, kFixture.c_str(), 2);
  DisplayPanel(child);
  EXPECT_EQ(hl::Press(child, 2), UIE_NOT_OPERABLE);   // inside the dimmed window
  SetPanelAttribute(top, ATTR_DIMMED, 0);
  EXPECT_EQ(hl::Press(child, 2), 0);
  HidePanel(child);
  EXPECT_EQ(hl::Press(child, 2), UIE_NOT_OPERABLE);
  SetCtrlAttribute(top, 9, ATTR_DIMMED, 1);
  EXPECT_EQ(hl::Toggle(top, 9), UIE_NOT_OPERABLE);
  int on = -1;
  GetCtrlVal(top, 9, &on);
  EXPECT_EQ(on, 0);
}

TEST_F(ModelTest, MenuItemsCheckDimAndCallTheirFunction) {
  int bar = GetPanelMenuBar(top);
  ASSERT_GT(bar, 0);
  int checked = -1;
  GetMenuBarAttribute(bar, 3, ATTR_CHECKED, &checked);
  EXPECT_EQ(checked, 1);
  SetMenuBarAttribute(bar, 3, ATTR_CHECKED, 0);
  GetMenuBarAttribute(bar, 3, ATTR_CHECKED, &checked);
  EXPECT_EQ(checked, 0);
  takeSeen();
  ASSERT_EQ(hl::ChooseMenuItem(bar, 2), 0);
  auto events = takeSeen();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].control, 2);
  EXPECT_EQ(events[0].panel, top);
  SetMenuBarAttribute(bar, 2, ATTR_DIMMED, 1);
  EXPECT_EQ(hl::ChooseMenuItem(bar, 2), UIE_NOT_OPERABLE);
  EXPECT_EQ(SetMenuBarAttribute(bar, 77, ATTR_DIMMED, 1), UIE_BAD_MENU_ITEM);
}

void addedItem(int panel, int control, int item, void* data) {
  record(panel, control, 1000 + item, *static_cast<int*>(data), 0);
}

TEST_F(ModelTest, ContextMenuItemsAddedInCode) {
  int data = 77;
  int item = NewCtrlMenuItem(top, 5, "Add", -1, addedItem, &data);
  ASSERT_GT(item, 0);
  EXPECT_EQ(HideBuiltInCtrlMenuItem(top, 5, -4), 0);
  takeSeen();
  ASSERT_EQ(hl::ChooseCtrlMenuItem(top, 5, item), 0);
  auto events = takeSeen();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, 1000 + item);
  EXPECT_EQ(events[0].d1, 77);
  EXPECT_EQ(hl::ChooseCtrlMenuItem(top, 5, item + 1), UIE_BAD_MENU_ITEM);
}

TEST_F(ModelTest, TreeItemsKeepInsertionOrderAndCells) {
  int obj0 = InsertTreeItem(top, 8, VAL_SIBLING, -1, VAL_LAST, "0x1000:00");
  int sub1 = InsertTreeItem(top, 8, VAL_CHILD, obj0, VAL_LAST, "0x1000:01");
  int obj1 = InsertTreeItem(top, 8, VAL_SIBLING, obj0, VAL_LAST, "0x2000:00");
  int sub2 = InsertTreeItem(top, 8, VAL_CHILD, obj0, VAL_LAST, "0x1000:02");   // lands before obj1
  EXPECT_EQ(obj0, 0);
  EXPECT_EQ(sub1, 1);
  EXPECT_EQ(obj1, 2);
  EXPECT_EQ(sub2, 2);
  char label[32];
  GetLabelFromIndex(top, 8, 3, label);
  EXPECT_STREQ(label, "0x2000:00");
  int parent = 0;
  GetTreeItemParent(top, 8, 2, &parent);
  EXPECT_EQ(parent, 0);
  GetTreeItemParent(top, 8, 3, &parent);
  EXPECT_EQ(parent, -1);
  SetTreeCellAttribute(top, 8, 3, 1, ATTR_LABEL_TEXT, "42");
  GetTreeCellAttribute(top, 8, 3, 1, ATTR_LABEL_TEXT, label);
  EXPECT_STREQ(label, "42");
  EXPECT_EQ(SetTreeCellAttribute(top, 8, 3, 2, ATTR_LABEL_TEXT, "x"), UIE_INDEX_OUT_OF_RANGE);
  int n = 0;
  GetNumListItems(top, 8, &n);
  EXPECT_EQ(n, 4);
  // The item under the mouse of a right-click.
  takeSeen();
  ASSERT_EQ(hl::RightClickTreeItem(top, 8, 2), 0);
  auto events = takeSeen();
  ASSERT_EQ(events.size(), 1u);
  int index = -1;
  GetIndexFromPoint(top, 8, MakePoint(events[0].d2, events[0].d1), &index, nullptr, nullptr);
  EXPECT_EQ(index, 2);
}

// A tree item holds its cells' texts in one string: each cell set, in any order and to a longer
// or shorter text than before, must leave every other cell as it was.
TEST(TreeItemCells, EachCellKeepsItsOwnTextWhateverIsSetBesideIt) {
  tvx::ui::TreeItem item;
  std::vector<std::string> expected(6);
  const std::pair<int, std::string> steps[] = {
      {3, "UInt16"}, {0, "0x2000:00"}, {5, "12345"}, {1, "Object 1"}, {1, "a much longer name than before"},
      {3, ""},       {1, "x"},         {0, ""},      {4, "RW"},       {5, "-7"},
  };
  for (const auto& [column, text] : steps) {
    SCOPED_TRACE("column " + std::to_string(column) + " set to \"" + text + "\"");
    item.setCell(column, text.c_str());
    expected[std::size_t(column)] = text;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(item.cell(k), expected[std::size_t(k)]) << "column " << k;
  }
  EXPECT_EQ(item.cell(6), "");   // a column not held
}

TEST_F(ModelTest, GraphPlotsAxesAndCursors) {
  const int ys[] = {-5, 10, 3};
  int plot = PlotY(top, 7, ys, 3, VAL_INTEGER, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 1, VAL_RED);
  ASSERT_GT(plot, 0);
  SetPlotAttribute(top, 7, plot, ATTR_PLOT_LG_TEXT, "speed");
  SetCtrlAttribute(top, 7, ATTR_XAXIS_GAIN, 0.5);
  int xm, ym;
  double x0, x1, y0, y1;
  GetAxisRange(top, 7, &xm, &x0, &x1, &ym, &y0, &y1);
  EXPECT_EQ(xm, VAL_AUTOSCALE);
  EXPECT_DOUBLE_EQ(x1, 1.0);   // index 2 times the gain
  EXPECT_DOUBLE_EQ(y0, -5);
  EXPECT_DOUBLE_EQ(y1, 10);
  SetAxisRange(top, 7, VAL_MANUAL, 0, 4, VAL_AUTOSCALE, 0, 0);
  GetAxisRange(top, 7, &xm, &x0, &x1, &ym, &y0, &y1);
  EXPECT_EQ(xm, VAL_MANUAL);
  EXPECT_DOUBLE_EQ(x1, 4);
  double cx, cy;
  GetGraphCursor(top, 7, 1, &cx, &cy);
  EXPECT_DOUBLE_EQ(cx, 1);
  ASSERT_EQ(hl::MoveCursor(top, 7, 1, 2.5, 3), 0);
  GetGraphCursor(top, 7, 1, &cx, &cy);
  EXPECT_DOUBLE_EQ(cx, 2.5);
  EXPECT_EQ(GetGraphCursor(top, 7, 2, &cx, &cy), UIE_INDEX_OUT_OF_RANGE);
  EXPECT_EQ(DeleteGraphPlot(top, 7, plot, VAL_IMMEDIATE_DRAW), 0);
  EXPECT_EQ(DeleteGraphPlot(top, 7, plot, VAL_IMMEDIATE_DRAW), UIE_BAD_PLOT);
}

TEST_F(ModelTest, PopupsAreAnsweredFromTheScript) {
  view->AnswerYesNo(true);
  view->AnswerFile("/tmp/params.qvcfg", VAL_NEW_FILE_SELECTED);
  MessagePopup("ERROR", "Failed to launch executable!");
  EXPECT_EQ(ConfirmPopup("Reset", "Sure?"), 1);
  EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Reset", MB_YESNO | MB_ICONINFORMATION), IDNO);   // script empty: No
  char path[MAX_PATHNAME_LEN];
  EXPECT_EQ(FileSelectPopup("", "*.qvcfg", "datafile", "Save", VAL_SAVE_BUTTON, 0, 0, 1, 0, path),
            VAL_NEW_FILE_SELECTED);
  EXPECT_STREQ(path, "/tmp/params.qvcfg");
  EXPECT_EQ(FileSelectPopup("", "*.qvcfg", "datafile", "Load", VAL_LOAD_BUTTON, 0, 0, 1, 0, path),
            VAL_NO_FILE_SELECTED);
  EXPECT_STREQ(path, "");
  auto shown = view->Popups();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].request.title, "ERROR");
  EXPECT_EQ(shown[0].request.text, "Failed to launch executable!");
  EXPECT_FALSE(shown[2].scripted);
  EXPECT_EQ(shown[3].request.buttonLabel, VAL_SAVE_BUTTON);
}

// Paths are taken whole up to the system's limit. One beyond it (or beyond a caller's smaller
// buffer) is never cut to another name: the person is told it is too long, with the name, and
// nothing is chosen.
TEST_F(ModelTest, FileDialogTakesPathsUpToTheSystemsLimitAndNamesALongerOne) {
  const std::string folder = "/tmp/" + std::string(250, 'd') + "/" + std::string(250, 'e') + "/";
  struct Case {
    std::string path;
    std::size_t buffer;
    bool taken;
  };
  const Case cases[] = {
      {folder + "drive.qvcfg", MAX_PATHNAME_LEN, true},
      {folder + std::string(PATH_MAX - 1 - folder.size() - 6, 'f') + ".qvcfg", MAX_PATHNAME_LEN, true},
      {folder + std::string(PATH_MAX - folder.size() - 6, 'f') + ".qvcfg", MAX_PATHNAME_LEN, false},
      {"/tmp/" + std::string(6000, 'g') + "/drive.qvcfg", MAX_PATHNAME_LEN, false},
      {"/tmp/drive.qvcfg", 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.path.size()) + " bytes into " + std::to_string(c.buffer));
    const std::size_t before = view->Popups().size();
    view->AnswerFile(c.path, VAL_NEW_FILE_SELECTED);
    std::vector<char> path(c.buffer, 'x');
    const int rc = FileSelectPopup("", "*.qvcfg", "datafile", "Save", VAL_SAVE_BUTTON, 0, 0, 1, 0, path.data(),
                                   path.size());
    const auto all = view->Popups();
    const std::vector<hl::ShownPopup> shown(all.begin() + long(before), all.end());
    if (c.taken) {
      EXPECT_EQ(rc, VAL_NEW_FILE_SELECTED);
      EXPECT_EQ(std::string(path.data()), c.path);
      EXPECT_EQ(shown.size(), 1u) << "no message";
      continue;
    }
    EXPECT_EQ(rc, VAL_NO_FILE_SELECTED);
    EXPECT_STREQ(path.data(), "") << "nothing chosen";
    ASSERT_EQ(shown.size(), 2u);
    const std::string& text = shown[1].request.text;
    EXPECT_NE(text.find("too long"), std::string::npos) << text;
    const std::size_t part = std::min<std::size_t>(40, c.path.size());
    EXPECT_NE(text.find(c.path.substr(0, part)), std::string::npos) << "the name's start: " << text;
    EXPECT_NE(text.find(c.path.substr(c.path.size() - part)), std::string::npos) << "the name's end: " << text;
    EXPECT_LT(text.size(), 400u) << "shortened to stay on the screen";
  }
}

TEST_F(ModelTest, LanguageFilesRenameAPanelItsChildrenAndTheMenuBar) {
  int child = LoadPanel(top, kFixture.c_str(), 2);
  int other = LoadPanel(0, kFixture.c_str(), 2);   // top level: not inside the localised panel
  std::string file = ::testing::TempDir() + "/english.lwl";
  std::ofstream(file) << "; English texts\n"
                         "TOP = Main window\n"
                         "TOP_RING[1] = Two\n"
                         "TOP_TABLE#2 = Name\n"
                         "PAGE0_NAME = Station name\n"
                         "CHILD = Child window\n"
                         "MENU_FILE_OPEN = Open...\n"
                         "MENU_FILE = File\n";
  ASSERT_EQ(LocalizePanel(top, file.c_str()), 0);
  ASSERT_EQ(LocalizeMenuBar(GetPanelMenuBar(top), file.c_str()), 0);
  char text[64];
  GetPanelAttribute(top, ATTR_TITLE, text);
  EXPECT_STREQ(text, "Main window");
  GetLabelFromIndex(top, 3, 1, text);
  EXPECT_STREQ(text, "Two");
  GetLabelFromIndex(top, 3, 0, text);
  EXPECT_STREQ(text, "one");   // no English text: the base text stays
  GetTableColumnAttribute(top, 5, 2, ATTR_LABEL_TEXT, text, sizeof text);
  EXPECT_STREQ(text, "Name");
  int page = 0;
  GetPanelHandleFromTabPage(top, 6, 0, &page);
  GetCtrlAttribute(page, 2, ATTR_LABEL_TEXT, text);
  EXPECT_STREQ(text, "Station name");
  GetPanelAttribute(child, ATTR_TITLE, text);
  EXPECT_STREQ(text, "Child window");
  GetPanelAttribute(other, ATTR_TITLE, text);
  EXPECT_STREQ(text, "Child");
  GetMenuBarAttribute(GetPanelMenuBar(top), 2, ATTR_LABEL_TEXT, text, sizeof text);
  EXPECT_STREQ(text, "Open...");
  EXPECT_EQ(LocalizePanel(top, (file + ".missing").c_str()), UIE_FILE_NOT_FOUND);
}

TEST(ModelThreads, WorkerRequestsRunTheirCallbacksOnTheMainThread) {
  hl::Install();
  std::atomic<int> top{0};
  std::thread::id mainId;
  std::atomic<bool> ready{false};
  std::thread mainThread([&] {
    char arg0[] = "model_test";
    char* argv[] = {arg0, nullptr};
    InitRunTimeEngine(1, argv);
    mainId = std::this_thread::get_id();
    top = LoadPanel(0, kFixture.c_str(), 1);
    DisplayPanel(top);
    ready = true;
    EXPECT_EQ(RunUserInterface(), 7);   // TestPanelCB quits with 7 on close
  });
  while (!ready) std::this_thread::yield();
  takeSeen();
  // A worker (this thread) asks for a callback and changes controls while the loop runs.
  int ret = -1;
  EXPECT_EQ(CallCtrlCallback(top, 1, EVENT_COMMIT, 3, 4, &ret), 0);
  for (int k = 0; k < 100; ++k) InsertTextBoxLine(top, 2, 0, std::to_string(k).c_str());
  ASSERT_TRUE(hl::Settle());
  // A person's press from the test thread is carried to the main thread too.
  EXPECT_EQ(hl::Toggle(top, 9), 0);
  auto events = takeSeen();
  ASSERT_EQ(events.size(), 3u);
  for (auto& e : events) EXPECT_EQ(e.thread, mainId);
  EXPECT_EQ(events[0].d1, 3);
  EXPECT_EQ(events[0].d2, 4);
  EXPECT_EQ(hl::TextBoxLines(top, 2).front(), "99");
  EXPECT_EQ(hl::Close(top), 0);
  mainThread.join();
}

TEST(DateTime, FormatsConsoleTimeStamps) {
  // 2026-01-02 03:04:05.678 local time.
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 0;
  tm.tm_mday = 2;
  tm.tm_hour = 3;
  tm.tm_min = 4;
  tm.tm_sec = 5;
  tm.tm_isdst = -1;
  double t = double(std::mktime(&tm)) + 0.678;
  char buf[64];
  FormatDateTimeString(t, "(%#H:%M:%S.%f) ", buf);
  EXPECT_STREQ(buf, "(3:04:05.678) ");
  FormatDateTimeString(t, "(%H:%M:%S.%f) ", buf);
  EXPECT_STREQ(buf, "(03:04:05.678) ");
  FormatDateTimeString(t, "%Y-%m-%d 100%%", buf);
  EXPECT_STREQ(buf, "2026-01-02 100%");
  char tiny[4];
  EXPECT_EQ(FormatDateTimeString(t, "%H:%M", tiny), UIE_BUFFER_TOO_SMALL);
  EXPECT_STREQ(tiny, "03:");
}

}  // namespace
