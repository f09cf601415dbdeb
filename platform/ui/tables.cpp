// Tables: rows, columns, cells with their type, data type, limits, mode and ring items.
#include <algorithm>

#include "platform/ui/internal.h"

using namespace tvx::ui;
using namespace tvx::ui::detail;

namespace {

Table* tableOf(Lock& l, int panel, int control, int* err) {
  // A control that is not a table gives a null result, with err set by findControlOfKind.
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TABLE}, err);
  return c ? c->table.get() : nullptr;
}

TableCell* cellAt(Table& t, Point p) {
  // Cells are addressed from 1, with x as the column and y as the row. For example, {x=2, y=3} is
  // rows[2][1].
  if (p.y < 1 || p.y > int(t.rows.size()) || p.x < 1 || p.x > int(t.columns.size())) return nullptr;
  return &t.rows[p.y - 1][p.x - 1];
}

bool inside(const Table& t, Rect r) {
  // The whole rectangle must lie inside the table. For example, with 3 rows, top 2 and height 2 is
  // accepted but height 3 is not; a zero height or width is never inside.
  return r.height > 0 && r.width > 0 && r.top >= 1 && r.left >= 1 && r.top + r.height - 1 <= int(t.rows.size()) &&
         r.left + r.width - 1 <= int(t.columns.size());
}

// Runs fn on every cell of the range; a range reaching outside the table is refused whole.
template <typename Fn>
int forRange(Table& t, Rect r, Fn fn) {
  // The range is checked before any cell is touched. An error from fn stops the walk, and the
  // cells already visited keep their changes.
  if (!inside(t, r)) return UIE_INDEX_OUT_OF_RANGE;
  for (int row = r.top; row < r.top + r.height; ++row)
    for (int col = r.left; col < r.left + r.width; ++col)
      if (int rc = fn(t.rows[row - 1][col - 1]); rc < 0) return rc;
  return 0;
}

int setCellValue(TableCell& cell, const AttrValue& a) {
  switch (cell.cellType) {
    case VAL_CELL_STRING:
      // A string cell keeps text as given and formats a number with the cell's data type, format
      // and precision.
      cell.value.text = a.isText ? a.value.text : formatNumber(a.value.number, cell.dataType, cell.format, cell.precision);
      return 0;
    case VAL_CELL_RING: {
      // A ring cell takes the text of one of its items.
      std::string text = a.isText ? a.value.text : formatNumber(a.value.number, cell.dataType, cell.format, cell.precision);
      // A ring cell stores the position of the matching item, not the text. For example, with
      // items {"Off", "On"}, "On" sets ringIndex to 1; text that matches no item gives
      // UIE_BAD_VALUE.
      auto it = std::find(cell.ringItems.begin(), cell.ringItems.end(), text);
      if (it == cell.ringItems.end()) return UIE_BAD_VALUE;
      cell.ringIndex = int(it - cell.ringItems.begin());
      return 0;
    }
    default: {
      double n = a.value.number;
      // Any other cell type stores a number; text must parse as one, and the number is then
      // coerced to the cell's data type.
      if (a.isText && !parseNumber(a.value.text, &n)) return UIE_BAD_VALUE;
      cell.value.number = coerce(cell.dataType, n);
      return 0;
    }
  }
}

AttrValue cellValue(const TableCell& cell) {
  switch (cell.cellType) {
    case VAL_CELL_STRING: return AttrValue::of(cell.value.text);
    case VAL_CELL_RING:
      // A ring cell with no valid selection, such as ringIndex -1, reads as empty text.
      return AttrValue::of(cell.ringIndex >= 0 && cell.ringIndex < int(cell.ringItems.size())
                               ? cell.ringItems[cell.ringIndex]
                               : std::string());
    default: return AttrValue::of(cell.value.number);
  }
}

int setCellAttr(TableCell& cell, int attr, const AttrValue& a) {
  const double n = a.value.number;
  const int i = static_cast<int>(coerce(VAL_INTEGER, n));
  // Only the cell's value may be given as text; every other attribute takes a number, converted to
  // an int through coerce.
  if (attr != ATTR_CTRL_VAL && a.isText) return UIE_BAD_ATTRIBUTE;
  switch (attr) {
    case ATTR_CTRL_VAL: return setCellValue(cell, a);
    case ATTR_CELL_TYPE:
      // The new type must lie between VAL_CELL_NUMERIC and VAL_CELL_BUTTON.
      if (i < VAL_CELL_NUMERIC || i > VAL_CELL_BUTTON) return UIE_BAD_VALUE;
      if (i != cell.cellType) {
        // The shown text carries over between number and text cells.
        if (i == VAL_CELL_STRING && cell.cellType == VAL_CELL_NUMERIC)
          cell.value.text = formatNumber(cell.value.number, cell.dataType, cell.format, cell.precision);
        else if (i == VAL_CELL_NUMERIC && cell.cellType == VAL_CELL_STRING && !parseNumber(cell.value.text, &cell.value.number))
          cell.value.number = 0;
        // Other type changes keep the stored value as it is.
        cell.cellType = i;
      }
      return 0;
    case ATTR_DATA_TYPE:
      if (i < VAL_CHAR || i > VAL_INT64) return UIE_BAD_VALUE;
      cell.dataType = i;
      // Changing the data type coerces the stored number into the new type, except for VAL_STRING.
      if (i != VAL_STRING) cell.value.number = coerce(i, cell.value.number);
      return 0;
    case ATTR_MIN_VALUE: cell.min = n; return 0;
    case ATTR_MAX_VALUE: cell.max = n; return 0;
    case ATTR_CELL_MODE: cell.mode = i; return 0;
    case ATTR_SHOW_RING_ARROW: cell.showRingArrow = i != 0; return 0;
    case ATTR_TEXT_COLOR: cell.textColor = i; return 0;
    case ATTR_TEXT_BGCOLOR: cell.bgColor = i; return 0;
    case ATTR_FORMAT: cell.format = i; return 0;
    // A negative precision is stored as 0.
    case ATTR_PRECISION: cell.precision = std::max(0, i); return 0;
    case ATTR_DIMMED: cell.dimmed = i != 0; return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

int getCellAttr(const TableCell& cell, int attr, AttrValue* out) {
  auto num = [&](double v) { *out = AttrValue::of(v); return 0; };
  switch (attr) {
    case ATTR_CTRL_VAL: *out = cellValue(cell); return 0;
    case ATTR_CELL_TYPE: return num(cell.cellType);
    case ATTR_DATA_TYPE: return num(cell.dataType);
    // A limit that was never set cannot be read.
    case ATTR_MIN_VALUE: return cell.min ? num(*cell.min) : UIE_BAD_ATTRIBUTE;
    case ATTR_MAX_VALUE: return cell.max ? num(*cell.max) : UIE_BAD_ATTRIBUTE;
    case ATTR_CELL_MODE: return num(cell.mode);
    case ATTR_SHOW_RING_ARROW: return num(cell.showRingArrow);
    case ATTR_TEXT_COLOR: return num(cell.textColor);
    case ATTR_TEXT_BGCOLOR: return num(cell.bgColor);
    case ATTR_FORMAT: return num(cell.format);
    case ATTR_PRECISION: return num(cell.precision);
    case ATTR_DIMMED: return num(cell.dimmed);
    default: return UIE_BAD_ATTRIBUTE;
  }
}

int withCell(int panel, int control, Point p, bool change, const std::function<int(TableCell&)>& fn) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  TableCell* cell = cellAt(*t, p);
  if (!cell) return UIE_INDEX_OUT_OF_RANGE;
  // A read-only call runs fn under the lock and reports no change.
  if (!change) return fn(*cell);
  // A cell set to what it holds already draws nothing new, and the view is not woken for it: a
  // poll writes every row's value each pass, most of them as they were.
  const TableCell before = *cell;
  int rc = fn(*cell);
  // Comparing with the copy needs TableCell equality. fn's own result, which may be positive, is
  // what the caller gets back.
  if (rc >= 0 && !(*cell == before)) l.changed(panel, control);
  return rc;
}

int withRange(int panel, int control, Rect r, const std::function<int(TableCell&)>& fn) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  int rc = forRange(*t, r, fn);
  // Any successful range call notifies the view, whether or not a cell actually changed.
  if (rc >= 0) l.changed(panel, control);
  return rc;
}

int setCellVal(int panel, int control, Point p, const AttrValue& a) {
  return withCell(panel, control, p, true, [&](TableCell& c) { return setCellValue(c, a); });
}

template <typename T>
int getCellNumber(int panel, int control, Point p, T* out, int dataType) {
  if (!out) return UIE_BAD_VALUE;
  return withCell(panel, control, p, false, [&](TableCell& c) {
    AttrValue a = cellValue(c);
    double n = a.value.number;
    // Text and ring cells must hold text that parses as a number; the number is then coerced to
    // the caller's type.
    if (a.isText && !parseNumber(a.value.text, &n)) return UIE_BAD_VALUE;
    *out = static_cast<T>(coerce(dataType, n));
    return 0;
  });
}

template <typename T>
int setRangeVals(int panel, int control, Rect r, const T* values, int fillOrder) {
  if (!values) return UIE_BAD_VALUE;
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  if (!inside(*t, r)) return UIE_INDEX_OUT_OF_RANGE;
  for (int row = 0; row < r.height; ++row)
    for (int col = 0; col < r.width; ++col) {
      // values must hold height × width entries. Row-major order uses row * width + col; otherwise
      // col * height + row is used. In a 2×3 range, row 1, column 0 is entry 3 in row-major order
      // and entry 1 otherwise.
      std::size_t k = fillOrder == VAL_ROW_MAJOR ? std::size_t(row) * r.width + col : std::size_t(col) * r.height + row;
      TableCell& cell = t->rows[r.top - 1 + row][r.left - 1 + col];
      // Each value passes through setCellValue as a number, so string cells get formatted text and
      // ring cells need a matching item. The first failure returns without notifying the view.
      if (int rc = setCellValue(cell, AttrValue::of(static_cast<double>(values[k]))); rc < 0) return rc;
    }
  l.changed(panel, control);
  return 0;
}

int insertRows(int panel, int control, int index, int count, int cellType) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  int n = int(t->rows.size());
  // index is the 1-based position the first new row takes; both -1 and n + 1 append, and 0 is
  // refused.
  if (count < 0 || index == 0 || index < -1 || index > n + 1) return UIE_INDEX_OUT_OF_RANGE;
  int at = index == -1 ? n : index - 1;
  for (int k = 0; k < count; ++k) {
    std::vector<TableCell> row;
    for (auto& col : t->columns) {
      TableCell cell = col.prototype;
      // New cells copy the column prototypes; the cellType override applies only when it lies
      // between VAL_CELL_NUMERIC and VAL_CELL_BUTTON.
      if (cellType >= VAL_CELL_NUMERIC && cellType <= VAL_CELL_BUTTON) cell.cellType = cellType;
      row.push_back(cell);
    }
    // For example, with 3 rows, index 2 and count 2, the new rows become rows 2 and 3, and the old
    // row 2 becomes row 4.
    t->rows.insert(t->rows.begin() + at + k, std::move(row));
    t->rowHeights.insert(t->rowHeights.begin() + at + k, t->defaultRowHeight);
  }
  l.changed(panel, control);
  return 0;
}

}  // namespace

int InsertTableRows(int panel, int control, int index, int count, int cellType) {
  return insertRows(panel, control, index, count, cellType);
}

int DeleteTableRows(int panel, int control, int index, int count) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  int n = int(t->rows.size());
  if (index < 1 || index > n) return UIE_INDEX_OUT_OF_RANGE;
  // A negative count deletes to the last row, and a larger count is clipped. For example, with 5
  // rows, index 4 and count 10, rows 4 and 5 are removed.
  int end = count < 0 ? n : std::min(n, index - 1 + count);
  t->rows.erase(t->rows.begin() + index - 1, t->rows.begin() + end);
  t->rowHeights.erase(t->rowHeights.begin() + index - 1, t->rowHeights.begin() + end);
  // Any row deletion clears the selection.
  t->selection = VAL_EMPTY_RECT;
  l.changed(panel, control);
  return 0;
}

int GetNumTableRows(int panel, int control, int* rows) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  if (rows) *rows = int(t->rows.size());
  return 0;
}

int InsertTableColumns(int panel, int control, int index, int count, int cellType) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  int n = int(t->columns.size());
  // Positions follow the same rule as insertRows.
  if (count < 0 || index == 0 || index < -1 || index > n + 1) return UIE_INDEX_OUT_OF_RANGE;
  int at = index == -1 ? n : index - 1;
  for (int k = 0; k < count; ++k) {
    TableColumn col;
    // The cell type is stored without a range check, and every existing row gets a copy of the new
    // prototype at the same position.
    col.prototype.cellType = cellType;
    t->columns.insert(t->columns.begin() + at + k, col);
    for (auto& row : t->rows) row.insert(row.begin() + at + k, col.prototype);
  }
  l.changed(panel, control);
  return 0;
}

int DeleteTableColumns(int panel, int control, int index, int count) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  int n = int(t->columns.size());
  if (index < 1 || index > n) return UIE_INDEX_OUT_OF_RANGE;
  // A negative count or a count that runs past the end stops at the last column, as with rows.
  int end = count < 0 ? n : std::min(n, index - 1 + count);
  t->columns.erase(t->columns.begin() + index - 1, t->columns.begin() + end);
  for (auto& row : t->rows) row.erase(row.begin() + index - 1, row.begin() + end);
  l.changed(panel, control);
  return 0;
}

int GetNumTableColumns(int panel, int control, int* columns) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  if (columns) *columns = int(t->columns.size());
  return 0;
}

int SetTableCellVal(int panel, int control, Point cell, int value) { return setCellVal(panel, control, cell, AttrValue::of(value)); }
int SetTableCellVal(int panel, int control, Point cell, unsigned int value) { return setCellVal(panel, control, cell, AttrValue::of(value)); }
int SetTableCellVal(int panel, int control, Point cell, short value) { return setCellVal(panel, control, cell, AttrValue::of(value)); }
int SetTableCellVal(int panel, int control, Point cell, unsigned short value) { return setCellVal(panel, control, cell, AttrValue::of(value)); }
// The value passes through a double, so magnitudes above 2^53 are not all kept exactly.
int SetTableCellVal(int panel, int control, Point cell, long long value) { return setCellVal(panel, control, cell, AttrValue::of(double(value))); }
int SetTableCellVal(int panel, int control, Point cell, double value) { return setCellVal(panel, control, cell, AttrValue::of(value)); }
int SetTableCellVal(int panel, int control, Point cell, const char* value) {
  return setCellVal(panel, control, cell, AttrValue::of(std::string(value ? value : "")));
}

// Each overload coerces the cell's number to its own data type.
int GetTableCellVal(int panel, int control, Point cell, int* value) { return getCellNumber(panel, control, cell, value, VAL_INTEGER); }
int GetTableCellVal(int panel, int control, Point cell, unsigned int* value) { return getCellNumber(panel, control, cell, value, VAL_UNSIGNED_INTEGER); }
int GetTableCellVal(int panel, int control, Point cell, short* value) { return getCellNumber(panel, control, cell, value, VAL_SHORT_INTEGER); }
int GetTableCellVal(int panel, int control, Point cell, unsigned short* value) { return getCellNumber(panel, control, cell, value, VAL_UNSIGNED_SHORT_INTEGER); }
int GetTableCellVal(int panel, int control, Point cell, long long* value) { return getCellNumber(panel, control, cell, value, VAL_INT64); }
int GetTableCellVal(int panel, int control, Point cell, double* value) { return getCellNumber(panel, control, cell, value, VAL_DOUBLE); }
int GetTableCellVal(int panel, int control, Point cell, char* value, std::size_t size) {
  return withCell(panel, control, cell, false, [&](TableCell& c) {
    AttrValue a = cellValue(c);
    // Numbers are formatted with the cell's own data type, format and precision.
    return copyText(a.isText ? a.value.text : formatNumber(a.value.number, c.dataType, c.format, c.precision), value, size);
  });
}

int SetTableCellRangeVals(int panel, int control, Rect range, const int* values, int fillOrder) { return setRangeVals(panel, control, range, values, fillOrder); }
int SetTableCellRangeVals(int panel, int control, Rect range, const unsigned short* values, int fillOrder) { return setRangeVals(panel, control, range, values, fillOrder); }
int SetTableCellRangeVals(int panel, int control, Rect range, const short* values, int fillOrder) { return setRangeVals(panel, control, range, values, fillOrder); }
int SetTableCellRangeVals(int panel, int control, Rect range, const long long* values, int fillOrder) { return setRangeVals(panel, control, range, values, fillOrder); }
int SetTableCellRangeVals(int panel, int control, Rect range, const double* values, int fillOrder) { return setRangeVals(panel, control, range, values, fillOrder); }

int SetTableCellAttribute(int panel, int control, Point cell, int attribute, int value) {
  return withCell(panel, control, cell, true, [&](TableCell& c) { return setCellAttr(c, attribute, AttrValue::of(value)); });
}
int SetTableCellAttribute(int panel, int control, Point cell, int attribute, double value) {
  return withCell(panel, control, cell, true, [&](TableCell& c) { return setCellAttr(c, attribute, AttrValue::of(value)); });
}
int SetTableCellAttribute(int panel, int control, Point cell, int attribute, const char* value) {
  return withCell(panel, control, cell, true,
                  [&](TableCell& c) { return setCellAttr(c, attribute, AttrValue::of(std::string(value ? value : ""))); });
}
int GetTableCellAttribute(int panel, int control, Point cell, int attribute, int* value) {
  AttrValue a;
  int rc = withCell(panel, control, cell, false, [&](TableCell& c) { return getCellAttr(c, attribute, &a); });
  return rc < 0 ? rc : attrToInt(a, value);
}
int GetTableCellAttribute(int panel, int control, Point cell, int attribute, double* value) {
  AttrValue a;
  int rc = withCell(panel, control, cell, false, [&](TableCell& c) { return getCellAttr(c, attribute, &a); });
  return rc < 0 ? rc : attrToDouble(a, value);
}
int GetTableCellAttribute(int panel, int control, Point cell, int attribute, char* value, std::size_t size) {
  AttrValue a;
  int rc = withCell(panel, control, cell, false, [&](TableCell& c) { return getCellAttr(c, attribute, &a); });
  if (rc < 0) return rc;
  // A numeric attribute read as text is formatted as VAL_DOUBLE in VAL_DECIMAL_FORMAT with
  // precision 0.
  return copyText(a.isText ? a.value.text : formatNumber(a.value.number, VAL_DOUBLE, VAL_DECIMAL_FORMAT, 0), value, size);
}

int SetTableCellRangeAttribute(int panel, int control, Rect range, int attribute, int value) {
  return withRange(panel, control, range, [&](TableCell& c) { return setCellAttr(c, attribute, AttrValue::of(value)); });
}
int SetTableCellRangeAttribute(int panel, int control, Rect range, int attribute, double value) {
  return withRange(panel, control, range, [&](TableCell& c) { return setCellAttr(c, attribute, AttrValue::of(value)); });
}
int SetTableCellRangeAttribute(int panel, int control, Rect range, int attribute, const char* value) {
  return withRange(panel, control, range,
                   [&](TableCell& c) { return setCellAttr(c, attribute, AttrValue::of(std::string(value ? value : ""))); });
}

namespace {
int setColumn(int panel, int control, int column, int attr, const AttrValue& a) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  if (column < 1 || column > int(t->columns.size())) return UIE_INDEX_OUT_OF_RANGE;
  TableColumn& col = t->columns[column - 1];
  // The title, width and visibility belong to the column itself; any other attribute is passed to
  // the cells.
  if (attr == ATTR_LABEL_TEXT) {
    if (!a.isText) return UIE_BAD_ATTRIBUTE;
    col.title = a.value.text;
  } else if (attr == ATTR_COLUMN_WIDTH || attr == ATTR_WIDTH) {
    // A width of 0 is accepted, and a fractional width is truncated.
    if (a.isText || a.value.number < 0) return UIE_BAD_VALUE;
    col.width = static_cast<int>(a.value.number);
  } else if (attr == ATTR_VISIBLE) {
    if (a.isText) return UIE_BAD_ATTRIBUTE;
    col.visible = a.value.number != 0;
  } else {
    // A cell attribute: every cell of the column and the cells of rows added later.
    if (int rc = setCellAttr(col.prototype, attr, a); rc < 0) return rc;
    for (auto& row : t->rows) setCellAttr(row[column - 1], attr, a);
  }
  l.changed(panel, control);
  return 0;
}

int getColumn(int panel, int control, int column, int attr, AttrValue* out) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  if (column < 1 || column > int(t->columns.size())) return UIE_INDEX_OUT_OF_RANGE;
  const TableColumn& col = t->columns[column - 1];
  if (attr == ATTR_LABEL_TEXT) *out = AttrValue::of(col.title);
  else if (attr == ATTR_COLUMN_WIDTH || attr == ATTR_WIDTH) *out = AttrValue::of(col.width);
  else if (attr == ATTR_VISIBLE) *out = AttrValue::of(col.visible);
  else return getCellAttr(col.prototype, attr, out);
  return 0;
}
}  // namespace

int SetTableColumnAttribute(int panel, int control, int column, int attribute, int value) {
  return setColumn(panel, control, column, attribute, AttrValue::of(value));
}
int SetTableColumnAttribute(int panel, int control, int column, int attribute, double value) {
  return setColumn(panel, control, column, attribute, AttrValue::of(value));
}
int SetTableColumnAttribute(int panel, int control, int column, int attribute, const char* value) {
  return setColumn(panel, control, column, attribute, AttrValue::of(std::string(value ? value : "")));
}
int GetTableColumnAttribute(int panel, int control, int column, int attribute, int* value) {
  AttrValue a;
  int rc = getColumn(panel, control, column, attribute, &a);
  return rc < 0 ? rc : attrToInt(a, value);
}
int GetTableColumnAttribute(int panel, int control, int column, int attribute, char* value, std::size_t size) {
  AttrValue a;
  int rc = getColumn(panel, control, column, attribute, &a);
  return rc < 0 ? rc : attrToText(a, value, size);
}

int SetTableRowAttribute(int panel, int control, int row, int attribute, int value) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  if (row < 1 || row > int(t->rows.size())) return UIE_INDEX_OUT_OF_RANGE;
  if (attribute == ATTR_ROW_HEIGHT) {
    // A row height must be at least 1.
    if (value < 1) return UIE_BAD_VALUE;
    t->rowHeights[row - 1] = value;
  } else {
    // The first cell that refuses the attribute stops the loop; cells already set keep the change,
    // and the view is not notified.
    for (auto& cell : t->rows[row - 1])
      if (int rc = setCellAttr(cell, attribute, AttrValue::of(value)); rc < 0) return rc;
  }
  l.changed(panel, control);
  return 0;
}

int SetTableSelection(int panel, int control, Rect range) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  // A zero height or width clears the selection; a negative size is not treated as empty and fails
  // the range check.
  bool empty = range.height == 0 || range.width == 0;
  if (!empty && !inside(*t, range)) return UIE_INDEX_OUT_OF_RANGE;
  t->selection = empty ? VAL_EMPTY_RECT : range;
  l.changed(panel, control);
  return 0;
}

int GetTableSelection(int panel, int control, Rect* range) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  if (range) *range = t->selection;
  return 0;
}

int SetActiveTableCell(int panel, int control, Point cell) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  // Only a cell that exists can become the active cell.
  if (!cellAt(*t, cell)) return UIE_INDEX_OUT_OF_RANGE;
  t->activeCell = cell;
  l.changed(panel, control);
  return 0;
}

int GetActiveTableCell(int panel, int control, Point* cell) {
  Lock l;
  int err = 0;
  Table* t = tableOf(l, panel, control, &err);
  if (!t) return err;
  if (cell) *cell = t->activeCell;
  return 0;
}

int GetTableCellFromPoint(int panel, int control, Point point, Point* cell, int* area) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TABLE}, &err);
  if (!c) return err;
  Table& t = *c->table;
  Point found{0, 0};
  // The point is made relative to the control's corner, and the header height is taken off y, so a
  // point in the header or above it finds no cell.
  int x = point.x - c->left;
  int y = point.y - c->top - t.headerHeight;
  if (x >= 0 && y >= 0) {
    int col = 0;
    for (int k = 0, edge = 0; k < int(t.columns.size()); ++k) {
      // Hidden columns take no width. For example, with widths 50, a hidden 30 and 40, x = 70
      // passes the first edge at 50, skips the hidden column and falls inside column 3, whose edge
      // is at 90.
      if (!t.columns[k].visible) continue;
      edge += t.columns[k].width;
      if (x < edge) {
        col = k + 1;
        break;
      }
    }
    int row = 0;
    for (int k = 0, edge = 0; k < int(t.rows.size()); ++k) {
      edge += t.rowHeights[k];
      if (y < edge) {
        row = k + 1;
        break;
      }
    }
    if (col && row) found = Point{col, row};
  }
  if (cell) *cell = found;
  // area is 1 only when a cell was found; a point outside the table or in the header gives 0.
  if (area) *area = found.x ? 1 : 0;
  return 0;
}

// Inserts a ring item at `index` (-1 appends); returns its position.
static int insertRingItem(TableCell& c, int index, const char* text) {
  int n = int(c.ringItems.size());
  // index starts at 0, and both -1 and n append.
  if (index < -1 || index > n) return UIE_INDEX_OUT_OF_RANGE;
  int at = index == -1 ? n : index;
  c.ringItems.insert(c.ringItems.begin() + at, text ? text : "");
  // The selected item keeps its text. For example, with items {A, B, C} and B selected at 1,
  // inserting at 0 moves the selection to 2; a selection of -1 stays -1.
  if (c.ringIndex >= at) ++c.ringIndex;
  return at;
}

int InsertTableCellRingItem(int panel, int control, Point cell, int index, const char* text) {
  // The position of the new item is returned through withCell.
  return withCell(panel, control, cell, true, [&](TableCell& c) { return insertRingItem(c, index, text); });
}

int InsertTableCellRangeRingItem(int panel, int control, Rect range, int index, const char* text) {
  // min turns each position into 0, so forRange sees success while errors still stop it.
  return withRange(panel, control, range, [&](TableCell& c) { return std::min(0, insertRingItem(c, index, text)); });
}

int DeleteTableCellRingItems(int panel, int control, Point cell, int index, int count) {
  return withCell(panel, control, cell, true, [&](TableCell& c) {
    int n = int(c.ringItems.size());
    // Deleting from position 0 of an empty ring succeeds and does nothing.
    if (n == 0 && index == 0) return 0;
    if (index < 0 || index >= n) return UIE_INDEX_OUT_OF_RANGE;
    int end = count < 0 ? n : std::min(n, index + count);
    c.ringItems.erase(c.ringItems.begin() + index, c.ringItems.begin() + end);
    // A selection after the deleted span moves back by its length, and a selection inside it
    // becomes -1. For example, with 5 items and 4 selected, deleting at index 1 with count 2 gives
    // end 3 and a selection of 2.
    if (c.ringIndex >= end) c.ringIndex -= end - index;
    else if (c.ringIndex >= index) c.ringIndex = -1;
    return 0;
  });
}

int GetNumTableCellRingItems(int panel, int control, Point cell, int* count) {
  return withCell(panel, control, cell, false, [&](TableCell& c) {
    if (count) *count = int(c.ringItems.size());
    return 0;
  });
}

int SetTableCellValFromIndex(int panel, int control, Point cell, int index) {
  return withCell(panel, control, cell, true, [&](TableCell& c) {
    // Only ring cells have an item index.
    if (c.cellType != VAL_CELL_RING) return UIE_WRONG_CONTROL_KIND;
    if (index < 0 || index >= int(c.ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    c.ringIndex = index;
    return 0;
  });
}

int GetTableCellValIndex(int panel, int control, Point cell, int* index) {
  return withCell(panel, control, cell, false, [&](TableCell& c) {
    if (c.cellType != VAL_CELL_RING) return UIE_WRONG_CONTROL_KIND;
    if (index) *index = c.ringIndex;
    return 0;
  });
}

int GetTableCellRingIndexFromValue(int panel, int control, Point cell, int* index, const char* text) {
  return withCell(panel, control, cell, false, [&](TableCell& c) {
    auto it = std::find(c.ringItems.begin(), c.ringItems.end(), std::string(text ? text : ""));
    // The text must match an item exactly; no match gives -1 and still returns success.
    if (index) *index = it == c.ringItems.end() ? -1 : int(it - c.ringItems.begin());
    return 0;
  });
}

int GetTableCellRingValueFromIndex(int panel, int control, Point cell, int index, char* text, std::size_t size) {
  return withCell(panel, control, cell, false, [&](TableCell& c) {
    // index starts at 0.
    if (index < 0 || index >= int(c.ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    return copyText(c.ringItems[index], text, size);
  });
}

namespace tvx::ui {

int UserSetCell(int panel, int control, Point cell, const Value& value) {
  // The change is made as a person would make it: the panel must be operable, and the cell must
  // not be an indicator or dimmed.
  auto act = [=] {
    {
      Lock l;
      int err = 0;
      Table* t = tableOf(l, panel, control, &err);
      if (!t) return err;
      TableCell* c = cellAt(*t, cell);
      if (!c) return UIE_INDEX_OUT_OF_RANGE;
      int rc = 0;
      if (!panelOperable(l.s, panel) || c->mode == VAL_INDICATOR || c->dimmed) return UIE_NOT_OPERABLE;
      AttrValue a = c->cellType == VAL_CELL_NUMERIC ? AttrValue::of(value.number) : AttrValue::of(value.text);
      if (c->cellType == VAL_CELL_NUMERIC) {
        // For numeric cells, the entry first goes through holdEntry with the cell's data type and
        // limits; other cell types take the value's text.
        a = AttrValue::of(holdEntry(c->dataType, c->min, c->max, value.number));
      }
      rc = setCellValue(*c, a);
      if (rc < 0) return rc;
      t->activeCell = cell;
      l.changed(panel, control);
    }
    // The inner block has ended, so the lock is released before the commit event is sent. The
    // event goes out only after a successful change, with the row before the column.
    return UserCtrlEvent(panel, control, EVENT_COMMIT, cell.y, cell.x);
  };
  return asPerson(act);
}

int UserSetCellRingIndex(int panel, int control, Point cell, int index) {
  auto act = [=] {
    {
      Lock l;
      int err = 0;
      Table* t = tableOf(l, panel, control, &err);
      if (!t) return err;
      TableCell* c = cellAt(*t, cell);
      if (!c) return UIE_INDEX_OUT_OF_RANGE;
      if (!panelOperable(l.s, panel) || c->mode == VAL_INDICATOR || c->dimmed) return UIE_NOT_OPERABLE;
      if (c->cellType != VAL_CELL_RING) return UIE_WRONG_CONTROL_KIND;
      // The index starts at 0 and must name an existing item.
      if (index < 0 || index >= int(c->ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
      c->ringIndex = index;
      t->activeCell = cell;
      l.changed(panel, control);
    }
    // As in UserSetCell, the commit event follows the change with the lock released.
    return UserCtrlEvent(panel, control, EVENT_COMMIT, cell.y, cell.x);
  };
  return asPerson(act);
}

}  // namespace tvx::ui
