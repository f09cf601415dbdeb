// The dictionary panel: the tree of objects and their sub-indexes, the add-to-monitor command and
// the double click that opens the write dialog.
#include <cstdio>
#include <cstring>

#include "Torvexa.h"
#include "canopen/canopen.h"
#include "canopen/co_internal.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "status/status.h"

int CanOpenPanel = 0;
int CanOpenWritePanel = 0;
// The tree item last right-clicked or double-clicked; -1 when that click was beside the items.
int CanOpenTreeItem = 0;
int CoRecordsRead = 0;
int CanOpenWatchMenuItem = 0;

namespace {

constexpr int CANOPEN_COL_NAME = 1;
constexpr int CANOPEN_COL_ADDR = 2;
constexpr int CANOPEN_COL_TYPE = 3;
constexpr int CANOPEN_COL_ACCESS = 4;
constexpr int CANOPEN_COL_VALUE = 5;

constexpr const char* kTypeNames[] = {"UInt16", "Int16", "UInt32", "Int32"};

const char* typeName(uint16_t dataType) { return dataType < 4 ? kTypeNames[dataType] : kTypeNames[CO_UINT16]; }

void setCell(int item, int column, const char* text) {
  SetTreeCellAttribute(CanOpenPanel, CANOPEN_TREE, item, column, ATTR_LABEL_TEXT, text);
}

std::string cell(int item, int column) {
  char text[CO_NAME_SIZE + 16] = "";
  GetTreeCellAttribute(CanOpenPanel, CANOPEN_TREE, item, column, ATTR_LABEL_TEXT, text);
  return text;
}

template <typename Record>
void setColumns(int item, const Record& r) {
  char addr[16];
  if (r.ModbusAddr == CO_ADDR_NONE) std::snprintf(addr, sizeof addr, "NULL");
  else std::snprintf(addr, sizeof addr, "%d", r.ModbusAddr);
  setCell(item, CANOPEN_COL_NAME, r.Name);
  setCell(item, CANOPEN_COL_ADDR, addr);
  setCell(item, CANOPEN_COL_TYPE, typeName(r.DataType));
  setCell(item, CANOPEN_COL_ACCESS, r.Flag == 1 ? "RW" : "R");
}

// The value of a record as the tree shows it: 32-bit types as one signed 32-bit number.
template <typename Record>
long long recordValue(const Record& r) {
  const int a = r.ModbusAddr;
  switch (r.DataType) {
    case CO_INT16: return static_cast<int16_t>(MBReg[a].load());
    case CO_UINT32:
    case CO_INT32: return static_cast<int32_t>(MBReg[a].load() | static_cast<uint32_t>(MBReg[a + 1].load()) << 16);
    default: return MBReg[a].load();
  }
}

// The item under the mouse of a tree event (y in event data 1, x in event data 2); -1 beside
// the items.
int itemAt(int panel, int control, int eventData1, int eventData2) {
  int index = -1;
  if (GetIndexFromPoint(panel, control, MakePoint(eventData2, eventData1), &index, nullptr, nullptr) < 0) return -1;
  return index;
}

bool noAddress(const std::string& addr) { return addr == "NULL" || addr == "null"; }

}  // namespace

// The tree's context command: the item last right-clicked goes to the live monitor.
void TreeItem_AddWatch(int panel, int control, int menuItem, void* callbackData) {
  // The menu was opened beside the items: there is nothing to add.
  if (CanOpenTreeItem < 0) return;
  const std::string addr = cell(CanOpenTreeItem, CANOPEN_COL_ADDR);
  if (noAddress(addr)) {
    MessagePopup("错误！", "Modbus地址为NULL");
    return;
  }
  int64_t a = 0;
  CoScanDec(addr, &a);
  const auto reg = static_cast<uint16_t>(a);
  if (Monitor_HasRegister(reg)) {
    MessagePopup("错误！", "表格中已存在该项");
    return;
  }
  int visible = 0;
  GetPanelAttribute(MonitorPanel, ATTR_VISIBLE, &visible);
  if (!visible) DisplayPanel(MonitorPanel);
  // Both 32-bit types are watched as signed 32-bit values at their low word.
  const std::string type = cell(CanOpenTreeItem, CANOPEN_COL_TYPE);
  const char* monitorType = type == "Int16"                         ? "1-Int16"
                            : type == "UInt32" || type == "Int32" ? "3-Int32"
                                                                    : "0-UInt16";
  Monitor_AddRow(reg, cell(CanOpenTreeItem, CANOPEN_COL_NAME).c_str(), monitorType);
}

void InitCanOpenParaPanel() {
  CanOpenPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_CANOPEN);
  CanOpenWritePanel = LoadPanel(CanOpenPanel, UIR_FILE, PANEL_COWRITE);
  SetCtrlAttribute(CanOpenPanel, CANOPEN_TREE, ATTR_TREE_FULL_ROW_SELECT, 1);
  HideBuiltInCtrlMenuItem(CanOpenPanel, CANOPEN_TREE, -4);
  CanOpenWatchMenuItem = NewCtrlMenuItem(CanOpenPanel, CANOPEN_TREE, "添加至监控界面", -1, TreeItem_AddWatch, nullptr);
}

int CanOpen_ObjectShowTree() {
  ClearListCtrl(CanOpenPanel, CANOPEN_TREE);
  CoRecordsRead = 0;
  char label[48];
  int object = -1;
  for (const CanOpenObject& o : CanOpenObjects) {
    std::snprintf(label, sizeof label, "0x%x:00", o.Index);
    object = InsertTreeItem(CanOpenPanel, CANOPEN_TREE, VAL_SIBLING, object, VAL_NEXT, label);
    setColumns(object, o);
    int sub = -1;
    for (const CanOpenSubItem& s : o.SubItems) {
      std::snprintf(label, sizeof label, "0x%x:0%u", o.Index, s.SubIndex);
      sub = sub < 0 ? InsertTreeItem(CanOpenPanel, CANOPEN_TREE, VAL_CHILD, object, VAL_LAST, label)
                    : InsertTreeItem(CanOpenPanel, CANOPEN_TREE, VAL_SIBLING, sub, VAL_NEXT, label);
      setColumns(sub, s);
    }
  }
  return 0;
}

int CanOpenRegShowToTree() {
  int items = 0;
  GetNumListItems(CanOpenPanel, CANOPEN_TREE, &items);
  if (items <= 0) return 0;
  // Records the last read did not reach show nothing rather than a value from before.
  CoForEachRecord([&](const auto& r, int item) {
    if (r.ModbusAddr < 0 || item >= items) return;
    char text[16] = "";
    if (item < CoRecordsRead) std::snprintf(text, sizeof text, "%lld", recordValue(r));
    setCell(item, CANOPEN_COL_VALUE, text);
  });
  return 0;
}

int CanOpenParaTree(int panel, int control, int event, void* callbackData, int eventData1, int eventData2) {
  if (event != EVENT_RIGHT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  CanOpenTreeItem = itemAt(panel, control, eventData1, eventData2);
  if (event != EVENT_LEFT_DOUBLE_CLICK || CanOpenTreeItem < 0) return 0;
  const std::string addr = cell(CanOpenTreeItem, CANOPEN_COL_ADDR);
  if (cell(CanOpenTreeItem, CANOPEN_COL_ACCESS) != "RW" || noAddress(addr)) return 0;
  int64_t a = 0;
  CoScanDec(addr, &a);
  SetCtrlVal(CanOpenWritePanel, COWRITE_ADDR, static_cast<unsigned short>(a));
  const std::string type = cell(CanOpenTreeItem, CANOPEN_COL_TYPE);
  for (int t = 0; t < 4; ++t)
    if (type == kTypeNames[t]) SetCtrlIndex(CanOpenWritePanel, COWRITE_TYPE, t);
  DisplayPanel(CanOpenWritePanel);
  return 0;
}
TORVEXA_CALLBACK(CanOpenParaTree);

// The close box of the dictionary panel and of its write dialog hides the panel, as their Close
// buttons do.
int CanOpenPanelCB(int panel, int event, void* callbackData, int eventData1, int eventData2) {
  if (event == EVENT_CLOSE) HidePanel(panel);
  return 0;
}
TORVEXA_CALLBACK(CanOpenPanelCB);

int CanOpenForm_ButtonClick(int panel, int control, int event, void* callbackData, int eventData1, int eventData2) {
  if (event != EVENT_COMMIT) return 0;
  if (control == CANOPEN_CLOSE) HidePanel(CanOpenPanel);
  if (control == CANOPEN_READ_ALL) {
    if (ReadAllCanOpenReg() == 0) ConsoleLine("All parameters were read successfully");
    CanOpenRegShowToTree();
  }
  return 0;
}
TORVEXA_CALLBACK(CanOpenForm_ButtonClick);
