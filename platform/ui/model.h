// The data of the user-interface model, as a view reads it. Views get const access to these
// records only inside ui::ReadPanel / ui::ReadMenuBar (the model's lock is held meanwhile), and
// must copy what they need: the records may change as soon as the call returns.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/userint.h"

namespace tvx::ui {

// A value held by a control, cell or item: a number or a text, by the owner's data type.
struct Value {
  double number = 0;
  std::string text;
  bool operator==(const Value&) const = default;
};

struct ListItem {
  std::string label;
  Value value;
};

struct TreeItem {
  int parent = -1;                   // index of the parent item, -1 at top level
  bool collapsed = false;
  // The texts of the item's cells, the label first, each ended by a NUL: one allocation an item
  // rather than one a cell, in a tree of a hundred thousand items.
  std::string cells;
  std::map<int, int> cellColors;     // (column * 2 + 0 text / 1 background) -> colour

  std::string_view cell(int column) const;   // "" for a column not held
  void setCell(int column, const char* text);
};

// The lines of a text box, line 0 on top. A console gains a line on top for everything the
// program reports and loses none until it is cleared, so it can hold a day's work: the text is
// kept in large blocks and each line costs only its bytes and one small record, and a line goes on
// top in constant time however many lie below it. Lines inserted or removed further down cost
// time in proportion to the lines; the bytes of removed lines are given back once they are as
// many as the bytes still held.
class TextLines {
 public:
  TextLines() = default;
  TextLines(const TextLines& other) { *this = other; }
  TextLines& operator=(const TextLines& other);
  TextLines(TextLines&&) noexcept = default;
  TextLines& operator=(TextLines&&) noexcept = default;

  std::size_t size() const { return refs_.size(); }
  bool empty() const { return refs_.empty(); }
  std::string_view operator[](std::size_t line) const {
    const Ref& r = refs_[line];
    return {blocks_[r.block].get() + r.offset, r.length};
  }
  // Inserts `lines` so that the first of them becomes line `at`.
  void insert(std::size_t at, const std::vector<std::string>& lines);
  // Removes lines [from, to).
  void erase(std::size_t from, std::size_t to);
  void clear();
  // The bytes held for the text, removed lines' included.
  std::size_t textBytes() const { return heldBytes_; }

 private:
  struct Ref {
    uint32_t block, offset, length;
  };
  Ref store(std::string_view text);
  std::deque<Ref> refs_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<uint32_t> blockSizes_;
  uint32_t blockUsed_ = 0;  // bytes taken in the last block
  std::size_t heldBytes_ = 0, liveBytes_ = 0;
};

struct CtrlMenuItem {
  int number = 0;                    // > 0 for added items
  std::string label;
  CtrlMenuCallbackPtr callback = nullptr;
  void* callbackData = nullptr;
};

// Cell of a table. Numeric cells keep `value.number`, string cells `value.text`, ring cells
// their items and the selected index.
struct TableCell {
  int cellType = VAL_CELL_NUMERIC;
  int dataType = VAL_INTEGER;
  int mode = VAL_HOT;
  Value value;
  std::optional<double> min, max;
  std::vector<std::string> ringItems;
  int ringIndex = -1;
  bool showRingArrow = true;
  int textColor = VAL_BLACK;
  int bgColor = VAL_WHITE;
  int format = VAL_DECIMAL_FORMAT;
  int precision = 0;
  bool dimmed = false;
  bool operator==(const TableCell&) const = default;
};

struct TableColumn {
  std::string title;
  int width = 80;
  bool visible = true;
  TableCell prototype;               // cells of new rows start as this
};

struct Table {
  std::vector<TableColumn> columns;
  std::vector<std::vector<TableCell>> rows;   // rows[r][c], both from 0
  std::vector<int> rowHeights;                // per row, pixels
  int headerHeight = 20;
  int defaultRowHeight = 20;
  Rect selection{};                           // VAL_EMPTY_RECT when nothing is selected
  Point activeCell{1, 1};
};

struct Plot {
  int handle = 0;
  std::vector<double> x;             // empty for PlotY: x of point i is i
  std::vector<double> y;
  int yAxis = VAL_LEFT_YAXIS;
  int plotStyle = VAL_THIN_LINE;
  int pointStyle = VAL_NO_POINT;
  int lineStyle = VAL_SOLID;
  int pointFrequency = 1;
  int color = VAL_RED;
  std::string legend;
};

struct Axis {
  int mode = VAL_AUTOSCALE;
  double min = 0;
  double max = 10;
  double gain = 1;
  std::string name;
  bool visible = true;
};

struct Cursor {
  double x = 0;  // in the plots' x units, like an annotation's: the axis shows x times its gain
  double y = 0;
  int color = VAL_YELLOW;
};

struct Annotation {
  double x = 0;
  double y = 0;
  std::string caption;
  int xOffset = 0, yOffset = 0;
  bool present = true;
};

struct Graph {
  std::vector<Plot> plots;
  Axis xAxis;
  Axis leftY;
  Axis rightY{VAL_AUTOSCALE, 0, 10, 1, "", false};
  int activeYAxis = VAL_LEFT_YAXIS;
  std::vector<Cursor> cursors;       // cursor n is cursors[n - 1]
  std::vector<Annotation> annotations;
  bool legendVisible = false;
  int plotAreaColor = VAL_WHITE;     // behind the plots, inside the axes
  int nextPlotHandle = 1;
};

struct Control {
  int number = 0;
  int kind = CTRL_NUMERIC;
  std::string constantName;
  std::string label;
  std::string callbackName;
  CtrlCallbackPtr callback = nullptr;
  int left = 0, top = 0, width = 80, height = 20;
  bool visible = true;
  bool dimmed = false;
  int mode = VAL_NORMAL;
  int dataType = VAL_INTEGER;
  Value value;                                // numerics, strings, toggles, LEDs
  std::optional<double> min, max;
  int format = VAL_DECIMAL_FORMAT;
  int precision = 0;
  int textColor = VAL_BLACK;
  int bgColor = VAL_TRANSPARENT;
  std::string tooltip;
  std::vector<ListItem> items;                // rings, list boxes
  int selectedIndex = -1;
  TextLines lines;                            // text boxes
  // Text boxes: the lines ever inserted at the top, and the count of every other change to the
  // text. A console only grows at the top, so a view that knows both draws the new lines alone
  // instead of comparing the whole text.
  unsigned long long linesAddedOnTop = 0;
  unsigned long long textRewrites = 0;
  std::vector<TreeItem> treeItems;            // trees
  int treeColumns = 1;
  std::vector<std::string> treeColumnTitles;
  std::unique_ptr<Table> table;
  std::unique_ptr<Graph> graph;
  double interval = 1.0;                      // timers
  bool enabled = true;
  double nextTick = 0;                        // clock time of the next tick while enabled
  std::vector<int> pages;                     // tab control: panel handles of its pages
  int activePage = 0;
  std::vector<CtrlMenuItem> menuItems;        // context menu: added items
  std::vector<int> hiddenBuiltIns;            // context menu: hidden built-in items
  std::map<int, Value> otherAttributes;       // attributes kept for the view only
};

struct Panel {
  int handle = 0;
  int resourceNumber = 0;
  int parent = 0;
  std::string constantName;
  std::string title;
  std::string callbackName;
  PanelCallbackPtr callback = nullptr;
  int left = 0, top = 0, width = 400, height = 300;
  // The smallest size the panel takes, from the program or a person alike.
  int minWidth = 1, minHeight = 1;
  bool visible = false;
  bool dimmed = false;
  bool sizable = true;
  bool titleBarVisible = true;
  bool popup = false;                         // shown with InstallPopup
  bool isTabPage = false;
  int menuBar = 0;
  // The command button that Enter in one of the panel's numeric fields presses; 0 for none.
  int enterCommand = 0;
  std::vector<std::unique_ptr<Control>> controls;   // in panel-file order
  std::map<int, Value> otherAttributes;
  const Control* find(int number) const {
    for (const auto& c : controls)
      if (c->number == number) return c.get();
    return nullptr;
  }
  Control* find(int number) {
    for (auto& c : controls)
      if (c->number == number) return c.get();
    return nullptr;
  }
};

struct MenuItem {
  int number = 0;
  std::string constantName;
  std::string label;
  std::string callbackName;
  MenuCallbackPtr callback = nullptr;
  bool checked = false;
  bool dimmed = false;
  bool separator = false;
};

struct Menu {
  int number = 0;
  std::string constantName;
  std::string label;
  bool dimmed = false;
  std::vector<MenuItem> items;
};

struct MenuBar {
  int handle = 0;
  int panel = 0;
  std::vector<Menu> menus;
  MenuItem* findItem(int number) {
    for (auto& m : menus)
      for (auto& i : m.items)
        if (i.number == number) return &i;
    return nullptr;
  }
  const MenuItem* findItem(int number) const { return const_cast<MenuBar*>(this)->findItem(number); }
};

}  // namespace tvx::ui
