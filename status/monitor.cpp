// The live monitor's table, its buttons, its context menu and the Add and Delete dialogs.
#include <algorithm>
#include <mutex>

#include "Torvexa.h"
#include "common/common.h"
#include "drive/pa_table.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "status/monitor.h"
#include "status/status.h"

int MonitorPanel = 0;
int MonitorAddPanel = 0;
int MonitorDeletePanel = 0;

namespace {

constexpr const char* kDuplicateTitle = "提示！";
constexpr const char* kDuplicateText = "表格中已存在该项";
constexpr const char* kReservedName = "rsvd";

// Guards rowIds, which pairs each table row with its identity. Held around every change to the
// rows and around a poll pass's look at one row and its write of the value column, so that a row
// deleted on the main thread never receives another row's value.
std::mutex rowsMutex;
std::vector<uint64_t> rowIds;
uint64_t lastRowId = 0;

Point valueCell(int row) { return MakePoint(MONITOR_COL_VALUE, row); }

int tableRows() {
  int rows = 0;
  GetNumTableRows(MonitorPanel, MONITOR_TABLE, &rows);
  return rows;
}

void setValueFormat(int format, const char* columnTitle) {
  const int rows = tableRows();
  for (int r = 1; r <= rows; ++r)
    SetTableCellAttribute(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_VALUE, r), ATTR_FORMAT, format);
  SetTableColumnAttribute(MonitorPanel, MONITOR_TABLE, MONITOR_COL_VALUE, ATTR_FORMAT, format);
  SetTableColumnAttribute(MonitorPanel, MONITOR_TABLE, MONITOR_COL_VALUE, ATTR_LABEL_TEXT, columnTitle);
}

void CustomMenu_Add(int, int, int, void*) { DisplayPanel(MonitorAddPanel); }
void CustomMenu_Delete(int, int, int, void*) { DisplayPanel(MonitorDeletePanel); }
// The value column's title and the running indicator's label in the interface's language (the
// language file gives the English ones at load).

void CustomMenu_Decimal(int, int, int, void*) {
  setValueFormat(VAL_DECIMAL_FORMAT, LangText("Value (Dec)", "值(Dec)"));
}
void CustomMenu_Hexadecimal(int, int, int, void*) {
  setValueFormat(VAL_HEX_FORMAT, LangText("Value (Hex)", "值(Hex)"));
}

void addFromDialog() {
  uint16_t reg = 0;
  GetCtrlVal(MonitorAddPanel, MONADD_REG, &reg);
  if (Monitor_HasRegister(reg)) {
    MessagePopup(kDuplicateTitle, kDuplicateText);
    return;
  }
  int index = 0;
  char typeText[64] = "";
  GetCtrlIndex(MonitorAddPanel, MONADD_TYPE, &index);
  GetLabelFromIndex(MonitorAddPanel, MONADD_TYPE, index, typeText);
  const char* name = reg < PABUF_NUM ? PABUF[reg].name : kReservedName;
  Monitor_AddRow(reg, name, typeText);
}

void deleteFromDialog() {
  uint16_t row = 0;
  GetCtrlVal(MonitorDeletePanel, MONDEL_ROW, &row);
  if (row >= 1 && row <= tableRows()) MonitorDeleteRow(row);
}

}  // namespace

// --- Rows ---------------------------------------------------------------------------------------

int MonitorTypeOf(const char* typeText) {
  const int type = typeText[0] - '0';
  return type >= MON_UINT16 && type <= MON_INT32 ? type : -1;
}

long long MonitorValue(int type, uint16_t low, uint16_t high) {
  const uint32_t both = uint32_t(high) << 16 | low;
  switch (type) {
    case MON_INT16: return int16_t(low);
    case MON_UINT32: return both;
    case MON_INT32: return int32_t(both);
    default: return low;
  }
}

int MonitorRowCount() {
  std::lock_guard lock(rowsMutex);
  return int(rowIds.size());
}

bool MonitorReadRow(int row, MonitorRow* out) {
  std::lock_guard lock(rowsMutex);
  if (row < 1 || row > int(rowIds.size())) return false;
  char type[256] = "";
  out->id = rowIds[row - 1];
  GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_ADDR, row), &out->reg);
  GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_TYPE, row), type);
  out->type = type;
  return true;
}

void MonitorShowValue(int row, long long value, bool current) {
  // A row's value cell stays a blank text until its first reading.
  SetTableCellAttribute(MonitorPanel, MONITOR_TABLE, valueCell(row), ATTR_CELL_TYPE, VAL_CELL_NUMERIC);
  SetTableCellVal(MonitorPanel, MONITOR_TABLE, valueCell(row), value);
  SetTableCellAttribute(MonitorPanel, MONITOR_TABLE, valueCell(row), ATTR_DIMMED, current ? 0 : 1);
}

void MonitorWriteValues(const std::vector<MonitorReading>& readings) {
  std::lock_guard lock(rowsMutex);
  for (size_t r = 0; r < rowIds.size(); ++r) {
    const auto found = std::find_if(readings.begin(), readings.end(),
                                    [&](const MonitorReading& m) { return m.id == rowIds[r]; });
    if (found == readings.end()) continue;
    const int row = int(r + 1);
    if (found->read) MonitorShowValue(row, found->value, found->current);
    else SetTableCellAttribute(MonitorPanel, MONITOR_TABLE, valueCell(row), ATTR_DIMMED, found->current ? 0 : 1);
  }
}

void MonitorDimValues() {
  std::lock_guard lock(rowsMutex);
  if (rowIds.empty()) return;
  SetTableCellRangeAttribute(MonitorPanel, MONITOR_TABLE, MakeRect(1, MONITOR_COL_VALUE, int(rowIds.size()), 1),
                             ATTR_DIMMED, 1);
}

void MonitorDeleteRow(int row) {
  std::lock_guard lock(rowsMutex);
  if (row < 1 || row > int(rowIds.size())) return;
  DeleteTableRows(MonitorPanel, MONITOR_TABLE, row, 1);
  rowIds.erase(rowIds.begin() + (row - 1));
}

namespace {
void appendRowLocked(uint16_t reg, const char* name, const char* typeText) {
  // The new cells take their column's kind: the register an unsigned 16-bit number, the name and
  // type texts, the value a 64-bit number in the format the context menu chose last.
  InsertTableRows(MonitorPanel, MONITOR_TABLE, -1, 1, VAL_USE_MASTER_CELL_TYPE);
  const int row = int(rowIds.size()) + 1;
  SetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_ADDR, row), reg);
  SetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_NAME, row), name);
  SetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_TYPE, row), typeText);
  // Blank, not 0, until the row is read.
  SetTableCellAttribute(MonitorPanel, MONITOR_TABLE, valueCell(row), ATTR_CELL_TYPE, VAL_CELL_STRING);
  SetTableCellVal(MonitorPanel, MONITOR_TABLE, valueCell(row), "");
  rowIds.push_back(++lastRowId);
}
}  // namespace

void MonitorAppendRow(uint16_t reg, const char* name, const char* typeText) {
  std::lock_guard lock(rowsMutex);
  appendRowLocked(reg, name, typeText);
}

void MonitorReplaceRows(const std::vector<MonitorListRow>& rows) {
  std::lock_guard lock(rowsMutex);
  DeleteTableRows(MonitorPanel, MONITOR_TABLE, 1, VAL_TO_END);
  rowIds.clear();
  for (const MonitorListRow& row : rows) appendRowLocked(row.reg, row.name.c_str(), row.type.c_str());
}

std::vector<MonitorListRow> MonitorListRows() {
  std::lock_guard lock(rowsMutex);
  std::vector<MonitorListRow> rows(rowIds.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    // A loaded line holds at most MONITOR_LIST_MAX_LINE bytes, and a byte of GBK grows to at most
    // three in UTF-8 (0x80, the euro sign). A text the buffer cuts is longer than that, so still
    // too long for a line, and the save refuses it rather than writing it cut.
    char text[3 * MONITOR_LIST_MAX_LINE + 8] = "";
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_ADDR, int(r + 1)), &rows[r].reg);
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_NAME, int(r + 1)), text);
    rows[r].name = text;
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_TYPE, int(r + 1)), text);
    rows[r].type = text;
  }
  return rows;
}

bool Monitor_HasRegister(uint16_t reg) {
  std::lock_guard lock(rowsMutex);
  for (size_t r = 1; r <= rowIds.size(); ++r) {
    uint16_t rowReg = 0;
    GetTableCellVal(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_ADDR, int(r)), &rowReg);
    if (rowReg == reg) return true;
  }
  return false;
}

bool Monitor_AddRow(uint16_t reg, const char* name, const char* typeText) {
  if (MonitorRowCount() >= MONITOR_MAX_ROWS) {
    MessagePopup(LangText("Note", "提示！"),
                 LangText("The monitor table is full: it holds 200 rows at most.", "监控表格已满，最多 200 项。"));
    return false;
  }
  MonitorAppendRow(reg, name, typeText);
  return true;
}

// --- The panel ----------------------------------------------------------------------------------

void InitMonitorPanel() {
  MonitorPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_MONITOR);
  MonitorAddPanel = LoadPanel(MonitorPanel, UIR_FILE, PANEL_MONADD);
  MonitorDeletePanel = LoadPanel(MonitorPanel, UIR_FILE, PANEL_MONDEL);
  for (int builtIn : {-2, -3, -4}) HideBuiltInCtrlMenuItem(MonitorPanel, MONITOR_TABLE, builtIn);
  NewCtrlMenuItem(MonitorPanel, MONITOR_TABLE, "Add", -1, CustomMenu_Add, nullptr);
  NewCtrlMenuItem(MonitorPanel, MONITOR_TABLE, "Delete", -1, CustomMenu_Delete, nullptr);
  NewCtrlMenuItem(MonitorPanel, MONITOR_TABLE, "Decimal", -1, CustomMenu_Decimal, nullptr);
  NewCtrlMenuItem(MonitorPanel, MONITOR_TABLE, "Hexadecimal", -1, CustomMenu_Hexadecimal, nullptr);
  AddLinkWorker(Monitor_StopPolling);
  std::lock_guard lock(rowsMutex);
  rowIds.assign(size_t(tableRows()), 0);
  for (uint64_t& id : rowIds) id = ++lastRowId;
}

void ShowMonitorRunning(bool on) {
  SetCtrlVal(MonitorPanel, MONITOR_RUNNING, on ? 1 : 0);
  const char* label = LangIsEnglish() ? (on ? "Monitoring" : "Not monitoring") : (on ? "监控中" : "未监控");
  SetCtrlAttribute(MonitorPanel, MONITOR_RUNNING, ATTR_LABEL_TEXT, label);
}

int MonitorTable(int panel, int control, int event, void*, int eventData1, int eventData2) {
  if (event != EVENT_RIGHT_CLICK) return 0;
  Point cell{};
  GetTableCellFromPoint(panel, control, MakePoint(eventData2, eventData1), &cell, nullptr);
  if (cell.x > 0 && cell.y > 0) SetTableSelection(panel, control, MakeRect(cell.y, cell.x, 1, 1));
  return 0;
}
TORVEXA_CALLBACK(MonitorTable);

namespace {

void closeMonitor() {
  MonitorStopFlag = 1;
  ShowMonitorRunning(false);
  SetCtrlAttribute(MainPanel, MAIN_MONITOR_TIMER, ATTR_ENABLED, 0);
  HidePanel(MonitorPanel);
}

}  // namespace

int Monitor_ButtonClick(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  switch (control) {
    case MONITOR_CLOSE: closeMonitor(); break;
    case MONITOR_STOP:
      MonitorStopFlag = 1;
      ShowMonitorRunning(false);
      break;
    case MONITOR_LOAD: LoadMonitorParaFromFile(); break;
    case MONITOR_SAVE: SaveMonitorParaToFile(); break;
    case MONITOR_START: StartMonitorPolling(); break;
    default: break;
  }
  return 0;
}
TORVEXA_CALLBACK(Monitor_ButtonClick);

int OkCallback(int panel, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (panel == MonitorAddPanel) addFromDialog();
  if (panel == MonitorDeletePanel) deleteFromDialog();
  return 0;
}
TORVEXA_CALLBACK(OkCallback);

int QuitCallback(int panel, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT && (panel == MonitorAddPanel || panel == MonitorDeletePanel)) HidePanel(panel);
  return 0;
}
TORVEXA_CALLBACK(QuitCallback);

// The close box and Escape do what the Close buttons do: the monitor's stops polling as it hides,
// a dialog's hides the dialog.
int MonitorPanelCB(int, int event, void*, int, int) {
  if (event == EVENT_CLOSE) closeMonitor();
  return 0;
}
TORVEXA_CALLBACK(MonitorPanelCB);

int MonitorDialogCB(int panel, int event, void*, int, int) {
  if (event == EVENT_CLOSE) HidePanel(panel);
  return 0;
}
TORVEXA_CALLBACK(MonitorDialogCB);
