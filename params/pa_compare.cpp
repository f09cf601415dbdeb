// The parameter comparison. The table's rows are fixed at start-up; a comparison rewrites the
// two value columns, highlights the differing rows and lists them for the step buttons.
#include "params/pa_compare.h"

#include <cstdio>
#include <cstring>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "params/pa_private.h"
#include "params/params.h"
#include "platform/userint.h"

int PaComPanel = 0;
uint16_t PaFile1Buf[PABUF_NUM];
uint16_t PaFile2Buf[PABUF_NUM];
char PaFile1Path[MAX_PATHNAME_LEN];
char PaFile2Path[MAX_PATHNAME_LEN];
int CompMode = 0;
int CompRowEnd = 1;
std::vector<int> DiffRows;
int DiffCount = 0;
int PrevDiffCount = 0;
int DiffIndex = 0;

namespace {

// The register image as the last comparison against the drive saw it.
uint16_t driveWords[PABUF_NUM];

// A row of the table: a shown register that is not the high word of a pair.
bool isRow(const PA_ITEM& item) {
  return item.show == 1 && (item.type == PA_UINT16 || item.type == PA_INT16 || item.type == PA_INT32_L);
}

// Calls visit(register, row) for each row in order; returns one past the last row.
template <typename Visit>
int forEachRow(Visit visit) {
  int row = 1;
  for (int reg = 0; reg < PARAM_REG_COUNT; ++reg) {
    const PA_ITEM& item = PABUF[reg];
    if (item.show != 1) continue;
    visit(reg, row);
    if (item.type == PA_INT32_L) ++reg;  // the high word shares the row
    ++row;
  }
  return row;
}

// A pair's words joined in unsigned arithmetic, then read as the signed 32-bit value they are.
int pairValue(const uint16_t* words, int reg) {
  return static_cast<int>(static_cast<uint32_t>(words[reg + 1]) << 16 | words[reg]);
}

// An enumerated cell shows the text of its value; a value without a text, or a register without
// a list in this language, shows the number marked as having none, as the group table shows it,
// so that two different words never look alike.
void showEnumCell(Point cell, int reg, unsigned value) {
  const PA_ENUM* list = PACOM_FindEnum(reg, LangID, cell.x);
  int type = -1;
  GetTableCellAttribute(PaComPanel, PACOM_TABLE, cell, ATTR_CELL_TYPE, &type);
  if (list != nullptr && value < list->num) {
    if (type != VAL_CELL_RING) {
      SetTableCellAttribute(PaComPanel, PACOM_TABLE, cell, ATTR_CELL_TYPE, VAL_CELL_RING);
      SetTableCellAttribute(PaComPanel, PACOM_TABLE, cell, ATTR_SHOW_RING_ARROW, 1);
      DeleteTableCellRingItems(PaComPanel, PACOM_TABLE, cell, 0, -1);
      for (int i = 0; i < list->num; ++i) InsertTableCellRingItem(PaComPanel, PACOM_TABLE, cell, i, list->text[i]);
    }
    SetTableCellValFromIndex(PaComPanel, PACOM_TABLE, cell, static_cast<int>(value));
    return;
  }
  if (type != VAL_CELL_STRING) SetTableCellAttribute(PaComPanel, PACOM_TABLE, cell, ATTR_CELL_TYPE, VAL_CELL_STRING);
  SetTableCellVal(PaComPanel, PACOM_TABLE, cell, PA_NoTextLabel(value).c_str());
}

// One value column from the words of one side.
void fillColumn(int column, const uint16_t* words) {
  SetCtrlAttribute(PaComPanel, PACOM_TABLE, ATTR_VISIBLE, 0);
  CompRowEnd = forEachRow([&](int reg, int row) {
    const PA_ITEM& item = PABUF[reg];
    const Point cell = MakePoint(column, row);
    if (item.ring == 1) {
      showEnumCell(cell, reg, words[reg]);
    } else if (item.type == PA_INT32_L) {
      SetTableCellVal(PaComPanel, PACOM_TABLE, cell, pairValue(words, reg));
    } else if (item.type == PA_INT16) {
      SetTableCellVal(PaComPanel, PACOM_TABLE, cell, static_cast<short>(words[reg]));
    } else {
      SetTableCellVal(PaComPanel, PACOM_TABLE, cell, words[reg]);
    }
  });
  SetCtrlAttribute(PaComPanel, PACOM_TABLE, ATTR_VISIBLE, 1);
}

void selectRow(int row) {
  SetTableSelection(PaComPanel, PACOM_TABLE, MakeRect(row, 1, 1, 4));
  SetActiveTableCell(PaComPanel, PACOM_TABLE, MakePoint(PACOM_COL_REG, row));  // brings it into view
}

void paintRow(int row, int colour) {
  SetTableCellRangeAttribute(PaComPanel, PACOM_TABLE, MakeRect(row, 1, 1, 4), ATTR_TEXT_BGCOLOR, colour);
}

// A file chosen for one side: read whole and checked before it replaces the side's words and
// path; a file that cannot be used is reported and changes nothing.
void chooseFile(const char* title, uint16_t* buffer, char (&path)[MAX_PATHNAME_LEN], int pathControl) {
  char chosen[MAX_PATHNAME_LEN] = "";
  if (FileSelectPopupEx("", "*.qvcfg", "*.qvcfg", title, VAL_SELECT_BUTTON, 0, 0, chosen) == VAL_NO_FILE_SELECTED)
    return;
  uint16_t words[PARAM_REG_COUNT];
  const int result = PA_ReadParamFile(chosen, words);
  if (result != PAFILE_OK) {
    char text[MAX_PATHNAME_LEN + 256];
    PA_FileResultText(result, chosen, text, sizeof text);
    MessagePopup(LangText("Parameter file", "参数文件"), text);
    return;
  }
  std::memcpy(buffer, words, sizeof words);
  std::snprintf(path, sizeof path, "%s", chosen);
  SetCtrlVal(PaComPanel, pathControl, path);
}

// Whether the image holds what the drive holds, for the drive's side of a comparison. With the
// link up the parameters are read now: the image may hold words the drive never got (a file, a
// transfer that failed part-way, another panel's writes). With it down only a complete read
// will do. Otherwise the engineer is told why nothing is compared.
bool DriveSideKnown() {
  const char* why = nullptr;
  if (ComConnected == 1) {
    if (ShowParaPanel() == 0 && ParamImageSource() == PA_IMAGE_DRIVE) return true;
    why = LangText("The parameters could not be read from the drive (see the messages): nothing was compared.",
                   "无法从驱动器读取参数（见信息窗口），未进行比较。");
  } else if (ParamImageSource() == PA_IMAGE_DRIVE) {
    return true;
  } else if (ParamImageSource() == PA_IMAGE_FILE) {
    why = LangText("The parameters in memory come from a parameter file, not from the drive. Connect to the "
                   "drive to compare with it.",
                   "内存中的参数来自参数文件，并非驱动器的参数。请连接驱动器后再比较。");
  } else if (ParamImageSource() == PA_IMAGE_MIXED) {
    why = LangText("The last read from the drive failed part-way. Connect to the drive to compare with it.",
                   "上次从驱动器读取参数中途失败。请连接驱动器后再比较。");
  } else {
    why = LangText("Read the parameters from the drive first.", "请先从驱动器读取参数。");
  }
  MessagePopup(LangText("Parameter comparison", "参数比较"), why);
  return false;
}

}  // namespace

void InitPAComparePanel() {
  PaComPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_PACOM);
  if (PaComPanel <= 0) return;
  if (LangIsEnglish()) LocalizePanel(PaComPanel, PA_LANGUAGE_FILE);
  CreatCompTable();
}

void CreatCompTable() {
  SetCtrlAttribute(PaComPanel, PACOM_TABLE, ATTR_VISIBLE, 0);
  int rows = 0;
  GetNumTableRows(PaComPanel, PACOM_TABLE, &rows);
  if (rows > 1) DeleteTableRows(PaComPanel, PACOM_TABLE, 2, VAL_TO_END);
  int count = 0;
  for (int reg = 0; reg < PARAM_REG_COUNT; ++reg) count += isRow(PABUF[reg]) ? 1 : 0;
  if (count > 1) {
    InsertTableRows(PaComPanel, PACOM_TABLE, -1, count - 1, VAL_CELL_NUMERIC);
    SetTableCellRangeAttribute(PaComPanel, PACOM_TABLE, MakeRect(1, PACOM_COL_NAME, count, 1), ATTR_CELL_TYPE,
                               VAL_CELL_STRING);
    SetTableCellRangeAttribute(PaComPanel, PACOM_TABLE, MakeRect(1, PACOM_COL_VALUE1, count, 2), ATTR_DATA_TYPE,
                               VAL_UNSIGNED_SHORT_INTEGER);
  }
  // The start values are the descriptor table's, the same on both sides.
  uint16_t start[PABUF_NUM] = {};
  for (int reg = 0; reg < PARAM_REG_COUNT; ++reg) start[reg] = PABUF[reg].value;
  forEachRow([&](int reg, int row) {
    const PA_ITEM& item = PABUF[reg];
    SetTableCellVal(PaComPanel, PACOM_TABLE, MakePoint(PACOM_COL_REG, row), static_cast<unsigned short>(reg));
    SetTableCellVal(PaComPanel, PACOM_TABLE, MakePoint(PACOM_COL_NAME, row), item.name);
    if (item.ring == 0 && item.type != PA_UINT16) {
      const int type = item.type == PA_INT16 ? VAL_SHORT_INTEGER : VAL_INTEGER;
      SetTableCellRangeAttribute(PaComPanel, PACOM_TABLE, MakeRect(row, PACOM_COL_VALUE1, 1, 2), ATTR_DATA_TYPE, type);
    }
  });
  fillColumn(PACOM_COL_VALUE1, start);
  fillColumn(PACOM_COL_VALUE2, start);
  SetCtrlAttribute(PaComPanel, PACOM_TABLE, ATTR_VISIBLE, 1);
}

void DisplayPaFile1() { fillColumn(PACOM_COL_VALUE1, PaFile1Buf); }
void DisplayPaFile2() { fillColumn(PACOM_COL_VALUE2, PaFile2Buf); }

void DisplayPaDrv() {
  // A snapshot of the image, so that a poller writing meanwhile cannot make the column and the
  // comparison see two different words.
  for (int reg = 0; reg < PARAM_REG_COUNT; ++reg) driveWords[reg] = MBReg[reg];
  fillColumn(PACOM_COL_VALUE2, driveWords);
}

void CompareTwoPAFile() {
  DiffCount = 0;
  for (int i = 0; i < PrevDiffCount && i < static_cast<int>(DiffRows.size()); ++i) paintRow(DiffRows[i], PACOM_PLAIN);
  DiffRows.clear();
  DisplayPaFile1();
  GetCtrlVal(PaComPanel, PACOM_MODE, &CompMode);
  const uint16_t* other = PaFile2Buf;
  if (CompMode == 1) {
    SetTableColumnAttribute(PaComPanel, PACOM_TABLE, PACOM_COL_VALUE2, ATTR_LABEL_TEXT,
                            LangText("Current value of driver", "驱动器当前值"));
    DisplayPaDrv();
    other = driveWords;
  } else {
    SetTableColumnAttribute(PaComPanel, PACOM_TABLE, PACOM_COL_VALUE2, ATTR_LABEL_TEXT, "Parameter file 2");
    DisplayPaFile2();
  }
  for (int row = 1; row < CompRowEnd; ++row) {
    unsigned short reg = 0;
    GetTableCellVal(PaComPanel, PACOM_TABLE, MakePoint(PACOM_COL_REG, row), &reg);
    bool differs = PaFile1Buf[reg] != other[reg];
    if (PABUF[reg].type == PA_INT32_L) differs = differs || PaFile1Buf[reg + 1] != other[reg + 1];
    if (!differs) continue;
    DiffRows.push_back(row);
    ++DiffCount;
    paintRow(row, PACOM_HIGHLIGHT);
  }
  PrevDiffCount = DiffCount;
  SetCtrlVal(PaComPanel, PACOM_DIFF_COUNT, DiffCount);
  DiffIndex = 0;
  SetCtrlVal(PaComPanel, PACOM_DIFF_INDEX, 0);
  if (DiffCount > 0) selectRow(DiffRows[0]);
}

int ShowPaComPanel(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) DisplayPanel(PaComPanel);
  return 0;
}
TORVEXA_CALLBACK(ShowPaComPanel);

int ExitPaComPanel(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HidePanel(PaComPanel);
  return 0;
}
TORVEXA_CALLBACK(ExitPaComPanel);

// The window's close box does what the close button does.
int PaComPanelCB(int panel, int event, void*, int, int) {
  if (event == EVENT_CLOSE) HidePanel(panel);
  return 0;
}
TORVEXA_CALLBACK(PaComPanelCB);

int F1Selection(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT)
    chooseFile("Read parameter file 1 from hard disk", PaFile1Buf, PaFile1Path,
               PACOM_FILE1_PATH);
  return 0;
}
TORVEXA_CALLBACK(F1Selection);

int F2Selection(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT)
    chooseFile("Read parameter file 2 from hard disk", PaFile2Buf, PaFile2Path,
               PACOM_FILE2_PATH);
  return 0;
}
TORVEXA_CALLBACK(F2Selection);

int CompPA(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int mode = 0;
  GetCtrlVal(PaComPanel, PACOM_MODE, &mode);
  if (mode == 1 && !DriveSideKnown()) return 0;
  CompareTwoPAFile();
  return 0;
}
TORVEXA_CALLBACK(CompPA);

int DiffIndex_CB(int, int control, int event, void*, int, int) {
  if (event != EVENT_COMMIT || DiffCount == 0) return 0;
  if (control == PACOM_PREV_DIFF) {
    if (--DiffIndex < 0) DiffIndex = DiffCount - 1;
  } else if (control == PACOM_NEXT_DIFF) {
    if (++DiffIndex >= DiffCount) DiffIndex = 0;
  }
  SetCtrlVal(PaComPanel, PACOM_DIFF_INDEX, DiffIndex);
  selectRow(DiffRows[DiffIndex]);
  return 0;
}
TORVEXA_CALLBACK(DiffIndex_CB);
