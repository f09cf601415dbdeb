// Controls: values, attributes, tooltips, rings and lists, trees, text boxes, context menus.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/ui/internal.h"
#include "platform/utility.h"

using namespace tvx::ui;
using namespace tvx::ui::detail;

namespace {

// Height of one row in list boxes and trees, in the coordinates GetIndexFromPoint gets. A tree
// with more than one column also spends one such row on its header.
constexpr int kTreeRowHeight = 20;

// Ring and list items are compared by text for string controls and by number for every other data
// type; this check picks which.
bool holdsText(const Control& c) { return c.dataType == VAL_STRING; }

// Lines are joined with a single '\n' and no trailing break: {"a", "b"} gives "a\nb", and an empty
// list gives an empty text.
std::string joinLines(const TextLines& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// A value for an item or control of `dataType`, from a number or a text.
int toValue(int dataType, const AttrValue& a, Value* out) {
  // A string control takes a number as text formatted with precision 6. A numeric type parses a
  // text, fails with UIE_BAD_VALUE when it does not parse, and otherwise coerces the number to the
  // type.
  if (dataType == VAL_STRING) {
    out->text = a.isText ? a.value.text : formatNumber(a.value.number, VAL_DOUBLE, VAL_DECIMAL_FORMAT, 6);
    return 0;
  }
  double n = a.value.number;
  if (a.isText && !parseNumber(a.value.text, &n)) return UIE_BAD_VALUE;
  out->number = coerce(dataType, n);
  return 0;
}

// Writes a value the way the control's kind keeps it. A refused value returns before anything
// changes and before the change notice, and kinds not listed give UIE_WRONG_CONTROL_KIND.
int setValue(Lock& l, int panel, Control& c, const AttrValue& a) {
  switch (c.kind) {
    case CTRL_NUMERIC:
    case CTRL_STRING:
    case CTRL_TEXT_MSG: {
      if (int rc = toValue(c.dataType, a, &c.value); rc < 0) return rc;
      break;
    }
    // Setting a text box's value appends its lines after the existing ones instead of replacing
    // them, and counts one text rewrite for the view. toValue cannot fail for VAL_STRING, so its
    // result is not checked.
    case CTRL_TEXT_BOX: {
      Value v;
      toValue(VAL_STRING, a, &v);
      std::vector<std::string> lines;
      splitLines(v.text, &lines);
      c.lines.insert(c.lines.size(), lines);
      ++c.textRewrites;
      break;
    }
    // Two-state controls keep 1 for any nonzero number and 0 otherwise. A text must parse as a
    // number, so "2.5" stores 1 and "on" gives UIE_BAD_VALUE.
    case CTRL_TOGGLE_BUTTON:
    case CTRL_LED:
    case CTRL_BINARY_SWITCH:
    case CTRL_COMMAND_BUTTON: {
      double n = a.value.number;
      if (a.isText && !parseNumber(a.value.text, &n)) return UIE_BAD_VALUE;
      c.value.number = n != 0 ? 1 : 0;
      break;
    }
    // A ring or list box is set by value, not by index. The first item whose converted value
    // equals it becomes selected; no match gives UIE_BAD_VALUE and leaves the selection as it was.
    case CTRL_RING:
    case CTRL_LIST_BOX: {
      Value v;
      if (int rc = toValue(c.dataType, a, &v); rc < 0) return rc;
      auto it = std::find_if(c.items.begin(), c.items.end(), [&](const ListItem& i) {
        return holdsText(c) ? i.value.text == v.text : i.value.number == v.number;
      });
      if (it == c.items.end()) return UIE_BAD_VALUE;
      c.selectedIndex = int(it - c.items.begin());
      break;
    }
    default:
      return UIE_WRONG_CONTROL_KIND;
  }
  // Only a successful set reaches this point, so the view never hears of a refused value.
  l.changed(panel, c.number);
  return 0;
}

// Single-value controls read back their stored value as text or number by data type. A text box
// reads as its lines joined. A ring or list box reads as the selected item's value, with
// UIE_INDEX_OUT_OF_RANGE when the selection is -1 or past the items.
int getValue(const Control& c, AttrValue* out) {
  switch (c.kind) {
    case CTRL_NUMERIC:
    case CTRL_STRING:
    case CTRL_TEXT_MSG:
    case CTRL_TOGGLE_BUTTON:
    case CTRL_LED:
    case CTRL_BINARY_SWITCH:
    case CTRL_COMMAND_BUTTON:
      *out = holdsText(c) ? AttrValue::of(c.value.text) : AttrValue::of(c.value.number);
      return 0;
    case CTRL_TEXT_BOX:
      *out = AttrValue::of(joinLines(c.lines));
      return 0;
    case CTRL_RING:
    case CTRL_LIST_BOX: {
      if (c.selectedIndex < 0 || c.selectedIndex >= int(c.items.size())) return UIE_INDEX_OUT_OF_RANGE;
      const Value& v = c.items[c.selectedIndex].value;
      *out = holdsText(c) ? AttrValue::of(v.text) : AttrValue::of(v.number);
      return 0;
    }
    default:
      return UIE_WRONG_CONTROL_KIND;
  }
}

// Every numeric SetCtrlVal overload arrives here as a double. Lookup and set happen under one
// Lock.
int setNumberValue(int panel, int control, double v) {
  Lock l;
  int err = 0;
  Control* c = findControl(l.s, panel, control, &err);
  return c ? setValue(l, panel, *c, AttrValue::of(v)) : err;
}

// Looks up the control and reads its value under one Lock.
int getAttrValue(int panel, int control, AttrValue* out) {
  Lock l;
  int err = 0;
  Control* c = findControl(l.s, panel, control, &err);
  return c ? getValue(*c, out) : err;
}

// Numbers read into a typed variable: text controls holding a number are read as that number.
template <typename T>
int getNumber(int panel, int control, T* value, int dataType) {
  if (!value) return UIE_BAD_VALUE;
  AttrValue a;
  int rc = getAttrValue(panel, control, &a);
  if (rc < 0) return rc;
  double n = a.value.number;
  if (a.isText && !parseNumber(a.value.text, &n)) return UIE_BAD_VALUE;
  *value = static_cast<T>(coerce(dataType, n));
  return 0;
}

// Null unless the control is a graph, so graph attributes on other kinds are refused.
Graph* graphOf(Control& c) { return c.kind == CTRL_GRAPH ? c.graph.get() : nullptr; }
// Y-axis attributes act on whichever axis ATTR_ACTIVE_YAXIS last chose; any value other than the
// right axis means the left one.
Axis& activeY(Graph& g) { return g.activeYAxis == VAL_RIGHT_YAXIS ? g.rightY : g.leftY; }

// `i` is the number coerced to an integer, 0 for a text, and number() tells whether a number was
// passed. Each case checks type and range first and returns with nothing changed on error. Every
// success breaks to the single change notice at the end.
int setCtrlAttr(Lock& l, int panel, Control& c, int attr, const AttrValue& a) {
  const double n = a.value.number;
  const int i = a.isText ? 0 : static_cast<int>(coerce(VAL_INTEGER, n));
  auto number = [&] { return !a.isText; };
  Graph* g = graphOf(c);
  switch (attr) {
    case ATTR_CTRL_VAL: return setValue(l, panel, c, a);
    case ATTR_LABEL_TEXT: if (!a.isText) return UIE_BAD_ATTRIBUTE; c.label = a.value.text; break;
    case ATTR_TOOLTIP_TEXT: if (!a.isText) return UIE_BAD_ATTRIBUTE; c.tooltip = a.value.text; break;
    // Flags store any nonzero integer as true.
    case ATTR_DIMMED: if (!number()) return UIE_BAD_ATTRIBUTE; c.dimmed = i != 0; break;
    case ATTR_VISIBLE: if (!number()) return UIE_BAD_ATTRIBUTE; c.visible = i != 0; break;
    case ATTR_LEFT: if (!number()) return UIE_BAD_ATTRIBUTE; c.left = i; break;
    case ATTR_TOP: if (!number()) return UIE_BAD_ATTRIBUTE; c.top = i; break;
    // Sizes must not be negative: a width of -1 gives UIE_BAD_VALUE, while 0 is accepted.
    case ATTR_WIDTH: if (!number() || i < 0) return UIE_BAD_VALUE; c.width = i; break;
    case ATTR_HEIGHT: if (!number() || i < 0) return UIE_BAD_VALUE; c.height = i; break;
    case ATTR_TEXT_COLOR: if (!number()) return UIE_BAD_ATTRIBUTE; c.textColor = i; break;
    case ATTR_TEXT_BGCOLOR: if (!number()) return UIE_BAD_ATTRIBUTE; c.bgColor = i; break;
    case ATTR_FORMAT: if (!number()) return UIE_BAD_ATTRIBUTE; c.format = i; break;
    case ATTR_PRECISION: if (!number() || i < 0) return UIE_BAD_VALUE; c.precision = i; break;
    case ATTR_CTRL_MODE: if (!number()) return UIE_BAD_ATTRIBUTE; c.mode = i; break;
    // The limits keep the full double `n`, not the integer `i`, so 0.5 stays 0.5.
    case ATTR_MIN_VALUE: if (!number()) return UIE_BAD_ATTRIBUTE; c.min = n; break;
    case ATTR_MAX_VALUE: if (!number()) return UIE_BAD_ATTRIBUTE; c.max = n; break;
    // The data type may change only between number types; switching to or from VAL_STRING is
    // refused. The control's value and every item value are coerced to the new type at once, so
    // ring lookups by value keep matching.
    case ATTR_DATA_TYPE:
      if (!number() || i < VAL_CHAR || i > VAL_INT64) return UIE_BAD_VALUE;
      if ((i == VAL_STRING) != (c.dataType == VAL_STRING)) return UIE_BAD_VALUE;
      c.dataType = i;
      if (i != VAL_STRING) {
        c.value.number = coerce(i, c.value.number);
        for (auto& item : c.items) item.value.number = coerce(i, item.value.number);
      }
      break;
    // Only timers take an interval. It must be positive, and a NaN also fails !(n > 0). The timer
    // is re-armed from now, so the next tick comes one new interval later.
    case ATTR_INTERVAL:
      if (c.kind != CTRL_TIMER) return UIE_WRONG_CONTROL_KIND;
      if (!number() || !(n > 0)) return UIE_BAD_VALUE;
      c.interval = n;
      armTimer(c, view()->Now());
      break;
    case ATTR_ENABLED:
      if (c.kind != CTRL_TIMER) return UIE_WRONG_CONTROL_KIND;
      if (!number()) return UIE_BAD_ATTRIBUTE;
      // Switching a running timer on again keeps its rhythm; switching it on starts a full interval.
      if (i && !c.enabled) armTimer(c, view()->Now());
      c.enabled = i != 0;
      break;
    // A text is refused by number() before its `i` of 0 could select page 0; any index outside the
    // pages gives UIE_INDEX_OUT_OF_RANGE.
    case ATTR_ACTIVE_PAGE:
      if (c.kind != CTRL_TAB) return UIE_WRONG_CONTROL_KIND;
      if (!number() || i < 0 || i >= int(c.pages.size())) return UIE_INDEX_OUT_OF_RANGE;
      c.activePage = i;
      break;
    case ATTR_ACTIVE_YAXIS:
      if (!g) return UIE_WRONG_CONTROL_KIND;
      if (i != VAL_LEFT_YAXIS && i != VAL_RIGHT_YAXIS) return UIE_BAD_VALUE;
      g->activeYAxis = i;
      break;
    // Acts on the axis ATTR_ACTIVE_YAXIS chose, through activeY.
    case ATTR_YAXIS_VISIBLE: if (!g) return UIE_WRONG_CONTROL_KIND; activeY(*g).visible = i != 0; break;
    // A gain of zero is refused; a negative gain is accepted.
    case ATTR_XAXIS_GAIN:
      if (!g) return UIE_WRONG_CONTROL_KIND;
      if (!number() || n == 0) return UIE_BAD_VALUE;
      g->xAxis.gain = n;
      break;
    case ATTR_YNAME: if (!g || !a.isText) return UIE_BAD_ATTRIBUTE; activeY(*g).name = a.value.text; break;
    case ATTR_XNAME: if (!g || !a.isText) return UIE_BAD_ATTRIBUTE; g->xAxis.name = a.value.text; break;
    case ATTR_LEGEND_VISIBLE: if (!g) return UIE_WRONG_CONTROL_KIND; g->legendVisible = i != 0; break;
    // These are derived from the control's layout or definition, so writing them is refused.
    case ATTR_CONSTANT_NAME: case ATTR_CTRL_KIND: case ATTR_CALLBACK_NAME: case ATTR_NEXT_CTRL:
    case ATTR_NUM_CURSORS: case ATTR_PAGE_COUNT:
      return UIE_BAD_ATTRIBUTE;   // read-only
    // Any other attribute is stored as given, with no check of kind or value, and getCtrlAttr
    // reads it back.
    default:
      c.otherAttributes[attr] = a.value;   // kept for the view (tree look and the like)
      break;
  }
  l.changed(panel, c.number);
  return 0;
}

// Reads follow the same kind checks as writes. Minimum and maximum give UIE_BAD_ATTRIBUTE until a
// value has been set.
int getCtrlAttr(const Panel& p, const Control& c, int attr, AttrValue* out) {
  auto num = [&](double v) { *out = AttrValue::of(v); return 0; };
  auto text = [&](const std::string& t) { *out = AttrValue::of(t); return 0; };
  const Graph* g = c.kind == CTRL_GRAPH ? c.graph.get() : nullptr;
  switch (attr) {
    case ATTR_CTRL_VAL: return getValue(c, out);
    case ATTR_LABEL_TEXT: return text(c.label);
    case ATTR_TOOLTIP_TEXT: return text(c.tooltip);
    case ATTR_CONSTANT_NAME: return text(c.constantName);
    case ATTR_CALLBACK_NAME: return text(c.callbackName);
    case ATTR_CTRL_KIND: return num(c.kind);
    case ATTR_DIMMED: return num(c.dimmed);
    case ATTR_VISIBLE: return num(c.visible);
    case ATTR_LEFT: return num(c.left);
    case ATTR_TOP: return num(c.top);
    case ATTR_WIDTH: return num(c.width);
    case ATTR_HEIGHT: return num(c.height);
    case ATTR_TEXT_COLOR: return num(c.textColor);
    case ATTR_TEXT_BGCOLOR: return num(c.bgColor);
    case ATTR_FORMAT: return num(c.format);
    case ATTR_PRECISION: return num(c.precision);
    case ATTR_CTRL_MODE: return num(c.mode);
    case ATTR_DATA_TYPE: return num(c.dataType);
    case ATTR_MIN_VALUE: return c.min ? num(*c.min) : UIE_BAD_ATTRIBUTE;
    case ATTR_MAX_VALUE: return c.max ? num(*c.max) : UIE_BAD_ATTRIBUTE;
    case ATTR_INTERVAL: return c.kind == CTRL_TIMER ? num(c.interval) : UIE_WRONG_CONTROL_KIND;
    case ATTR_ENABLED: return c.kind == CTRL_TIMER ? num(c.enabled) : UIE_WRONG_CONTROL_KIND;
    case ATTR_PAGE_COUNT: return c.kind == CTRL_TAB ? num(double(c.pages.size())) : UIE_WRONG_CONTROL_KIND;
    case ATTR_ACTIVE_PAGE: return c.kind == CTRL_TAB ? num(c.activePage) : UIE_WRONG_CONTROL_KIND;
    // The next control is the following entry in the panel's control list. The last control, or
    // one not found in the list, gives 0.
    case ATTR_NEXT_CTRL: {
      for (std::size_t k = 0; k + 1 < p.controls.size(); ++k)
        if (p.controls[k].get() == &c) return num(p.controls[k + 1]->number);
      return num(0);
    }
    case ATTR_ACTIVE_YAXIS: return g ? num(g->activeYAxis) : UIE_WRONG_CONTROL_KIND;
    case ATTR_YAXIS_VISIBLE:
      return g ? num((g->activeYAxis == VAL_RIGHT_YAXIS ? g->rightY : g->leftY).visible) : UIE_WRONG_CONTROL_KIND;
    case ATTR_XAXIS_GAIN: return g ? num(g->xAxis.gain) : UIE_WRONG_CONTROL_KIND;
    case ATTR_YNAME:
      return g ? text((g->activeYAxis == VAL_RIGHT_YAXIS ? g->rightY : g->leftY).name) : UIE_WRONG_CONTROL_KIND;
    case ATTR_XNAME: return g ? text(g->xAxis.name) : UIE_WRONG_CONTROL_KIND;
    case ATTR_LEGEND_VISIBLE: return g ? num(g->legendVisible) : UIE_WRONG_CONTROL_KIND;
    case ATTR_NUM_CURSORS: return g ? num(double(g->cursors.size())) : UIE_WRONG_CONTROL_KIND;
    // A stored attribute reads back as text when its text is non-empty, else as its number, so a
    // text attribute set to an empty text comes back as a number. An attribute never stored gives
    // UIE_BAD_ATTRIBUTE.
    default: {
      auto it = c.otherAttributes.find(attr);
      if (it == c.otherAttributes.end()) return UIE_BAD_ATTRIBUTE;
      *out = AttrValue{it->second, !it->second.text.empty()};
      return 0;
    }
  }
}

// Finds the control and writes the attribute under one Lock.
int setCtrl(int panel, int control, int attr, const AttrValue& a) {
  Lock l;
  int err = 0;
  Control* c = findControl(l.s, panel, control, &err);
  return c ? setCtrlAttr(l, panel, *c, attr, a) : err;
}

// Looks up the panel itself because getCtrlAttr needs the panel's control order for
// ATTR_NEXT_CTRL. A panel that holds no such control gives UIE_BAD_CONTROL.
int getCtrl(int panel, int control, int attr, AttrValue* out) {
  Lock l;
  int err = 0;
  Panel* p = findPanel(l.s, panel, &err);
  if (!p) return err;
  Control* c = p->find(control);
  if (!c) return UIE_BAD_CONTROL;
  return getCtrlAttr(*p, *c, attr, out);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------------

int SetCtrlVal(int panel, int control, int value) { return setNumberValue(panel, control, value); }
// Each integer type converts to a double on the way in.
int SetCtrlVal(int panel, int control, unsigned int value) { return setNumberValue(panel, control, value); }
int SetCtrlVal(int panel, int control, short value) { return setNumberValue(panel, control, value); }
int SetCtrlVal(int panel, int control, unsigned short value) { return setNumberValue(panel, control, value); }
int SetCtrlVal(int panel, int control, char value) { return setNumberValue(panel, control, value); }
int SetCtrlVal(int panel, int control, unsigned char value) { return setNumberValue(panel, control, value); }
// Long and wider types convert explicitly. Magnitudes above 2^53 can lose their lowest bits in the
// double.
int SetCtrlVal(int panel, int control, long value) { return setNumberValue(panel, control, double(value)); }
int SetCtrlVal(int panel, int control, unsigned long value) { return setNumberValue(panel, control, double(value)); }
int SetCtrlVal(int panel, int control, long long value) { return setNumberValue(panel, control, double(value)); }
int SetCtrlVal(int panel, int control, float value) { return setNumberValue(panel, control, value); }
int SetCtrlVal(int panel, int control, double value) { return setNumberValue(panel, control, value); }
// Text values go through setValue as text, so numeric controls parse them and rings match them
// against item texts.
int SetCtrlVal(int panel, int control, const std::string& value) {
  Lock l;
  int err = 0;
  Control* c = findControl(l.s, panel, control, &err);
  return c ? setValue(l, panel, *c, AttrValue::of(value)) : err;
}
// A null pointer is set as the empty text.
int SetCtrlVal(int panel, int control, const char* value) {
  return SetCtrlVal(panel, control, std::string(value ? value : ""));
}

// Each overload passes the data type that matches its C type, so the value is coerced to that
// type's range before the cast.
int GetCtrlVal(int panel, int control, int* value) { return getNumber(panel, control, value, VAL_INTEGER); }
int GetCtrlVal(int panel, int control, unsigned int* value) {
  return getNumber(panel, control, value, VAL_UNSIGNED_INTEGER);
}
int GetCtrlVal(int panel, int control, short* value) { return getNumber(panel, control, value, VAL_SHORT_INTEGER); }
int GetCtrlVal(int panel, int control, unsigned short* value) {
  return getNumber(panel, control, value, VAL_UNSIGNED_SHORT_INTEGER);
}
int GetCtrlVal(int panel, int control, unsigned char* value) {
  return getNumber(panel, control, value, VAL_UNSIGNED_CHAR);
}
int GetCtrlVal(int panel, int control, long long* value) { return getNumber(panel, control, value, VAL_INT64); }
int GetCtrlVal(int panel, int control, float* value) { return getNumber(panel, control, value, VAL_FLOAT); }
int GetCtrlVal(int panel, int control, double* value) { return getNumber(panel, control, value, VAL_DOUBLE); }

// A number is formatted with the control's own data type, format and precision, unlike toValue's
// fixed precision of 6. A text value is returned unchanged.
int GetCtrlVal(int panel, int control, std::string* value) {
  if (!value) return UIE_BAD_VALUE;
  Lock l;
  int err = 0;
  Control* c = findControl(l.s, panel, control, &err);
  if (!c) return err;
  AttrValue a;
  int rc = getValue(*c, &a);
  if (rc < 0) return rc;
  *value = a.isText ? a.value.text : formatNumber(a.value.number, c->dataType, c->format, c->precision);
  return 0;
}

// Copies into the caller's buffer; the result is whatever copyText reports.
int GetCtrlVal(int panel, int control, char* value, std::size_t size) {
  std::string s;
  int rc = GetCtrlVal(panel, control, &s);
  return rc < 0 ? rc : copyText(s, value, size);
}

// ---------------------------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------------------------

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
  // Integer values travel as numbers, so text-only attributes refuse them.
  return setCtrl(panel, control, attribute, AttrValue::of(value));
}
int SetCtrlAttribute(int panel, int control, int attribute, double value) {
  return setCtrl(panel, control, attribute, AttrValue::of(value));
}
// A null text is passed on as the empty text.
int SetCtrlAttribute(int panel, int control, int attribute, const char* value) {
  return setCtrl(panel, control, attribute, AttrValue::of(std::string(value ? value : "")));
}
int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
  AttrValue a;
  int rc = getCtrl(panel, control, attribute, &a);
  return rc < 0 ? rc : attrToInt(a, value);
}
// A text-valued attribute or a null pointer gives UIE_BAD_ATTRIBUTE. A number is coerced to the
// unsigned short range.
int GetCtrlAttribute(int panel, int control, int attribute, unsigned short* value) {
  AttrValue a;
  int rc = getCtrl(panel, control, attribute, &a);
  if (rc < 0) return rc;
  if (a.isText || !value) return UIE_BAD_ATTRIBUTE;
  *value = static_cast<unsigned short>(coerce(VAL_UNSIGNED_SHORT_INTEGER, a.value.number));
  return 0;
}
// attrToDouble turns the attribute into the caller's double.
int GetCtrlAttribute(int panel, int control, int attribute, double* value) {
  AttrValue a;
  int rc = getCtrl(panel, control, attribute, &a);
  return rc < 0 ? rc : attrToDouble(a, value);
}
// Text attributes are copied into the caller's buffer by attrToText.
int GetCtrlAttribute(int panel, int control, int attribute, char* value, std::size_t size) {
  AttrValue a;
  int rc = getCtrl(panel, control, attribute, &a);
  return rc < 0 ? rc : attrToText(a, value, size);
}
// Only the tooltip text can be set this way; any other attribute gives UIE_BAD_ATTRIBUTE.
int SetCtrlToolTipAttribute(int panel, int control, int attribute, const char* value) {
  if (attribute != ATTR_TOOLTIP_TEXT) return UIE_BAD_ATTRIBUTE;
  return SetCtrlAttribute(panel, control, attribute, value);
}

// ---------------------------------------------------------------------------------------------
// Rings, lists and trees
// ---------------------------------------------------------------------------------------------

namespace {

// Trees keep their items in treeItems, apart from the items of rings and lists.
int itemCount(const Control& c) { return c.kind == CTRL_TREE ? int(c.treeItems.size()) : int(c.items.size()); }

// An index of -1 appends, and 0..n inserts before that item; the position used is returned. The
// value is converted before the index is checked, so a bad value wins over a bad index. The first
// item put into an empty list becomes selected. An insert at or before the selection moves it
// along, so selection 2 with an insert at 1 becomes 3.
int insertItem(int panel, int control, int index, const char* label, const AttrValue& value) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_RING, CTRL_LIST_BOX}, &err);
  if (!c) return err;
  ListItem item;
  item.label = label ? label : "";
  if (int rc = toValue(c->dataType, value, &item.value); rc < 0) return rc;
  int n = int(c->items.size());
  if (index < -1 || index > n) return UIE_INDEX_OUT_OF_RANGE;
  int at = index == -1 ? n : index;
  c->items.insert(c->items.begin() + at, std::move(item));
  if (c->selectedIndex < 0) c->selectedIndex = 0;
  else if (at <= c->selectedIndex && n > 0) ++c->selectedIndex;
  l.changed(panel, control);
  return at;
}

// An item is shown when no ancestor is collapsed. An item's own collapsed flag hides only its
// descendants, not the item itself.
bool treeItemShown(const Control& c, int index) {
  for (int p = c.treeItems[index].parent; p >= 0; p = c.treeItems[p].parent)
    if (c.treeItems[p].collapsed) return false;
  return true;
}

// Descendants follow their ancestor directly, so a subtree is the run of following items whose
// parent chain reaches `index`. With A(top), B(parent 0), C(parent 1), D(top), subtreeEnd(0) is 3.
int subtreeEnd(const Control& c, int index) {   // one past the last descendant
  int end = index + 1;
  while (end < int(c.treeItems.size())) {
    int p = c.treeItems[end].parent;
    while (p >= 0 && p != index) p = c.treeItems[p].parent;
    if (p != index) break;
    ++end;
  }
  return end;
}

}  // namespace

// Trees share the one selectedIndex field with rings and lists.
int SetCtrlIndex(int panel, int control, int index) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_RING, CTRL_LIST_BOX, CTRL_TREE}, &err);
  if (!c) return err;
  if (index < 0 || index >= itemCount(*c)) return UIE_INDEX_OUT_OF_RANGE;
  c->selectedIndex = index;
  l.changed(panel, control);
  return 0;
}

// An empty control reports -1 whatever selectedIndex holds.
int GetCtrlIndex(int panel, int control, int* index) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_RING, CTRL_LIST_BOX, CTRL_TREE}, &err);
  if (!c) return err;
  if (index) *index = itemCount(*c) == 0 ? -1 : c->selectedIndex;
  return 0;
}

int InsertListItem(int panel, int control, int index, const char* label, int value) {
  return insertItem(panel, control, index, label, AttrValue::of(value));
}
int InsertListItem(int panel, int control, int index, const char* label, double value) {
  return insertItem(panel, control, index, label, AttrValue::of(value));
}
int InsertListItem(int panel, int control, int index, const char* label, const char* value) {
  return insertItem(panel, control, index, label, AttrValue::of(std::string(value ? value : "")));
}

// A negative count deletes to the end. For example, with 5 items selected at 4, deleting index 1
// with count 2 leaves the selection at 2.
int DeleteListItem(int panel, int control, int index, int count) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_RING, CTRL_LIST_BOX, CTRL_TREE}, &err);
  if (!c) return err;
  int n = itemCount(*c);
  if (index < 0 || index >= n) return UIE_INDEX_OUT_OF_RANGE;
  int end = count < 0 ? n : std::min(n, index + count);
  if (c->kind == CTRL_TREE) {
    // In a tree the range is widened to the end of the last deleted item's subtree. With A, B
    // (child of A), C, deleting A alone also removes B. Links past the hole then move down by the
    // removed count. Items whose parent was deleted, but that lie outside the widened range, go to
    // the top level with parent -1.
    end = std::max(end, subtreeEnd(*c, end - 1));
    int removed = end - index;
    c->treeItems.erase(c->treeItems.begin() + index, c->treeItems.begin() + end);
    for (auto& t : c->treeItems)
      if (t.parent >= end) t.parent -= removed;
      else if (t.parent >= index) t.parent = -1;
  } else {
    c->items.erase(c->items.begin() + index, c->items.begin() + end);
  }
  int left = itemCount(*c);
  // A selection after the hole moves down by the hole's size. A selection inside the hole goes to
  // the item now at `index`, or the last item, or -1 when nothing is left.
  if (c->selectedIndex >= end) c->selectedIndex -= end - index;
  else if (c->selectedIndex >= index) c->selectedIndex = left ? std::min(index, left - 1) : -1;
  if (left == 0) c->selectedIndex = -1;
  l.changed(panel, control);
  return 0;
}

// Clears both item stores, so the same call empties a ring, a list box or a tree.
int ClearListCtrl(int panel, int control) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_RING, CTRL_LIST_BOX, CTRL_TREE}, &err);
  if (!c) return err;
  c->items.clear();
  c->treeItems.clear();
  c->selectedIndex = -1;
  l.changed(panel, control);
  return 0;
}

// Counts tree items for trees and list items for rings and list boxes.
int GetNumListItems(int panel, int control, int* count) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_RING, CTRL_LIST_BOX, CTRL_TREE}, &err);
  if (!c) return err;
  if (count) *count = itemCount(*c);
  return 0;
}

// A tree item's label is its first cell.
int GetLabelFromIndex(int panel, int control, int index, char* label, std::size_t size) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_RING, CTRL_LIST_BOX, CTRL_TREE}, &err);
  if (!c) return err;
  if (index < 0 || index >= itemCount(*c)) return UIE_INDEX_OUT_OF_RANGE;
  return copyText(c->kind == CTRL_TREE ? std::string(c->treeItems[index].cell(0)) : c->items[index].label, label, size);
}

namespace {
// Only rings and list boxes carry item values; trees are refused.
int itemValue(int panel, int control, int index, AttrValue* out) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_RING, CTRL_LIST_BOX}, &err);
  if (!c) return err;
  if (index < 0 || index >= int(c->items.size())) return UIE_INDEX_OUT_OF_RANGE;
  const Value& v = c->items[index].value;
  *out = holdsText(*c) ? AttrValue::of(v.text) : AttrValue::of(v.number);
  return 0;
}

// The value is converted to the control's data type the way toValue does, then compared exactly.
// No match still returns 0, with *index set to -1.
int indexOfValue(int panel, int control, int* index, const AttrValue& value) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_RING, CTRL_LIST_BOX}, &err);
  if (!c) return err;
  Value v;
  if (int rc = toValue(c->dataType, value, &v); rc < 0) return rc;
  int found = -1;
  for (int k = 0; k < int(c->items.size()) && found < 0; ++k)
    if (holdsText(*c) ? c->items[k].value.text == v.text : c->items[k].value.number == v.number) found = k;
  if (index) *index = found;
  return 0;
}
}  // namespace

int GetValueFromIndex(int panel, int control, int index, int* value) {
  AttrValue a;
  int rc = itemValue(panel, control, index, &a);
  return rc < 0 ? rc : attrToInt(a, value);
}
int GetValueFromIndex(int panel, int control, int index, double* value) {
  AttrValue a;
  int rc = itemValue(panel, control, index, &a);
  return rc < 0 ? rc : attrToDouble(a, value);
}
int GetValueFromIndex(int panel, int control, int index, char* value, std::size_t size) {
  AttrValue a;
  int rc = itemValue(panel, control, index, &a);
  return rc < 0 ? rc : attrToText(a, value, size);
}
int GetIndexFromValue(int panel, int control, int* index, int value) {
  return indexOfValue(panel, control, index, AttrValue::of(value));
}
int GetIndexFromValue(int panel, int control, int* index, double value) {
  return indexOfValue(panel, control, index, AttrValue::of(value));
}

// Rows count down from the control's top, below a header row in multi-column trees, kTreeRowHeight
// each; in trees only shown items count. With top 100, no header and point.y 145, row 2 is the
// third shown item. A point left or right of the control, above it, or below the last row gives
// index -1, area 0 and column -1.
int GetIndexFromPoint(int panel, int control, Point point, int* index, int* area, int* column) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_LIST_BOX, CTRL_TREE}, &err);
  if (!c) return err;
  int found = -1;
  int col = 0;
  int header = c->kind == CTRL_TREE && c->treeColumns > 1 ? kTreeRowHeight : 0;
  int y = point.y - c->top - header;
  if (point.x >= c->left && point.x < c->left + c->width && y >= 0) {
    int row = y / kTreeRowHeight;
    int shown = 0;
    int n = itemCount(*c);
    for (int k = 0; k < n; ++k) {
      if (c->kind == CTRL_TREE && !treeItemShown(*c, k)) continue;
      if (shown++ == row) {
        found = k;
        break;
      }
    }
    // The column is the point's share of the width: width 300, 3 columns, x 250 past the left edge
    // gives 250*3/300 = 2. min keeps the right border in range, and max(1, width) avoids dividing
    // by zero.
    if (c->kind == CTRL_TREE && c->treeColumns > 0) col = std::min(c->treeColumns - 1, (point.x - c->left) * c->treeColumns / std::max(1, c->width));
  }
  if (index) *index = found;
  if (area) *area = found >= 0 ? 1 : 0;
  if (column) *column = found >= 0 ? col : -1;
  return 0;
}

// Tree items stay in depth-first order, each subtree directly after its root, which subtreeEnd and
// DeleteListItem rely on. The parent is the relative item for VAL_CHILD, or its parent for
// VAL_SIBLING. The new index is returned.
int InsertTreeItem(int panel, int control, int relation, int relativeIndex, int position, const char* label,
                   const char* tagBase, char* newTag, int value) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TREE}, &err);
  if (!c) return err;
  auto& items = c->treeItems;
  const int n = int(items.size());
  if (relativeIndex < -1 || relativeIndex >= n) return UIE_INDEX_OUT_OF_RANGE;
  if (relation != VAL_SIBLING && relation != VAL_CHILD) return UIE_BAD_VALUE;
  if (relation == VAL_CHILD && relativeIndex < 0) relation = VAL_SIBLING;   // a child of nothing: top level
  int parent = relation == VAL_CHILD ? relativeIndex : (relativeIndex >= 0 ? items[relativeIndex].parent : -1);
  int at;
  // VAL_NEXT goes after the sibling's whole subtree, VAL_PREV goes at the sibling itself, and the
  // last child goes after the end of the parent's subtree.
  if (relation == VAL_SIBLING && relativeIndex >= 0 && position == VAL_NEXT) {
    at = subtreeEnd(*c, relativeIndex);
  } else if (relation == VAL_SIBLING && relativeIndex >= 0 && position == VAL_PREV) {
    at = relativeIndex;
  } else if (relation == VAL_CHILD && position == VAL_LAST) {
    at = subtreeEnd(*c, relativeIndex);   // after the parent's last descendant
  } else {
    // Otherwise `position` counts among the parent's children: position 0 inserts before the first
    // child. Past the end, the item goes after the last child's subtree, directly after a parent
    // with no children, or at the end of an empty top level.
    std::vector<int> siblings;
    for (int k = 0; k < n; ++k)
      if (items[k].parent == parent) siblings.push_back(k);
    if (position >= 0 && position < int(siblings.size())) {
      at = siblings[position];
    } else {   // VAL_LAST, or a position past the end
      at = siblings.empty() ? (parent >= 0 ? parent + 1 : 0) : subtreeEnd(*c, siblings.back());
      if (siblings.empty() && parent < 0) at = n;
    }
  }
  // Appending (how a tree is built, item after item) moves no index: the walk is skipped, so a
  // tree of many thousand items builds in linear time.
  if (at < n)
    for (auto& t : items)
      if (t.parent >= at) ++t.parent;
  // A dictionary's tree grows item by item to some 10 MB: each larger array comes in large pages,
  // advised before the items move in.
  if (items.size() == items.capacity()) {
    std::vector<TreeItem> grown;
    // Capacity doubles, with 16 as the floor, so building a tree by appends moves each item only a
    // bounded number of times on average.
    grown.reserve(std::max<std::size_t>(16, 2 * items.size()));
    AdviseLargePages(grown.data(), grown.capacity() * sizeof(TreeItem));
    std::move(items.begin(), items.end(), std::back_inserter(grown));
    items = std::move(grown);
  }
  TreeItem item;
  // The parent's index moves too when it sits at or after the insertion point, like the links
  // shifted above.
  item.parent = parent >= at ? parent + 1 : parent;
  // Room for the label and about eight bytes a further cell, so that filling the cells seldom
  // moves the texts.
  const int columns = std::max(1, c->treeColumns);
  const std::string_view text = label ? label : "";
  item.cells.reserve(text.size() + 9 * std::size_t(columns));
  // The cells are kept in one string: the label, then one NUL for each column.
  item.cells.append(text).append(std::size_t(columns), '\0');   // the label, then empty cells
  items.insert(items.begin() + at, std::move(item));
  // A selection at or after the new item moves along to stay on the same item; a tree with no
  // selection selects its first item.
  if (c->selectedIndex >= at) ++c->selectedIndex;
  if (c->selectedIndex < 0) c->selectedIndex = 0;
  (void)tagBase;
  (void)value;
  if (newTag) newTag[0] = 0;
  l.changed(panel, control);
  return at;
}

// Top-level items report -1.
int GetTreeItemParent(int panel, int control, int index, int* parentIndex) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TREE}, &err);
  if (!c) return err;
  if (index < 0 || index >= int(c->treeItems.size())) return UIE_INDEX_OUT_OF_RANGE;
  if (parentIndex) *parentIndex = c->treeItems[index].parent;
  return 0;
}

// Reports the tree's treeColumns field as it stands.
int GetNumTreeColumns(int panel, int control, int* count) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TREE}, &err);
  if (!c) return err;
  if (count) *count = c->treeColumns;
  return 0;
}

namespace {
// What a cell is set to: a text, taken as the caller's own characters, or a number (a colour).
struct CellSetting {
  const char* text;   // null for a number
  int number;
};

// One path for reading and writing: a non-null `set` writes, otherwise the cell is read into
// `get`. Label text needs a text setting and colours need a number; mixing them gives
// UIE_BAD_ATTRIBUTE. The column must be below treeColumns, so a tree with 0 columns has no cells
// at all.
int treeCell(int panel, int control, int index, int column, int attribute, const CellSetting* set, AttrValue* get) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TREE}, &err);
  if (!c) return err;
  if (index < 0 || index >= int(c->treeItems.size()) || column < 0 || column >= c->treeColumns)
    return UIE_INDEX_OUT_OF_RANGE;
  TreeItem& t = c->treeItems[index];
  if (attribute == ATTR_LABEL_TEXT) {
    if (set) {
      if (!set->text) return UIE_BAD_ATTRIBUTE;
      t.setCell(column, set->text);
    } else {
      *get = AttrValue::of(std::string(t.cell(column)));
    }
  } else if (attribute == ATTR_TEXT_COLOR || attribute == ATTR_TEXT_BGCOLOR) {
    // The colours of all columns share one map keyed column*2, plus 1 for the background, so
    // column 2's background is key 5. Colours never set read as VAL_BLACK text on VAL_WHITE.
    int key = column * 2 + (attribute == ATTR_TEXT_BGCOLOR);
    if (set) {
      if (set->text) return UIE_BAD_ATTRIBUTE;
      t.cellColors[key] = set->number;
    } else {
      auto it = t.cellColors.find(key);
      *get = AttrValue::of(it != t.cellColors.end() ? it->second
                                                    : (attribute == ATTR_TEXT_COLOR ? VAL_BLACK : VAL_WHITE));
    }
  } else {
    return UIE_BAD_ATTRIBUTE;
  }
  // Only writes notify the view.
  if (set) l.changed(panel, control);
  return 0;
}
}  // namespace

int SetTreeCellAttribute(int panel, int control, int index, int column, int attribute, const char* value) {
  // A null text sets the empty label; it is never taken as a colour.
  const CellSetting setting{value ? value : "", 0};
  return treeCell(panel, control, index, column, attribute, &setting, nullptr);
}
int SetTreeCellAttribute(int panel, int control, int index, int column, int attribute, int value) {
  const CellSetting setting{nullptr, value};
  return treeCell(panel, control, index, column, attribute, &setting, nullptr);
}
int GetTreeCellAttribute(int panel, int control, int index, int column, int attribute, char* value,
                         std::size_t size) {
  AttrValue a;
  int rc = treeCell(panel, control, index, column, attribute, nullptr, &a);
  return rc < 0 ? rc : attrToText(a, value, size);
}
int GetTreeCellAttribute(int panel, int control, int index, int column, int attribute, int* value) {
  AttrValue a;
  int rc = treeCell(panel, control, index, column, attribute, nullptr, &a);
  return rc < 0 ? rc : attrToInt(a, value);
}

// Only ATTR_COLLAPSED is supported. Any nonzero value collapses the item, which hides its
// descendants from GetIndexFromPoint.
int SetTreeItemAttribute(int panel, int control, int index, int attribute, int value) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TREE}, &err);
  if (!c) return err;
  if (index < 0 || index >= int(c->treeItems.size())) return UIE_INDEX_OUT_OF_RANGE;
  if (attribute != ATTR_COLLAPSED) return UIE_BAD_ATTRIBUTE;
  c->treeItems[index].collapsed = value != 0;
  l.changed(panel, control);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Text boxes
// ---------------------------------------------------------------------------------------------

int InsertTextBoxLine(int panel, int control, int lineIndex, const char* text) {
  // An index of -1, or one past the end, appends. An empty text still inserts one empty line.
  // Lines put at the very top are counted in linesAddedOnTop, so "a\nb" at 0 adds 2 if splitLines
  // yields two lines; inserts anywhere else count one rewrite.
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TEXT_BOX}, &err);
  if (!c) return err;
  std::vector<std::string> lines;
  splitLines(text ? text : "", &lines);
  if (lines.empty()) lines.emplace_back();
  std::size_t at = lineIndex < 0 || std::size_t(lineIndex) > c->lines.size() ? c->lines.size() : lineIndex;
  c->lines.insert(at, lines);
  if (at == 0)
    c->linesAddedOnTop += lines.size();
  else
    ++c->textRewrites;
  l.changed(panel, control);
  return 0;
}

// Unlike InsertTextBoxLine, no empty line is added when splitLines yields none, so the box can end
// up with no lines.
int ResetTextBox(int panel, int control, const char* text) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TEXT_BOX}, &err);
  if (!c) return err;
  std::vector<std::string> lines;
  splitLines(text ? text : "", &lines);
  c->lines.clear();
  c->lines.insert(0, lines);
  ++c->textRewrites;
  l.changed(panel, control);
  return 0;
}

int GetNumTextBoxLines(int panel, int control, int* count) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TEXT_BOX}, &err);
  if (!c) return err;
  if (count) *count = int(c->lines.size());
  return 0;
}

// The line is copied out of the box into the caller's buffer with copyText.
int GetTextBoxLine(int panel, int control, int lineIndex, char* text, std::size_t size) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TEXT_BOX}, &err);
  if (!c) return err;
  if (lineIndex < 0 || std::size_t(lineIndex) >= c->lines.size()) return UIE_INDEX_OUT_OF_RANGE;
  return copyText(std::string(c->lines[lineIndex]), text, size);
}

int DeleteTextBoxLines(int panel, int control, int firstLine, int count) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, control, {CTRL_TEXT_BOX}, &err);
  if (!c) return err;
  int n = int(c->lines.size());
  if (firstLine < 0 || firstLine >= n) return UIE_INDEX_OUT_OF_RANGE;
  int end = count < 0 ? n : std::min(n, firstLine + count);
  c->lines.erase(firstLine, end);
  ++c->textRewrites;
  l.changed(panel, control);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Context menus
// ---------------------------------------------------------------------------------------------

int NewCtrlMenuItem(int panel, int control, const char* label, int position, CtrlMenuCallbackPtr fn,
                    void* callbackData) {
  // Item numbers come from the nextCtrlMenuItem counter, which is shared by all controls rather
  // than kept per control. A negative position, or one past the end, appends. The new item's
  // number is returned.
  Lock l;
  int err = 0;
  Control* c = findControl(l.s, panel, control, &err);
  if (!c) return err;
  CtrlMenuItem item{l.s.nextCtrlMenuItem++, label ? label : "", fn, callbackData};
  auto& items = c->menuItems;
  if (position < 0 || position >= int(items.size())) items.push_back(item);
  else items.insert(items.begin() + position, item);
  l.changed(panel, control);
  return item.number;
}

// Built-in items have negative numbers, so zero or any positive number gives UIE_BAD_MENU_ITEM.
// Hiding an item twice keeps a single entry, though the view is still notified.
int HideBuiltInCtrlMenuItem(int panel, int control, int builtInItem) {
  Lock l;
  int err = 0;
  Control* c = findControl(l.s, panel, control, &err);
  if (!c) return err;
  if (builtInItem >= 0) return UIE_BAD_MENU_ITEM;
  if (std::find(c->hiddenBuiltIns.begin(), c->hiddenBuiltIns.end(), builtInItem) == c->hiddenBuiltIns.end())
    c->hiddenBuiltIns.push_back(builtInItem);
  l.changed(panel, control);
  return 0;
}
