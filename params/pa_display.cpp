// The group table: one row per shown parameter of the selected group, every cell typed, limited
// and made editable or read-only from the parameter's descriptor record.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Torvexa.h"
#include "common/common.h"
#include "drive/pa_enum.h"
#include "params/pa_private.h"
#include "drive/pa_table.h"
#include "params/params.h"
#include "platform/userint.h"

int PaGroupIndex = 0;
int PaTableBusy = 0;

namespace {

constexpr int kGroupSize = 100;

// The model code is 16 * series + power index; six series of seven powers have names.
constexpr const char* kModelNames[6][7] = {
    {"QZ100E", "QZ200E", "QZ400E", "QZ750E", "QZ1000E", "QZ1500E", "QZ3000E"},
    {"QZ100", "QZ200", "QZ400", "QZ750", "QZ1000", "QZ1500", "QZ3000"},
    {"QZ100C", "QZ200C", "QZ400C", "QZ750C", "QZ1000C", "QZ1500C", "QZ3000C"},
    {"MXD100E", "MXD200E", "MXD400E", "MXD750E", "MXD1000E", "MXD1500E", "MXD3000E"},
    {"MXD100", "MXD200", "MXD400", "MXD750", "MXD1000", "MXD1500", "MXD3000"},
    {"MXD100C", "MXD200C", "MXD400C", "MXD750C", "MXD1000C", "MXD1500C", "MXD3000C"},
};

void cellAttr(Point cell, int attribute, int value) { SetTableCellAttribute(ParaPanel, PARA_TABLE, cell, attribute, value); }

// Data type and limits of a numeric cell typed like record `reg`: 16-bit records carry their
// own limits, a 32-bit pair the fixed range of its cell.
void typeNumericCell(Point cell, const PA_ITEM& item) {
  switch (item.type) {
    case PA_INT16:
      cellAttr(cell, ATTR_DATA_TYPE, VAL_SHORT_INTEGER);
      cellAttr(cell, ATTR_MIN_VALUE, item.min);
      cellAttr(cell, ATTR_MAX_VALUE, item.max);
      break;
    case PA_INT32_L:
      cellAttr(cell, ATTR_DATA_TYPE, VAL_INTEGER);
      cellAttr(cell, ATTR_MAX_VALUE, PA_PAIR_MAX);
      cellAttr(cell, ATTR_MIN_VALUE, PA_PAIR_MIN);
      break;
    default:
      cellAttr(cell, ATTR_DATA_TYPE, VAL_UNSIGNED_SHORT_INTEGER);
      cellAttr(cell, ATTR_MIN_VALUE, item.min);
      cellAttr(cell, ATTR_MAX_VALUE, item.max);
      break;
  }
}

// The value a numeric record shows: the word read as its type says, or the pair's 32-bit value.
int shownNumber(int reg) {
  const PA_ITEM& item = PABUF[reg];
  if (item.type == PA_INT32_L) return PA_PairValue(PABUF, reg);
  if (item.type == PA_INT16) return static_cast<short>(item.value);
  return item.value;
}

// Gives the cell exactly the ring items `texts`. A cell that holds them already is left as it
// is: a row filled again as it was is then no change to draw.
void setRingItems(Point cell, const std::vector<std::string>& texts) {
  int held = 0;
  GetNumTableCellRingItems(ParaPanel, PARA_TABLE, cell, &held);
  bool same = held == int(texts.size());
  char text[512];
  for (int i = 0; same && i < held; ++i)
    same = GetTableCellRingValueFromIndex(ParaPanel, PARA_TABLE, cell, i, text, sizeof text) >= 0 && texts[i] == text;
  if (same) return;
  DeleteTableCellRingItems(ParaPanel, PARA_TABLE, cell, 0, -1);
  for (int i = 0; i < int(texts.size()); ++i) InsertTableCellRingItem(ParaPanel, PARA_TABLE, cell, i, texts[i].c_str());
}

// Fills the value cell of `row` from record `reg`: its kind, type, limits and value.
void fillValueCell(int row, int reg) {
  const Point cell = MakePoint(PARA_COL_VALUE, row);
  const PA_ITEM& item = PABUF[reg];
  if (item.ring == 1) {
    cellAttr(cell, ATTR_CELL_TYPE, VAL_CELL_RING);
    cellAttr(cell, ATTR_SHOW_RING_ARROW, 1);
    const int texts = PA_EnumTextCount(reg);
    std::vector<std::string> items;
    if (const PA_ENUM* list = texts > 0 ? PA_FindEnum(reg, LangID) : nullptr) items.assign(list->text, list->text + texts);
    // A value the list has no text for (or a language without texts) shows as its number, in an
    // item after the texts that is no value of its own: choosing it sends nothing.
    if (item.value >= texts) items.push_back(PA_NoTextLabel(item.value));
    setRingItems(cell, items);
    SetTableCellValFromIndex(ParaPanel, PARA_TABLE, cell, std::min<int>(item.value, texts));
    return;
  }
  // A reused row may still hold the list of the parameter it showed before.
  setRingItems(cell, {});
  cellAttr(cell, ATTR_CELL_TYPE, VAL_CELL_NUMERIC);
  typeNumericCell(cell, item);
  const char* model = reg == REG_DRIVER_ID ? DriveModelNames(item.value) : nullptr;
  if (model) {
    cellAttr(cell, ATTR_CELL_TYPE, VAL_CELL_STRING);
    SetTableCellAttribute(ParaPanel, PARA_TABLE, cell, ATTR_CTRL_VAL, model);
    return;
  }
  cellAttr(cell, ATTR_CTRL_VAL, shownNumber(reg));
}

int rowCount(int first) {
  int rows = 0;
  for (int r = first; r < first + kGroupSize; ++r)
    if (PA_IsRow(PABUF[r])) ++rows;
  return rows;
}

}  // namespace

const char* DriveModelNames(unsigned code) {
  const unsigned series = code / 16;
  const unsigned power = code % 16;
  if (series < 1 || series > 6 || power > 6) return nullptr;
  return kModelNames[series - 1][power];
}

void PA_ShowValueCell(int row, int reg) { fillValueCell(row, reg); }

int PA_EnumTextCount(int reg) {
  const PA_ENUM* list = PA_FindEnum(reg, LangID);
  return list ? list->num : 0;
}

std::string PA_NoTextLabel(unsigned value) {
  char shown[64];
  std::snprintf(shown, sizeof shown, LangText("%u (no text)", "%u（无对应文本）"), value);
  return shown;
}

namespace {

// Whether the table's rows are the `n` rows of the group from register `first`, register by
// register.
bool holdsGroupRows(int first, int n) {
  int rows = 0;
  GetNumTableRows(ParaPanel, PARA_TABLE, &rows);
  if (rows != n) return false;
  int row = 1;
  for (int reg = first; reg < first + kGroupSize && row <= n; ++reg) {
    if (!PA_IsRow(PABUF[reg])) continue;
    unsigned short shown = 0;
    if (GetTableCellVal(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_REG, row), &shown) < 0 || shown != reg) return false;
    ++row;
  }
  return true;
}

// Sets every cell of the first `n` rows from the group's records, from register `first` on.
void fillRows(int first, int n) {
  int row = 1;
  for (int reg = first; reg < first + kGroupSize && row <= n; ++reg) {
    const PA_ITEM& item = PABUF[reg];
    if (!PA_IsRow(item)) continue;
    SetTableCellAttribute(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_REG, row), ATTR_CTRL_VAL, reg);
    SetTableCellAttribute(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_NAME, row), ATTR_CTRL_VAL, item.name);
    fillValueCell(row, reg);
    SetTableCellAttribute(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_DEFAULT, row), ATTR_CTRL_VAL, int{item.dflt});
    SetTableCellAttribute(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_UNIT, row), ATTR_CTRL_VAL, item.unit);
    SetTableCellValFromIndex(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_ACCESS, row), item.rw == 1 ? 1 : 0);
    cellAttr(MakePoint(PARA_COL_VALUE, row), ATTR_CELL_MODE, item.rw == 1 ? VAL_HOT : VAL_INDICATOR);
    const Point lo = MakePoint(PARA_COL_MIN, row);
    const Point hi = MakePoint(PARA_COL_MAX, row);
    const int dataType = item.type == PA_INT32_L ? VAL_INTEGER : item.type == PA_INT16 ? VAL_SHORT_INTEGER
                                                                                       : VAL_UNSIGNED_SHORT_INTEGER;
    cellAttr(lo, ATTR_DATA_TYPE, dataType);
    cellAttr(hi, ATTR_DATA_TYPE, dataType);
    cellAttr(lo, ATTR_CTRL_VAL, item.type == PA_INT32_L ? PA_PAIR_MIN : item.min);
    cellAttr(hi, ATTR_CTRL_VAL, item.type == PA_INT32_L ? PA_PAIR_MAX : item.max);
    ++row;
  }
}

}  // namespace

void DisplayGroupReg(int index) {
  if (index < 0 || index > 11) return;
  const int first = index == 0 ? 0 : kGroupSize * (index - 1);
  const int n = rowCount(first);
  PaTableBusy = 1;

  // The group shown already (a read-all shows it again, most often as it was) keeps its rows:
  // only the cells that differ change, and the view draws only a table that changed. Its
  // selection goes as it does when the rows are rebuilt.
  if (holdsGroupRows(first, n)) {
    Rect selection = VAL_EMPTY_RECT;
    GetTableSelection(ParaPanel, PARA_TABLE, &selection);
    if (n > 1 && selection.height > 0 && selection.width > 0) SetTableSelection(ParaPanel, PARA_TABLE, VAL_EMPTY_RECT);
    fillRows(first, n);
    PaTableBusy = 0;
    return;
  }

  SetCtrlAttribute(ParaPanel, PARA_TABLE, ATTR_VISIBLE, 0);
  // Every rebuild keeps one row (the former last one) and appends the others.
  int rows = 0;
  GetNumTableRows(ParaPanel, PARA_TABLE, &rows);
  if (rows > 1) DeleteTableRows(ParaPanel, PARA_TABLE, 1, rows - 1);
  if (rows < 1) InsertTableRows(ParaPanel, PARA_TABLE, -1, 1, VAL_CELL_NUMERIC);
  if (n > 1) InsertTableRows(ParaPanel, PARA_TABLE, -1, n - 1, VAL_CELL_NUMERIC);
  if (n > 0) {
    SetTableCellRangeAttribute(ParaPanel, PARA_TABLE, MakeRect(1, PARA_COL_NAME, n, 1), ATTR_CELL_TYPE, VAL_CELL_STRING);
    SetTableCellRangeAttribute(ParaPanel, PARA_TABLE, MakeRect(1, PARA_COL_UNIT, n, 1), ATTR_CELL_TYPE, VAL_CELL_STRING);
    const Rect access = MakeRect(1, PARA_COL_ACCESS, n, 1);
    SetTableCellRangeAttribute(ParaPanel, PARA_TABLE, access, ATTR_CELL_TYPE, VAL_CELL_RING);
    SetTableCellRangeAttribute(ParaPanel, PARA_TABLE, access, ATTR_SHOW_RING_ARROW, 0);
    // The reused row already holds the two texts; they must not be doubled.
    DeleteTableCellRingItems(ParaPanel, PARA_TABLE, MakePoint(PARA_COL_ACCESS, 1), 0, -1);
    InsertTableCellRangeRingItem(ParaPanel, PARA_TABLE, access, 0, "R");
    InsertTableCellRangeRingItem(ParaPanel, PARA_TABLE, access, 1, "RW");
  }
  fillRows(first, n);
  SetCtrlAttribute(ParaPanel, PARA_TABLE, ATTR_VISIBLE, 1);
  PaTableBusy = 0;
}
