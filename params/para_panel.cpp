// The parameter panel: the group tree, the group table's editing, and the panel's set-up.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "params/pa_private.h"
#include "drive/pa_table.h"
#include "params/pa_compare.h"
#include "params/params.h"
#include "platform/userint.h"
#include "status/status.h"

int ParaPanel = 0;
int ParaWatchMenuItem = 0;
Point PaClickCell{};

namespace {

constexpr int kGroups = 11;
struct GroupText {
  const char* cn;
  const char* en;
};
// Tree item 0 is the root; items 1..11 are the groups P00..P10.
constexpr GroupText kTreeTexts[kGroups + 1] = {
    {"参数组", "Parameter groups"},      {"P00 电机与编码器", "P00 Motor and encoder"},
    {"P01 基本控制", "P01 Basic control"}, {"P02 输入输出", "P02 Inputs and outputs"},
    {"P03 位置控制", "P03 Position control"}, {"P04 速度控制", "P04 Speed control"},
    {"P05 转矩控制", "P05 Torque control"}, {"P06 增益与滤波", "P06 Gains and filters"},
    {"P07 保留", "P07 Reserved"},          {"P08 通讯", "P08 Communication"},
    {"P09 多段位置", "P09 Multi-segment position"}, {"P10 多段速度", "P10 Multi-segment speed"},
};
constexpr int kNoRowsGroup = 8;  // P07 has no rows

void DisplaySelectedGroup() {
  int index = -1;
  GetCtrlIndex(ParaPanel, PARA_TREE, &index);
  PaGroupIndex = index;
  if (index >= 0 && index <= kGroups && index != kNoRowsGroup) DisplayGroupReg(index);
}

// Writes one word of an edit; false (with the result in the console) when it failed.
bool WriteWord(int reg, uint16_t word) {
  const MbResult result = MB_WriteSigle(ComPortNum, static_cast<uint16_t>(SlaveAddr), static_cast<uint16_t>(reg), word);
  return MbReportResult(result) == MBERR_OK;
}

void StoreWord(int reg, uint16_t word) {
  PABUF[reg].value = word;
  MBReg[reg] = word;
}

// A 32-bit value whose two writes did not both succeed. A write without its reply may still have
// taken, so the drive may hold the old value, the new one, or one new word beside an old one:
// both words are read back, the record takes what the drive holds, and the console says which
// write failed. When the read-back fails too, the record keeps its value and the console says
// that the drive's is unknown.
void ReadBackPair(int reg, bool lowWritten) {
  const char* failed =
      lowWritten ? LangText("Register %d: the low word was written, the high word (register %d) was not confirmed",
                            "寄存器 %d：低位字已写入，高位字（寄存器 %d）未得到确认")
                 : LangText("Register %d: the low word was not confirmed, the high word (register %d) was not sent",
                            "寄存器 %d：低位字未得到确认，高位字（寄存器 %d）未发送");
  char part[160];
  std::snprintf(part, sizeof part, failed, reg, reg + 1);
  std::string line = part;
  const bool readBack =
      ComConnected == 1 &&
      MbReportResult(MB_Read(ComPortNum, static_cast<uint16_t>(SlaveAddr), static_cast<uint16_t>(reg), 2)) == MBERR_OK;
  if (readBack) {
    PABUF[reg].value = MBReg[reg];
    PABUF[reg + 1].value = MBReg[reg + 1];
    std::snprintf(part, sizeof part, LangText("; the drive holds %d", "；驱动器当前值为 %d"), PA_PairValue(PABUF, reg));
    line += part;
  } else {
    line += LangText("; what the drive holds could not be read back", "；无法读回驱动器当前值");
  }
  ConsoleLine(line.c_str());
}

// Sends the edit of the value cell of `row` (register `reg`). False when nothing or not all of
// it reached the drive.
bool SendEdit(int row, int reg) {
  const Point cell = MakePoint(PARA_COL_VALUE, row);
  const PA_ITEM& item = PABUF[reg];
  if (item.ring == 1) {
    // The chosen position, not the first position with the same text: some lists repeat one.
    // The item after the texts shows a number the drive holds and is no value to send.
    int position = -1;
    GetTableCellValIndex(ParaPanel, PARA_TABLE, cell, &position);
    if (position < 0 || position >= PA_EnumTextCount(reg)) return false;
    if (!WriteWord(reg, static_cast<uint16_t>(position))) return false;
    StoreWord(reg, static_cast<uint16_t>(position));
    return true;
  }
  switch (item.type) {
    case PA_UINT16: {
      unsigned short v = 0;
      if (GetTableCellVal(ParaPanel, PARA_TABLE, cell, &v) < 0 || !WriteWord(reg, v)) return false;
      StoreWord(reg, v);
      return true;
    }
    case PA_INT16: {
      short v = 0;
      if (GetTableCellVal(ParaPanel, PARA_TABLE, cell, &v) < 0) return false;
      const auto word = static_cast<uint16_t>(v);
      if (!WriteWord(reg, word)) return false;
      StoreWord(reg, word);
      return true;
    }
    case PA_INT32_L: {
      int v = 0;
      if (GetTableCellVal(ParaPanel, PARA_TABLE, cell, &v) < 0) return false;
      const auto bits = static_cast<uint32_t>(v);
      const auto low = static_cast<uint16_t>(bits & 0xFFFFu);
      const auto high = static_cast<uint16_t>(bits >> 16);
      // A high word sent after a failed low word would leave the drive with a value nobody typed.
      const bool lowWritten = WriteWord(reg, low);
      if (!lowWritten || !WriteWord(reg + 1, high)) {
        ReadBackPair(reg, lowWritten);
        return false;
      }
      StoreWord(reg, low);
      StoreWord(reg + 1, high);
      return true;
    }
    default:
      return false;
  }
}

// How the monitor polls a parameter of this type. A 32-bit parameter is watched at its low word
// as a signed value.
const char* MonitorTypeText(unsigned short type) {
  switch (type) {
    case PA_INT16: return "1-Int16";
    case PA_INT32_L:
    case PA_INT32_H: return "3-Int32";
    default: return "0-Uint16";
  }
}

}  // namespace

void TableLanguage() {
  if (LangIsEnglish()) PABUF = PABUF_EN;
  if (LangIsChinese()) PABUF = PABUF_CN;
}

void InitParaPanel() {
  ParaPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_PARA);
  if (ParaPanel <= 0) return;
  InsertTreeItem(ParaPanel, PARA_TREE, VAL_SIBLING, -1, VAL_LAST, kTreeTexts[0].cn);
  for (int g = 1; g <= kGroups; ++g) InsertTreeItem(ParaPanel, PARA_TREE, VAL_CHILD, 0, VAL_LAST, kTreeTexts[g].cn);
  HideBuiltInCtrlMenuItem(ParaPanel, PARA_TABLE, -4);
  ParaWatchMenuItem = NewCtrlMenuItem(ParaPanel, PARA_TABLE, "添加至监控界面", -1, CustomMenu_AddWatch, nullptr);
  SetCtrlIndex(ParaPanel, PARA_TREE, 1);
}

void InitParaLang() {
  TableLanguage();
  InitPAComparePanel();  // its table is built from the table just chosen
  if (LangIsEnglish())
    for (int i = 0; i <= kGroups; ++i)
      SetTreeCellAttribute(ParaPanel, PARA_TREE, i, 0, ATTR_LABEL_TEXT, kTreeTexts[i].en);
  SetCtrlAttribute(ParaPanel, PARA_TREE, ATTR_TREE_EDITABLE_LABELS, 0);
  SetCtrlAttribute(ParaPanel, PARA_TREE, ATTR_TREE_AUTO_EXPAND, 1);
  for (int builtIn : {-4, -5, -6}) HideBuiltInCtrlMenuItem(ParaPanel, PARA_TREE, builtIn);
  SetCtrlIndex(ParaPanel, PARA_TREE, 1);
  GetCtrlIndex(ParaPanel, PARA_TREE, &PaGroupIndex);
}

int ShowParaPanel() {
  const int read = ReadAllRegFromDRV();
  DisplaySelectedGroup();
  return read;
}

int ParaTreeCB(int, int, int event, void*, int, int) {
  if (event == EVENT_VAL_CHANGED && PaTableBusy == 0) DisplaySelectedGroup();
  return 0;
}
TORVEXA_CALLBACK(ParaTreeCB);

int PASettingCB(int panel, int control, int event, void*, int eventData1, int eventData2) {
  if (event == EVENT_RIGHT_CLICK) {
    Point cell{};
    GetTableCellFromPoint(panel, control, MakePoint(eventData2, eventData1), &cell, nullptr);
    PaClickCell = cell;
    if (cell.x > 0 && cell.y > 0) SetTableSelection(panel, control, MakeRect(cell.y, cell.x, 1, 1));
    return 0;
  }
  if (event != EVENT_COMMIT || eventData2 != PARA_COL_VALUE) return 0;
  const int row = eventData1;
  int rows = 0;
  GetNumTableRows(ParaPanel, PARA_TABLE, &rows);
  if (row < 1 || row > rows) return 0;
  unsigned short reg = 0;
  if (GetTableCellVal(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_REG, row), &reg) < 0 || reg >= PARAM_REG_COUNT) return 0;
  const PA_ITEM& item = PABUF[reg];
  bool sent = false;
  if (item.rw == 1 && ComConnected == 1) {
    RefreshSlaveAddr();
    sent = SendEdit(row, reg);
  }
  // The cell shows what the drive holds, not a value that did not reach it.
  if (!sent) PA_ShowValueCell(row, reg);
  return 0;
}
TORVEXA_CALLBACK(PASettingCB);

void CustomMenu_AddWatch(int, int, int, void*) {
  int visible = 0;
  GetPanelAttribute(MonitorPanel, ATTR_VISIBLE, &visible);
  if (!visible) DisplayPanel(MonitorPanel);
  // The menu was opened beside the rows (or on a row a later display removed): nothing to add.
  int rows = 0;
  GetNumTableRows(ParaPanel, PARA_TABLE, &rows);
  if (PaClickCell.y < 1 || PaClickCell.y > rows) return;
  unsigned short reg = 0;
  if (GetTableCellVal(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_REG, PaClickCell.y), &reg) < 0 || reg >= PARAM_REG_COUNT)
    return;
  if (Monitor_HasRegister(reg)) {
    MessagePopup("提示！", "表格中已存在该项");
    return;
  }
  const PA_ITEM& item = PABUF[reg];
  const auto watched = static_cast<uint16_t>(item.type == PA_INT32_H ? reg - 1 : reg);
  Monitor_AddRow(watched, item.name, MonitorTypeText(item.type));
}

int closePapanel(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HidePanel(ParaPanel);
  return 0;
}
TORVEXA_CALLBACK(closePapanel);

// The window's close box closes the panel as its close button does.
int ParaPanelCB(int, int event, void*, int, int) {
  if (event == EVENT_CLOSE) HidePanel(ParaPanel);
  return 0;
}
TORVEXA_CALLBACK(ParaPanelCB);
