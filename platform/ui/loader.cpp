// Reads one panel of the panel file (our XML format; ui/README.md describes it).
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <pugixml.hpp>
#include <set>

#include "platform/ui/internal.h"
#include "platform/utility.h"

namespace tvx::ui::detail {

namespace {

struct Kind {
  const char* name;
  int kind;
};
constexpr Kind kKinds[] = {
    {"command", CTRL_COMMAND_BUTTON}, {"toggle", CTRL_TOGGLE_BUTTON}, {"numeric", CTRL_NUMERIC},
    {"string", CTRL_STRING},          {"textmsg", CTRL_TEXT_MSG},     {"textbox", CTRL_TEXT_BOX},
    {"ring", CTRL_RING},              {"listbox", CTRL_LIST_BOX},     {"led", CTRL_LED},
    {"timer", CTRL_TIMER},            {"tab", CTRL_TAB},              {"table", CTRL_TABLE},
    {"tree", CTRL_TREE},              {"graph", CTRL_GRAPH},          {"decoration", CTRL_DECORATION},
    {"picture", CTRL_PICTURE},        {"switch", CTRL_BINARY_SWITCH},
};

struct DataTypeName {
  const char* name;
  int type;
};
constexpr DataTypeName kDataTypes[] = {
    {"char", VAL_CHAR},     {"uchar", VAL_UNSIGNED_CHAR},          {"short", VAL_SHORT_INTEGER},
    {"int", VAL_INTEGER},   {"ushort", VAL_UNSIGNED_SHORT_INTEGER}, {"uint", VAL_UNSIGNED_INTEGER},
    {"int64", VAL_INT64},   {"float", VAL_FLOAT},                   {"double", VAL_DOUBLE},
    {"string", VAL_STRING},
};

// What the loader accepts of the numbers in the file. A value outside its range refuses the
// file: a position near the limits of int would overflow when a tab page is placed below its
// tab, and a row count of hundreds of millions would take all memory for one table.
struct Range {
  long lowest, highest;
};
constexpr Range kNumberRange{1, 1'000'000};          // panel, control and menu numbers
constexpr Range kPositionRange{-100'000, 100'000};   // left, top in pixels
constexpr Range kSizeRange{0, 100'000};              // width, height in pixels
constexpr Range kRowRange{0, 10'000};                // rows of a table at load
constexpr long kMaxTableCells = 200'000;             // rows times columns at load

// Reads what one panel needs and reports the first fault with where it lies.
class Reader {
 public:
  // Holds the file's name only to prefix failure texts; `detail` is the caller's string, written
  // by each failure, so it must outlive the reader.
  Reader(std::string file, std::string* detail) : file_(std::move(file)), detail_(detail) {}

  // Writes "file: where: what" into the caller's detail and returns `code`, so a caller can fail
  // with `return fail(...)`. Each caller returns at once, so the detail describes the first fault
  // met.
  int fail(int code, const std::string& where, const std::string& what) {
    *detail_ = file_ + ": " + where + ": " + what;
    return code;
  }

  // An absent optional attribute leaves *out untouched and succeeds, so the field keeps its
  // default. An absent required one fails. The text is read with base 0, so "0x10" gives 16 and
  // "010" gives 8. Trailing text such as "12px" is refused. Every accepted range lies inside int,
  // so the cast at the end cannot overflow.
  bool integer(const pugi::xml_node& n, const char* attr, Range range, int* out, bool required,
               const std::string& where, int* err) {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) {
      if (required) *err = fail(UIE_BAD_FILE_FORMAT, where, std::string("missing \"") + attr + "\"");
      return !required;
    }
    char* end = nullptr;
    // strtol only sets errno, it never clears it, so it is reset here to let ERANGE speak for this
    // call alone.
    errno = 0;
    long v = std::strtol(a.value(), &end, 0);
    if (end == a.value() || *end) {
      *err = fail(UIE_BAD_FILE_FORMAT, where, std::string("\"") + attr + "\" is not a whole number: \"" +
                                                  a.value() + "\"");
      return false;
    }
    if (errno == ERANGE || v < range.lowest || v > range.highest) {
      *err = fail(UIE_BAD_FILE_FORMAT, where, std::string("\"") + attr + "\" is " + a.value() + ", outside " +
                                                  std::to_string(range.lowest) + ".." + std::to_string(range.highest));
      return false;
    }
    *out = int(v);
    return true;
  }

  // Absent means "keep the current value" and is not an error; present text must satisfy
  // parseNumber or the file is refused.
  bool number(const pugi::xml_node& n, const char* attr, double* out, const std::string& where, int* err) {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return true;
    double v = 0;
    if (!parseNumber(a.value(), &v)) {
      *err = fail(UIE_BAD_FILE_FORMAT, where, std::string("\"") + attr + "\" is not a number: \"" + a.value() + "\"");
      return false;
    }
    *out = v;
    return true;
  }

  // An absent "datatype" keeps whatever *out already holds. readControls relies on this to give
  // text kinds a string default that the file can still override.
  bool dataType(const pugi::xml_node& n, int* out, const std::string& where, int* err) {
    pugi::xml_attribute a = n.attribute("datatype");
    if (!a) return true;
    for (const auto& d : kDataTypes)
      if (std::string(a.value()) == d.name) {
        *out = d.type;
        return true;
      }
    *err = fail(UIE_BAD_FILE_FORMAT, where, std::string("unknown data type \"") + a.value() + "\"");
    return false;
  }

  // An empty callback name means the control has none. A named one must already be in the registry
  // when the file is loaded, or the whole panel is refused.
  bool bindCtrl(Control& c, const std::string& where, int* err) {
    if (c.callbackName.empty()) return true;
    c.callback = findCtrlCallback(c.callbackName);
    if (c.callback) return true;
    *err = fail(UIE_CALLBACK_NOT_FOUND, where, "callback \"" + c.callbackName + "\" has no function");
    return false;
  }

  // Reads each <control> child in document order into `panel` and returns 0 or a UIE_ code. Tab
  // pages are read by a recursive call with `pages` null, and each call has its own `numbers` set,
  // so numbers need only be unique within one panel or page.
  int readControls(const pugi::xml_node& parent, Panel& panel, std::vector<std::unique_ptr<Panel>>* pages,
                   const std::string& where) {
    std::set<int> numbers;
    for (pugi::xml_node n : parent.children("control")) {
      int err = 0;
      auto c = std::make_unique<Control>();
      // The location uses the name alone here, because the number is not read yet; "?" stands in
      // when the name is missing too.
      std::string at = where + ": control " + n.attribute("name").as_string("?");
      if (!integer(n, "number", kNumberRange, &c->number, true, at, &err)) return err;
      at = where + ": control " + std::to_string(c->number) + " (" + n.attribute("name").as_string("") + ")";
      // insert().second is false when the number was already seen in this panel, which refuses a
      // duplicate.
      if (c->number <= 0 || !numbers.insert(c->number).second)
        return fail(UIE_BAD_FILE_FORMAT, at, "control numbers must be positive and unique in their panel");
      std::string kind = n.attribute("kind").as_string();
      // Kind names match exactly, so a different case is an unknown kind.
      auto k = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const Kind& x) { return kind == x.name; });
      if (k == std::end(kKinds)) return fail(UIE_BAD_FILE_FORMAT, at, "unknown kind \"" + kind + "\"");
      c->kind = k->kind;
      c->constantName = n.attribute("name").as_string();
      c->label = n.attribute("label").as_string();
      c->callbackName = n.attribute("callback").as_string();
      c->tooltip = n.attribute("tooltip").as_string();
      // The chain stops at the first bad attribute; positions and sizes that are absent keep the
      // Control's own defaults.
      if (!integer(n, "left", kPositionRange, &c->left, false, at, &err) ||
          !integer(n, "top", kPositionRange, &c->top, false, at, &err) ||
          !integer(n, "width", kSizeRange, &c->width, false, at, &err) ||
          !integer(n, "height", kSizeRange, &c->height, false, at, &err))
        return err;
      c->visible = n.attribute("visible").as_bool(true);
      c->dimmed = n.attribute("dimmed").as_bool(false);
      std::string mode = n.attribute("mode").as_string("normal");
      // Any text other than "indicator" or "hot", misspellings included, gives VAL_NORMAL;
      // "format" below falls back to decimal the same way.
      c->mode = mode == "indicator" ? VAL_INDICATOR : mode == "hot" ? VAL_HOT : VAL_NORMAL;
      if (c->kind == CTRL_STRING || c->kind == CTRL_TEXT_MSG || c->kind == CTRL_TEXT_BOX) c->dataType = VAL_STRING;
      if (!dataType(n, &c->dataType, at, &err)) return err;
      std::string fmt = n.attribute("format").as_string("dec");
      c->format = fmt == "hex" ? VAL_HEX_FORMAT : fmt == "float" ? VAL_FLOATING_PT_FORMAT : VAL_DECIMAL_FORMAT;
      // With no "precision" attribute, doubles get 2 digits and every other type gets 0.
      c->precision = n.attribute("precision").as_int(c->dataType == VAL_DOUBLE ? 2 : 0);
      // The colour is read with base 0 so "0xRRGGBB" works; unlike the fields read through
      // integer(), it is not checked.
      c->textColor = int(std::strtol(n.attribute("color").as_string("0x000000"), nullptr, 0));
      double lo = 0, hi = 0;
      // min and max are set only when present, so a control without them keeps them empty and has
      // no limit.
      if (n.attribute("min")) {
        if (!number(n, "min", &lo, at, &err)) return err;
        c->min = lo;
      }
      if (n.attribute("max")) {
        if (!number(n, "max", &hi, at, &err)) return err;
        c->max = hi;
      }
      if (c->dataType == VAL_STRING) {
        c->value.text = n.attribute("value").as_string();
      } else {
        if (!number(n, "value", &c->value.number, at, &err)) return err;
        // Numbers are converted as the data type holds them; for an int control, a file value of
        // 3.7 is stored as 3.
        c->value.number = coerce(c->dataType, c->value.number);
      }
      // A text box keeps its text as lines rather than as a value: the value is split into lines,
      // stored, counted as one rewrite, and then emptied.
      if (c->kind == CTRL_TEXT_BOX) {
        std::vector<std::string> lines;
        splitLines(c->value.text, &lines);
        c->lines.clear();
        c->lines.insert(0, lines);
        ++c->textRewrites;
        c->value.text.clear();
      }
      if (c->kind == CTRL_TIMER) {
        if (!number(n, "interval", &c->interval, at, &err)) return err;
        // Written as a negated test so that a NaN interval is refused as well as 0 or a negative
        // one. An absent interval leaves the Control's default in place, and that default must
        // pass this test too.
        if (!(c->interval > 0)) return fail(UIE_BAD_FILE_FORMAT, at, "a timer needs an interval above 0");
        c->enabled = n.attribute("enabled").as_bool(true);
      }
      for (pugi::xml_node item : n.children("item")) {
        ListItem li;
        li.label = item.attribute("label").as_string();
        if (c->dataType == VAL_STRING) {
          // A string item with no "value" takes its label as its value.
          li.value.text = item.attribute("value").as_string(li.label.c_str());
        } else {
          if (!number(item, "value", &li.value.number, at, &err)) return err;
          li.value.number = coerce(c->dataType, li.value.number);
        }
        c->items.push_back(std::move(li));
      }
      // The index is clamped into the item list; with 3 items, "index" 7 selects item 2 and -1
      // selects item 0.
      if (!c->items.empty()) c->selectedIndex = std::clamp(n.attribute("index").as_int(0), 0, int(c->items.size()) - 1);
      // Columns are read first because every row is built from copies of each column's prototype
      // cell, in column order.
      if (c->kind == CTRL_TABLE) {
        c->table = std::make_unique<Table>();
        for (pugi::xml_node col : n.children("column")) {
          TableColumn tc;
          tc.title = col.attribute("title").as_string();
          if (!integer(col, "width", kSizeRange, &tc.width, false, at, &err)) return err;
          tc.prototype.cellType = col.attribute("celltype").as_int(VAL_CELL_NUMERIC);
          std::string cm = col.attribute("mode").as_string("hot");
          tc.prototype.mode = cm == "indicator" ? VAL_INDICATOR : VAL_HOT;
          if (!dataType(col, &tc.prototype.dataType, at, &err)) return err;
          c->table->columns.push_back(std::move(tc));
        }
        int rows = 0;
        if (!integer(n, "rows", kRowRange, &rows, false, at, &err)) return err;
        // The cell count is taken in long; 10,000 rows of 20 columns is exactly 200,000 and
        // passes, while 21 columns is refused.
        if (long(rows) * long(c->table->columns.size()) > kMaxTableCells)
          return fail(UIE_BAD_FILE_FORMAT, at, std::to_string(rows) + " rows of " +
                                                   std::to_string(c->table->columns.size()) + " columns are more than " +
                                                   std::to_string(kMaxTableCells) + " cells");
        for (int r = 0; r < rows; ++r) {
          std::vector<TableCell> row;
          for (auto& col : c->table->columns) row.push_back(col.prototype);
          c->table->rows.push_back(std::move(row));
          c->table->rowHeights.push_back(c->table->defaultRowHeight);
        }
        // A column's "values" fill its first cells, one per row, separated by ";".
        int column = 0;
        // This walks the same <column> children in the same order as the first pass, so `column`
        // indexes the matching entry of `columns` and of each row.
        for (pugi::xml_node col : n.children("column")) {
          std::string rest = col.attribute("values").as_string();
          // Values are split at ";" one row at a time. With 3 rows and "a;b", row 0 gets "a" and
          // row 1 gets "b", leaving `rest` empty; the loop stops and row 2 keeps its prototype
          // value. Values past the last row are ignored.
          for (int r = 0; r < rows && !rest.empty(); ++r) {
            const std::size_t end = rest.find(';');
            const std::string text = rest.substr(0, end);
            rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
            TableCell& cell = c->table->rows[r][column];
            // A cell takes text when either its data type or its cell type is string; any other
            // cell needs a number, or the file is refused.
            if (cell.dataType == VAL_STRING || cell.cellType == VAL_CELL_STRING) {
              cell.value.text = text;
            } else if (double v = 0; parseNumber(text, &v)) {
              cell.value.number = coerce(cell.dataType, v);
            } else {
              return fail(UIE_BAD_FILE_FORMAT, at, "column value \"" + text + "\" is not a number");
            }
          }
          ++column;
        }
      }
      // Column 0 of a tree is the label column, titled by "labeltitle"; each <column> adds one
      // more, so two columns give treeColumns 3.
      if (c->kind == CTRL_TREE) {
        c->treeColumns = 1;
        c->treeColumnTitles.push_back(n.attribute("labeltitle").as_string());
        for (pugi::xml_node col : n.children("column")) {
          c->treeColumnTitles.push_back(col.attribute("title").as_string());
          ++c->treeColumns;
        }
      }
      if (c->kind == CTRL_GRAPH) {
        c->graph = std::make_unique<Graph>();
        Graph& g = *c->graph;
        for (pugi::xml_node cur : n.children("cursor")) {
          Cursor cu;
          cu.x = cur.attribute("x").as_double(0);
          cu.y = cur.attribute("y").as_double(0);
          cu.color = int(std::strtol(cur.attribute("color").as_string("0xFFFF00"), nullptr, 0));
          g.cursors.push_back(cu);
        }
        for (pugi::xml_node ax : n.children("axis")) {
          std::string which = ax.attribute("which").as_string();
          // "which" picks the axis to fill; any other text refuses the file. Attributes an axis
          // element leaves out keep that axis's current values.
          Axis* a = which == "x" ? &g.xAxis : which == "left" ? &g.leftY : which == "right" ? &g.rightY : nullptr;
          if (!a) return fail(UIE_BAD_FILE_FORMAT, at, "axis \"which\" must be x, left or right");
          a->name = ax.attribute("name").as_string();
          a->visible = ax.attribute("visible").as_bool(a->visible);
          a->mode = ax.attribute("autoscale").as_bool(true) ? VAL_AUTOSCALE : VAL_MANUAL;
          a->min = ax.attribute("min").as_double(a->min);
          a->max = ax.attribute("max").as_double(a->max);
        }
        g.legendVisible = n.attribute("legend").as_bool(false);
        g.plotAreaColor = int(std::strtol(n.attribute("plotcolor").as_string("0xFFFFFF"), nullptr, 0));
      }
      // Each page becomes its own Panel, placed 24 pixels below the tab's top and made 24 pixels
      // shorter, but never less than 1 high. A tab at top 10 and height 100 gives pages at top 34,
      // height 76; a tab of height 0 gives height 1.
      if (c->kind == CTRL_TAB) {
        for (pugi::xml_node pg : n.children("page")) {
          auto page = std::make_unique<Panel>();
          page->isTabPage = true;
          page->constantName = pg.attribute("name").as_string();
          page->title = pg.attribute("label").as_string();
          page->visible = true;
          page->left = c->left;
          page->top = c->top + 24;
          page->width = c->width;
          page->height = std::max(1, c->height - 24);
          std::string pwhere = at + ": page " + page->constantName;
          // A page's controls are read with `pages` null, so the check below fires in that inner
          // call when a page holds a tab control that has pages of its own.
          if (int e = readControls(pg, *page, nullptr, pwhere); e < 0) return e;
          if (!pages) return fail(UIE_BAD_FILE_FORMAT, pwhere, "tab pages cannot hold further tab controls");
          // The page's position in the caller's `pages` list stands in for a handle until the
          // caller assigns handles.
          c->pages.push_back(int(pages->size()));   // a position until the caller gives handles
          pages->push_back(std::move(page));
        }
      }
      // The callback is bound only after all of the control's content has been read, and the
      // control is added to the panel only once it has fully succeeded.
      if (!bindCtrl(*c, at, &err)) return err;
      panel.controls.push_back(std::move(c));
    }
    return 0;
  }

  // Uses the first <menubar> with the given name. Menus and items share one `numbers` set, so a
  // menu and an item of the same bar cannot share a number.
  int readMenuBar(const pugi::xml_node& root, const std::string& name, std::unique_ptr<MenuBar>* out) {
    pugi::xml_node mb = root.find_child_by_attribute("menubar", "name", name.c_str());
    std::string where = "menu bar " + name;
    if (!mb) return fail(UIE_BAD_FILE_FORMAT, where, "not found");
    auto bar = std::make_unique<MenuBar>();
    std::set<int> numbers;
    for (pugi::xml_node m : mb.children("menu")) {
      int err = 0;
      Menu menu;
      if (!integer(m, "number", kNumberRange, &menu.number, true, where + ": menu", &err)) return err;
      if (!numbers.insert(menu.number).second) return fail(UIE_BAD_FILE_FORMAT, where, "menu numbers repeat");
      menu.constantName = m.attribute("name").as_string();
      menu.label = m.attribute("label").as_string();
      // Separators are kept as items without numbers; child elements with any other name than
      // "item" are skipped.
      for (pugi::xml_node it : m.children()) {
        MenuItem item;
        std::string iname = it.name();
        if (iname == "separator") {
          item.separator = true;
          menu.items.push_back(item);
          continue;
        }
        if (iname != "item") continue;
        std::string at = where + ": item " + it.attribute("name").as_string("?");
        if (!integer(it, "number", kNumberRange, &item.number, true, at, &err)) return err;
        if (item.number <= 0 || !numbers.insert(item.number).second)
          return fail(UIE_BAD_FILE_FORMAT, at, "item numbers must be positive and unique in their menu bar");
        item.constantName = it.attribute("name").as_string();
        item.label = it.attribute("label").as_string();
        item.callbackName = it.attribute("callback").as_string();
        item.checked = it.attribute("checked").as_bool(false);
        item.dimmed = it.attribute("dimmed").as_bool(false);
        // Like control callbacks, a named menu callback must resolve now or the panel fails to
        // load.
        if (!item.callbackName.empty()) {
          item.callback = findMenuCallback(item.callbackName);
          if (!item.callback)
            return fail(UIE_CALLBACK_NOT_FOUND, at, "callback \"" + item.callbackName + "\" has no function");
        }
        menu.items.push_back(std::move(item));
      }
      bar->menus.push_back(std::move(menu));
    }
    *out = std::move(bar);
    return 0;
  }

 private:
  std::string file_;
  std::string* detail_;
};

// Far above any panel file; a bound on what a file in its place can make the program take in.
constexpr std::size_t kMaxPanelFileBytes = 16 << 20;

// The program loads a dozen panels from one file while it starts: the document parsed from the
// bytes last read is used again while a file's bytes are the same, whichever file they come from.
struct ParsedFile {
  // The mutex guards both the bytes and the document, and is held for the whole load, since every
  // loaded panel reads from this one shared document.
  std::mutex mutex;
  std::string bytes;
  pugi::xml_document doc;
};

ParsedFile& lastParsed() {
  // A function-local static is initialized once, on first use, even when threads race to reach it.
  static ParsedFile parsed;
  return parsed;
}

}  // namespace

// Loads are serialized through lastParsed()'s lock. On failure out->panel stays unset, though
// out->language, out->pages or out->menuBar may already have been filled.
int readPanelFile(const std::string& path, int resourceNumber, LoadedPanel* out, std::string* detail) {
  Reader r(path, detail);
  // Only a regular file of bounded size: a FIFO in its place must not stall the start-up.
  std::string bytes;
  // Any non-zero result is reported as UIE_FILE_NOT_FOUND, whether the file is missing, not a
  // regular file or too large.
  if (ReadSmallRegularFile(path.c_str(), kMaxPanelFileBytes, &bytes) != 0)
    return r.fail(UIE_FILE_NOT_FOUND, "file", "cannot be found or is not a file");
  ParsedFile& parsed = lastParsed();
  std::lock_guard hold(parsed.mutex);
  // The file is parsed again when its bytes differ, or when the document is empty. An empty file
  // on the first call matches the initially empty `bytes`, yet is still parsed because no document
  // exists yet.
  if (bytes != parsed.bytes || !parsed.doc.first_child()) {
    // The bytes are cleared first, so a failed parse cannot leave an old match behind and the next
    // call parses again.
    parsed.bytes.clear();
    // load_buffer takes its own copy of the buffer, so `bytes` may be moved away afterwards.
    pugi::xml_parse_result res = parsed.doc.load_buffer(bytes.data(), bytes.size());
    if (!res)
      return r.fail(UIE_BAD_FILE_FORMAT, "offset " + std::to_string(res.offset),
                    std::string("not well formed (") + res.description() + ")");
    parsed.bytes = std::move(bytes);
  }
  const pugi::xml_document& doc = parsed.doc;
  pugi::xml_node root = doc.child("panelfile");
  if (!root) return r.fail(UIE_BAD_FILE_FORMAT, "file", "the root element must be <panelfile>");
  pugi::xml_node pn;
  // The first <panel> with the requested number is used; one with no number reads as -1.
  for (pugi::xml_node n : root.children("panel"))
    if (n.attribute("number").as_int(-1) == resourceNumber) {
      pn = n;
      break;
    }
  std::string where = "panel " + std::to_string(resourceNumber);
  if (!pn) return r.fail(UIE_PANEL_NOT_FOUND, where, "not in the file");
  // The language is taken from the root element, not the panel, and it is recorded before any of
  // the panel is read.
  out->language = root.attribute("language").as_string();
  where += std::string(" (") + pn.attribute("name").as_string() + ")";
  auto p = std::make_unique<Panel>();
  p->resourceNumber = resourceNumber;
  p->constantName = pn.attribute("name").as_string();
  p->title = pn.attribute("title").as_string();
  p->callbackName = pn.attribute("callback").as_string();
  int err = 0;
  if (!r.integer(pn, "left", kPositionRange, &p->left, false, where, &err) ||
      !r.integer(pn, "top", kPositionRange, &p->top, false, where, &err) ||
      !r.integer(pn, "width", kSizeRange, &p->width, false, where, &err) ||
      !r.integer(pn, "height", kSizeRange, &p->height, false, where, &err) ||
      !r.integer(pn, "minwidth", kSizeRange, &p->minWidth, false, where, &err) ||
      !r.integer(pn, "minheight", kSizeRange, &p->minHeight, false, where, &err))
    return err;
  // Minimum sizes are at least 1, and the size is raised to the minimum: a "minwidth" of 200 with
  // a "width" of 150 gives width 200.
  p->minWidth = std::max(1, p->minWidth);
  p->minHeight = std::max(1, p->minHeight);
  p->width = std::max(p->width, p->minWidth);
  p->height = std::max(p->height, p->minHeight);
  p->sizable = pn.attribute("sizable").as_bool(true);
  p->titleBarVisible = pn.attribute("titlebar").as_bool(true);
  if (!p->callbackName.empty()) {
    p->callback = findPanelCallback(p->callbackName);
    if (!p->callback)
      return r.fail(UIE_CALLBACK_NOT_FOUND, where, "panel callback \"" + p->callbackName + "\" has no function");
  }
  // Controls are read before "entercommand" is checked, because that attribute must name one of
  // them.
  if (int e = r.readControls(pn, *p, &out->pages, where); e < 0) return e;
  if (pugi::xml_attribute a = pn.attribute("entercommand")) {
    const Control* command = nullptr;
    // The search does not stop at the first match, so when names repeat the last control with that
    // name is chosen.
    for (const auto& c : p->controls)
      if (c->constantName == a.value()) command = c.get();
    if (!command || command->kind != CTRL_COMMAND_BUTTON)
      return r.fail(UIE_BAD_FILE_FORMAT, where,
                    std::string("\"entercommand\" must name a command button of the panel: \"") + a.value() + "\"");
    p->enterCommand = command->number;
  }
  if (pn.attribute("menubar")) {
    if (int e = r.readMenuBar(root, pn.attribute("menubar").as_string(), &out->menuBar); e < 0) return e;
  }
  // The panel is handed over only at the end, so out->panel is set only when every step above has
  // succeeded.
  out->panel = std::move(p);
  return 0;
}

}  // namespace tvx::ui::detail
