// The dictionary panel against the simulated drive on a pseudo-terminal: the tree built from the
// sample dictionary, the values after a read, the double click into the write dialog, writes of
// every data type read back, and what the engineer is told when something is wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "canopen/canopen.h"
#include "canopen/co_internal.h"
#include "drive/pa_table.h"
#include "platform/headless/headless.h"
#include "platform/userint.h"
#include "status/status.h"
#include "tests/support/program_side_fixture.h"

namespace {

namespace hl = tvx::headless;

const std::string kSample = std::string(TORVEXA_SOURCE_DIR) + "/data/CanOpenObject.XML";

class DictionaryPanel : public ProgramSideTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startProgram(LANGID_EN));
    InitMonitorPanel();
    InitCanOpenParaPanel();
    ASSERT_GT(CanOpenPanel, 0) << GetLastPanelFileError();
    ASSERT_GT(CanOpenWritePanel, 0) << GetLastPanelFileError();
    DisplayPanel(MainPanel);
    DisplayPanel(CanOpenPanel);
    PABUF[REG_DRIVER_ID].value = 0;  // as at start-up: no drive read yet
    CanOpenXmlFile = kSample.c_str();
    ASSERT_NO_FATAL_FAILURE(linkDrive());
  }
  void TearDown() override {
    ProgramSideTest::TearDown();
    CanOpen_ObjectFree();
    CanOpenXmlFile = "CanOpenObject.XML";
    DiscardPanel(MainPanel);
  }

  static std::vector<std::string> console() { return hl::TextBoxLines(MainPanel, MAIN_CONSOLE); }
  static bool consoleHas(const std::string& text) {
    for (const auto& line : console())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  static int items() {
    int n = 0;
    GetNumListItems(CanOpenPanel, CANOPEN_TREE, &n);
    return n;
  }
  static std::string cell(int item, int column) {
    char text[128] = "";
    GetTreeCellAttribute(CanOpenPanel, CANOPEN_TREE, item, column, ATTR_LABEL_TEXT, text);
    return text;
  }
  // The tree item whose label is `label`, -1 when none.
  static int itemOf(const std::string& label) {
    for (int k = 0; k < items(); ++k)
      if (cell(k, 0) == label) return k;
    return -1;
  }
  static std::string value(const std::string& label) { return cell(itemOf(label), 5); }
  static int readAll() { return hl::Press(CanOpenPanel, CANOPEN_READ_ALL); }
  static bool shown(int panel) {
    int visible = 0;
    GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
    return visible != 0;
  }
  int write(int addr, int type, int v) {
    DisplayPanel(CanOpenWritePanel);
    hl::Enter(CanOpenWritePanel, COWRITE_ADDR, addr);
    hl::Choose(CanOpenWritePanel, COWRITE_TYPE, type);
    hl::Enter(CanOpenWritePanel, COWRITE_VALUE, v);
    int ret = 0;
    CallCtrlCallback(CanOpenWritePanel, COWRITE_WRITE, EVENT_COMMIT, 0, 0, &ret);
    return ret;
  }
};

TEST_F(DictionaryPanel, TreeAfterReadShowsTheDrivesOwnDevice) {
  ASSERT_EQ(CanOpenTreeLoad(), 0);
  // At start-up the model is not known: the last device of the file, and the engineer is told.
  EXPECT_EQ(items(), 3);
  EXPECT_EQ(console().at(0),
            "CANopen dictionary: the drive's model is not known yet; shown is the last Device, 0x21 (3 objects)");

  sim.setReg(600, 65535);
  sim.setReg(462, 0xFFFF);
  sim.setRegs(1500, {0xFFFF, 0xFFFF});
  sim.setRegs(460, {0x5678, 0x1234});
  ASSERT_EQ(readAll(), 0);
  const auto lines = console();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "All parameters were read successfully");
  EXPECT_TRUE(consoleHas("CANopen dictionary: Device 0x12 for the drive's model code (15 objects)"));

  // 15 objects and 11 sub-items, each object followed by its own sub-items.
  ASSERT_EQ(items(), 26);
  const int identity = itemOf("0x1018:00");
  ASSERT_GE(identity, 0);
  EXPECT_EQ(cell(identity + 1, 0), "0x1018:01");
  EXPECT_EQ(cell(identity + 2, 0), "0x1018:02");
  int parent = -2;
  GetTreeItemParent(CanOpenPanel, CANOPEN_TREE, identity + 2, &parent);
  EXPECT_EQ(parent, identity);

  struct Row {
    const char* label;
    const char* name;
    const char* addr;
    const char* type;
    const char* access;
    const char* value;
  } rows[] = {
      {"0x2000:00", "速度环增益1", "600", "UInt16", "RW", "65535"},
      {"0x2011:00", "Test move speed", "462", "Int16", "RW", "-1"},
      {"0x2012:00", "Scratch pair", "1500", "UInt32", "RW", "-1"},
      {"0x2010:00", "Test move distance", "460", "Int32", "RW", "305419896"},
      {"0x1018:00", "Identity", "NULL", "UInt16", "R", ""},
      {"0x1018:01", "Model code", "1", "UInt16", "R", "18"},
      {"0x1018:02", "Firmware version", "2", "UInt16", "R", "300"},
      {"0x2100:010", "Input signals", "1319", "UInt16", "R", nullptr},
      {"0x2100:012", "Encoder status", "1325", "UInt32", "R", nullptr},
      {"0x606c:00", "Velocity actual value", "1301", "Int16", "R", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    const int item = itemOf(r.label);
    ASSERT_GE(item, 0);
    EXPECT_EQ(cell(item, 1), r.name);
    EXPECT_EQ(cell(item, 2), r.addr);
    EXPECT_EQ(cell(item, 3), r.type);
    EXPECT_EQ(cell(item, 4), r.access);
    if (r.value) EXPECT_EQ(cell(item, 5), r.value);
    else EXPECT_FALSE(cell(item, 5).empty());
  }
}

// A file whose one device is the drive's: the first read keeps the records read at start-up and
// says again what the start-up said of the file, without reading it again (here it was
// replaced by one that is not XML at all).
TEST_F(DictionaryPanel, TheFirstReadOfADriveWhoseDeviceIsShownDoesNotReadTheFileAgain) {
  const std::string path = std::string(::testing::TempDir()) + "/one_device_" + std::to_string(getpid()) + ".XML";
  auto writeFile = [&](const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
  writeFile("<D><Device Driver_ID=\"12\">"
            "<Object><Index>zz</Index><Name>bad</Name><ModbusAddr>1</ModbusAddr><DataType>UInt16</DataType><Flag>R</Flag></Object>"
            "<Object><Index>0x2000</Index><Name>Gain</Name><ModbusAddr>600</ModbusAddr><DataType>UInt16</DataType><Flag>RW</Flag></Object>"
            "</Device></D>");
  CanOpenXmlFile = path.c_str();
  ASSERT_EQ(CanOpenTreeLoad(), 0);
  EXPECT_TRUE(consoleHas("Object left out: Index \"zz\""));
  writeFile("not a dictionary");

  sim.setReg(600, 4321);
  ASSERT_EQ(readAll(), 0);
  std::remove(path.c_str());
  EXPECT_TRUE(consoleHas("Object left out: Index \"zz\"")) << "said again after the console was cleared";
  EXPECT_TRUE(consoleHas("CANopen dictionary: Device 0x12 for the drive's model code (1 objects)"));
  EXPECT_FALSE(consoleHas("not an XML file"));
  ASSERT_EQ(items(), 1);
  EXPECT_EQ(value("0x2000:00"), "4321");
}

TEST_F(DictionaryPanel, OneRequestPerObjectWithTheWidthOfItsType) {
  ASSERT_EQ(CanOpenTreeLoad(), 0);
  ASSERT_EQ(readAll(), 0);  // chooses the drive's device
  int withAddress = 0;
  CoForEachRecord([&](const auto& r, int) { withAddress += r.ModbusAddr >= 0; });
  const uint64_t before = sim.requestCount();
  ASSERT_EQ(readAll(), 0);
  EXPECT_EQ(sim.requestCount() - before, static_cast<uint64_t>(withAddress) + 1) << "one more for the model code";
  // The last record with a register is a UInt32 sub-item at 1325: one request of two registers.
  const std::vector<uint8_t> last = sim.lastRequest();
  ASSERT_GE(last.size(), 6u);
  EXPECT_EQ(last[1], 0x03);
  EXPECT_EQ(last[2] << 8 | last[3], 1325);
  EXPECT_EQ(last[4] << 8 | last[5], 2);
}

TEST_F(DictionaryPanel, AFailedReadLeavesNoOldValues) {
  ASSERT_EQ(CanOpenTreeLoad(), 0);
  ASSERT_EQ(readAll(), 0);
  ASSERT_EQ(value("0x2000:00"), "0") << "the drive's default";

  sim.inject({drivesim::FaultKind::Silence, 1});
  ASSERT_EQ(readAll(), 0);
  const auto lines = console();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0], "All parameters were read successfully");
  EXPECT_NE(lines[0].find("timeout"), std::string::npos) << lines[0];
  for (int k = 0; k < items(); ++k) EXPECT_EQ(cell(k, 5), "") << cell(k, 0);

  // Failing half-way: the model code and the first four records with a register are read, the
  // fifth (0x2001) gets no reply. What was read shows; nothing after it shows an old value.
  sim.setReg(600, 77);
  sim.setReg(601, 88);
  ASSERT_EQ(readAll(), 0);
  ASSERT_EQ(value("0x2001:00"), "88");
  sim.setReg(600, 78);
  sim.inject({drivesim::FaultKind::Silence, 1, 0, 1, 0x01, 5});
  ASSERT_EQ(readAll(), 0);
  EXPECT_NE(console().at(0).find("timeout"), std::string::npos) << console().at(0);
  EXPECT_EQ(value("0x1018:02"), "300");
  EXPECT_EQ(value("0x2000:00"), "78");
  EXPECT_EQ(value("0x2001:00"), "");
  EXPECT_EQ(value("0x6041:00"), "");

  // Without a link: said so, no success line, and still no values.
  ComConnected = 0;
  ASSERT_EQ(readAll(), 0);
  EXPECT_EQ(console().at(0), "ERROR! Com no Connect!");
  EXPECT_EQ(value("0x2000:00"), "");
}

TEST_F(DictionaryPanel, BusTakenByAnotherOperation) {
  ASSERT_EQ(CanOpenTreeLoad(), 0);
  BusBusy = 1;
  const uint64_t before = sim.requestCount();
  EXPECT_EQ(ReadAllCanOpenReg(), -1);
  EXPECT_EQ(console().at(0), "Bus busy, wait timeout");
  EXPECT_EQ(write(600, CO_UINT16, 1), -1);
  EXPECT_EQ(sim.requestCount(), before);
  EXPECT_EQ(BusBusy.load(), 1) << "left to its holder";
}

TEST_F(DictionaryPanel, DoubleClickOpensTheWriteDialogAndTheCloseBoxesHide) {
  ASSERT_EQ(CanOpenTreeLoad(), 0);
  ASSERT_EQ(readAll(), 0);
  DisplayPanel(CanOpenWritePanel);
  hl::Enter(CanOpenWritePanel, COWRITE_VALUE, 1234);
  HidePanel(CanOpenWritePanel);

  ASSERT_EQ(hl::DoubleClickTreeItem(CanOpenPanel, CANOPEN_TREE, itemOf("0x6041:00")), 0);
  EXPECT_FALSE(shown(CanOpenWritePanel)) << "read-only";
  ASSERT_EQ(hl::DoubleClickTreeItem(CanOpenPanel, CANOPEN_TREE, itemOf("0x2010:00")), 0);
  ASSERT_TRUE(shown(CanOpenWritePanel));
  EXPECT_EQ(hl::CtrlText(CanOpenWritePanel, COWRITE_ADDR), "460");
  int type = -1;
  GetCtrlIndex(CanOpenWritePanel, COWRITE_TYPE, &type);
  EXPECT_EQ(type, CO_INT32);
  EXPECT_EQ(hl::CtrlText(CanOpenWritePanel, COWRITE_VALUE), "1234") << "the value is kept";

  // A double click beside the items does nothing, and does not act on the item clicked before.
  HidePanel(CanOpenWritePanel);
  int ret = 0;
  CallCtrlCallback(CanOpenPanel, CANOPEN_TREE, EVENT_LEFT_DOUBLE_CLICK, 5000, 20, &ret);
  EXPECT_FALSE(shown(CanOpenWritePanel));

  // The Close buttons and the close boxes hide the dialog and the panel.
  for (auto close : {+[] { return hl::Press(CanOpenWritePanel, COWRITE_CLOSE); }, +[] { return hl::Close(CanOpenWritePanel); }}) {
    DisplayPanel(CanOpenWritePanel);
    ASSERT_EQ(close(), 0);
    EXPECT_FALSE(shown(CanOpenWritePanel));
  }
  for (auto close : {+[] { return hl::Press(CanOpenPanel, CANOPEN_CLOSE); }, +[] { return hl::Close(CanOpenPanel); }}) {
    DisplayPanel(CanOpenPanel);
    ASSERT_EQ(close(), 0);
    EXPECT_FALSE(shown(CanOpenPanel));
  }
}

TEST_F(DictionaryPanel, WritesOfEveryTypeReadBack) {
  ASSERT_EQ(CanOpenTreeLoad(), 0);
  struct Case {
    const char* label;
    int addr;
    int type;
    int value;
    std::vector<uint16_t> words;
    uint8_t function;
    const char* shown;
  } cases[] = {
      {"0x2000:00", 600, CO_UINT16, 65535, {0xFFFF}, 0x06, "65535"},
      {"0x2011:00", 462, CO_INT16, -32768, {0x8000}, 0x06, "-32768"},
      {"0x2012:00", 1500, CO_UINT32, 2147483647, {0xFFFF, 0x7FFF}, 0x10, "2147483647"},
      {"0x2010:00", 460, CO_INT32, -2, {0xFFFE, 0xFFFF}, 0x10, "-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(write(c.addr, c.type, c.value), 0) << console().at(0);
    EXPECT_NE(console().at(0).find("ModbusAddr:" + std::to_string(c.addr) + " Value:" + std::to_string(c.value) +
                                   " Write success!"),
              std::string::npos)
        << console().at(0);
    EXPECT_EQ(sim.lastRequest().at(1), c.function);
    for (size_t k = 0; k < c.words.size(); ++k) EXPECT_EQ(sim.reg(c.addr + static_cast<int>(k)), c.words[k]);
    ASSERT_EQ(readAll(), 0);
    EXPECT_EQ(value(c.label), c.shown);
  }
}

// What cannot be written is refused before anything is sent, with the reason.
TEST_F(DictionaryPanel, WritesThatCannotFitAreRefused) {
  ASSERT_EQ(CanOpenTreeLoad(), 0);
  struct Case {
    int addr;
    int type;
    int value;
    const char* why;
  } cases[] = {
      {600, CO_UINT16, 65536, "Value:65536 does not fit: UInt16 takes 0 to 65535; nothing was written"},
      {600, CO_UINT16, -1, "Value:-1 does not fit: UInt16 takes 0 to 65535"},
      {462, CO_INT16, 32768, "Value:32768 does not fit: Int16 takes -32768 to 32767"},
      {50000, CO_UINT16, 1, "ModbusAddr:50000 is a register past the last one, 49999; nothing was written"},
      {65535, CO_INT16, 1, "ModbusAddr:65535 is a register past the last one"},
      {49999, CO_INT32, 1, "ModbusAddr:49999 is a 32-bit value whose high word would lie past the last register"},
  };
  sim.setReg(600, 7);
  const uint64_t before = sim.requestCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(write(c.addr, c.type, c.value), -1);
    EXPECT_NE(console().at(0).find(c.why), std::string::npos) << console().at(0);
  }
  EXPECT_EQ(sim.requestCount(), before);
  EXPECT_EQ(sim.reg(600), 7);

  // Without a link the write says so.
  ComConnected = 0;
  EXPECT_EQ(write(600, CO_UINT16, 1), -1);
  EXPECT_EQ(console().at(0), "ERROR! Com no Connect!");
}

TEST_F(DictionaryPanel, AMotionShowsInTheValues) {
  ASSERT_EQ(CanOpenTreeLoad(), 0);
  ASSERT_EQ(readAll(), 0);
  ASSERT_EQ(write(1210, CO_UINT16, 3), 0);  // start a test motion (a jog, which runs until stopped)
  // The drive ramps the speed up; a later read shows a position that has moved.
  std::string first, later;
  for (int k = 0; k < 200 && first == later; ++k) {
    ASSERT_EQ(readAll(), 0);
    if (first.empty()) first = value("0x6064:00");
    later = value("0x6064:00");
  }
  EXPECT_NE(first, later);
  ASSERT_EQ(write(1210, CO_UINT16, 0), 0);
}

TEST_F(DictionaryPanel, AddToTheLiveMonitor) {
  ASSERT_EQ(CanOpenTreeLoad(), 0);
  ASSERT_EQ(readAll(), 0);
  HidePanel(MonitorPanel);
  auto add = [](const std::string& label) {
    const int item = itemOf(label);
    EXPECT_GE(item, 0) << label;
    EXPECT_EQ(hl::RightClickTreeItem(CanOpenPanel, CANOPEN_TREE, item), 0);
    return hl::ChooseCtrlMenuItem(CanOpenPanel, CANOPEN_TREE, CanOpenWatchMenuItem);
  };
  auto row = [](int r) {
    char name[64] = "", type[32] = "";
    unsigned short reg = 0;
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(1, r), &reg);
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(2, r), name);
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(3, r), type);
    return std::to_string(reg) + " " + name + " " + type;
  };
  auto rows = [] {
    int n = 0;
    GetNumTableRows(MonitorPanel, MONITOR_TABLE, &n);
    return n;
  };

  ASSERT_EQ(add("0x2010:00"), 0);  // an object
  EXPECT_TRUE(shown(MonitorPanel));
  ASSERT_EQ(add("0x1018:02"), 0);  // a sub-item
  ASSERT_EQ(add("0x2012:00"), 0);  // an unsigned 32-bit object is watched as signed
  ASSERT_EQ(rows(), 3);
  EXPECT_EQ(row(1), "460 Test move distance 3-Int32");
  EXPECT_EQ(row(2), "2 Firmware version 0-UInt16");
  EXPECT_EQ(row(3), "1500 Scratch pair 3-Int32");
  EXPECT_TRUE(view->Popups().empty());

  // The same register again, and an object without a register: a pop-up each, no row.
  ASSERT_EQ(add("0x2010:00"), 0);
  ASSERT_EQ(add("0x1018:00"), 0);
  EXPECT_EQ(rows(), 3);
  const auto popups = view->Popups();
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[0].request.title, "错误！");
  EXPECT_EQ(popups[0].request.text, "表格中已存在该项");
  EXPECT_EQ(popups[1].request.text, "Modbus地址为NULL");

  // A right click beside the items leaves nothing for the command to add.
  int ret = 0;
  CallCtrlCallback(CanOpenPanel, CANOPEN_TREE, EVENT_RIGHT_CLICK, 5000, 20, &ret);
  ASSERT_EQ(hl::ChooseCtrlMenuItem(CanOpenPanel, CANOPEN_TREE, CanOpenWatchMenuItem), 0);
  EXPECT_EQ(rows(), 3);
  EXPECT_EQ(view->Popups().size(), 2u);
}

TEST_F(DictionaryPanel, NoDictionaryFile) {
  CanOpenXmlFile = "/nonexistent/CanOpenObject.XML";
  ASSERT_EQ(CanOpenTreeLoad(), 0);
  EXPECT_EQ(items(), 0);
  EXPECT_NE(console().at(0).find("CANopen dictionary /nonexistent/CanOpenObject.XML cannot be opened"),
            std::string::npos)
      << console().at(0);
  // Nothing to read: only the model code is asked for, and the read succeeds.
  ASSERT_EQ(readAll(), 0);
  EXPECT_EQ(console().at(0), "All parameters were read successfully");
  EXPECT_EQ(items(), 0);
}

}  // namespace
