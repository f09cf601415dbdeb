// Panels: loading from the panel file, showing, hiding, discarding, attributes, tab pages,
// modal pop-up panels and menu bars.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ui/internal.h"

using namespace tvx::ui;
using namespace tvx::ui::detail;

namespace tvx::ui::detail {

namespace {
// Each thread keeps its own message, so GetLastPanelFileError reports only what LoadPanel last
// recorded on the calling thread.
thread_local std::string lastPanelFileError;
}

void setLastPanelFileError(const std::string& detail) { lastPanelFileError = detail; }

// A null destination gives UIE_BAD_VALUE and a text value gives UIE_BAD_ATTRIBUTE; a number goes
// through coerce with VAL_INTEGER before it is cast to int.
int attrToInt(const AttrValue& a, int* out) {
  if (!out) return UIE_BAD_VALUE;
  if (a.isText) return UIE_BAD_ATTRIBUTE;
  *out = static_cast<int>(coerce(VAL_INTEGER, a.value.number));
  return 0;
}

// The number is passed on unchanged; text is refused, as in attrToInt.
int attrToDouble(const AttrValue& a, double* out) {
  if (!out) return UIE_BAD_VALUE;
  if (a.isText) return UIE_BAD_ATTRIBUTE;
  *out = a.value.number;
  return 0;
}

// Only a text value is accepted; the return code and the handling of a short buffer come from
// copyText.
int attrToText(const AttrValue& a, char* out, std::size_t size) {
  if (!a.isText) return UIE_BAD_ATTRIBUTE;
  return copyText(a.value.text, out, size);
}

}  // namespace tvx::ui::detail

// Returns a copy; it is empty after the thread's last LoadPanel succeeded.
std::string GetLastPanelFileError() { return lastPanelFileError; }

namespace {

// A path starting with '/' is kept as it is, and any other path is joined to the program
// directory. For example, "ui/main.uir" with directory "/opt/app" gives "/opt/app/ui/main.uir".
// When the directory is empty, the name is used as given.
std::string resolve(const std::string& file) {
  if (!file.empty() && file[0] == '/') return file;
  std::string dir = GetProgramDirectory();
  return dir.empty() ? file : dir + "/" + file;
}

// Every panel below `handle`, deepest last.
void collectFamily(State& s, int handle, std::vector<int>* out) {
  out->push_back(handle);
  for (int h : s.loadOrder)
    if (s.panels.count(h) && s.panels[h]->parent == handle) collectFamily(s, h, out);
}

int setPanelAttr(Lock& l, Panel& p, int attr, const AttrValue& a) {
  // Text leaves n at 0, but every numeric case checks needNumber before it uses n, so that 0 is
  // never stored.
  const int n = a.isText ? 0 : static_cast<int>(a.value.number);
  auto needNumber = [&] { return a.isText ? UIE_BAD_ATTRIBUTE : 0; };
  switch (attr) {
    case ATTR_TITLE:
      if (!a.isText) return UIE_BAD_ATTRIBUTE;
      p.title = a.value.text;
      break;
    case ATTR_DIMMED: if (needNumber()) return UIE_BAD_ATTRIBUTE; p.dimmed = n != 0; break;
    case ATTR_VISIBLE: if (needNumber()) return UIE_BAD_ATTRIBUTE; p.visible = n != 0; break;
    case ATTR_LEFT: if (needNumber()) return UIE_BAD_ATTRIBUTE; p.left = n; break;
    case ATTR_TOP: if (needNumber()) return UIE_BAD_ATTRIBUTE; p.top = n; break;
    // Text or a size of zero or less gives UIE_BAD_VALUE here, not UIE_BAD_ATTRIBUTE. A positive
    // size is raised to the minimum: with minWidth 200, asking for 150 stores 200.
    case ATTR_WIDTH: if (needNumber() || n <= 0) return UIE_BAD_VALUE; p.width = std::max(n, p.minWidth); break;
    case ATTR_HEIGHT: if (needNumber() || n <= 0) return UIE_BAD_VALUE; p.height = std::max(n, p.minHeight); break;
    case ATTR_SIZABLE: if (needNumber()) return UIE_BAD_ATTRIBUTE; p.sizable = n != 0; break;
    case ATTR_TITLEBAR_VISIBLE: if (needNumber()) return UIE_BAD_ATTRIBUTE; p.titleBarVisible = n != 0; break;
    case ATTR_PANEL_PARENT: case ATTR_PANEL_FIRST_CHILD: case ATTR_NEXT_PANEL: case ATTR_PANEL_FIRST_CTRL:
    case ATTR_RESOURCE_NUMBER: case ATTR_CONSTANT_NAME: case ATTR_CALLBACK_NAME: case ATTR_ACTIVE:
      return UIE_BAD_ATTRIBUTE;   // read-only
    default:
      // Any attribute not named above is stored raw, text or number, and getPanelAttr reads it
      // back from the same map.
      p.otherAttributes[attr] = a.value;   // kept for the view (frame style, floating, ...)
      break;
  }
  // Reached only after an accepted change, so a refused value does not notify the view.
  l.changed(p.handle);
  return 0;
}

// Titles, names and flags are read from the panel itself; parent, child and sibling links are
// worked out from loadOrder each time they are asked for.
int getPanelAttr(State& s, const Panel& p, int attr, AttrValue* out) {
  auto num = [&](double v) { *out = AttrValue::of(v); return 0; };
  auto nextSibling = [&]() {
    // The next sibling is the first panel after this one in loadOrder that has the same parent; 0
    // when there is none.
    auto it = std::find(s.loadOrder.begin(), s.loadOrder.end(), p.handle);
    for (++it; it != s.loadOrder.end(); ++it)
      if (s.panels.count(*it) && s.panels[*it]->parent == p.parent) return *it;
    return 0;
  };
  switch (attr) {
    case ATTR_TITLE: *out = AttrValue::of(p.title); return 0;
    case ATTR_CONSTANT_NAME: *out = AttrValue::of(p.constantName); return 0;
    case ATTR_CALLBACK_NAME: *out = AttrValue::of(p.callbackName); return 0;
    case ATTR_DIMMED: return num(p.dimmed);
    case ATTR_VISIBLE: return num(p.visible);
    case ATTR_LEFT: return num(p.left);
    case ATTR_TOP: return num(p.top);
    case ATTR_WIDTH: return num(p.width);
    case ATTR_HEIGHT: return num(p.height);
    case ATTR_SIZABLE: return num(p.sizable);
    case ATTR_TITLEBAR_VISIBLE: return num(p.titleBarVisible);
    case ATTR_PANEL_PARENT: return num(p.parent);
    case ATTR_RESOURCE_NUMBER: return num(p.resourceNumber);
    // Active here means the top of the pop-up stack, not the panel set by SetActivePanel or
    // DisplayPanel.
    case ATTR_ACTIVE: return num(!s.popupStack.empty() && s.popupStack.back() == p.handle);
    case ATTR_PANEL_FIRST_CHILD:
      // The first child is the earliest loaded panel whose parent is this one.
      for (int h : s.loadOrder)
        if (s.panels.count(h) && s.panels[h]->parent == p.handle) return num(h);
      return num(0);
    case ATTR_NEXT_PANEL: return num(nextSibling());
    // 0 when the panel has no controls; otherwise it is the number of the first control in the
    // panel's list.
    case ATTR_PANEL_FIRST_CTRL: return num(p.controls.empty() ? 0 : p.controls.front()->number);
    default: {
      auto it = p.otherAttributes.find(attr);
      // An attribute that was never set through the default branch of setPanelAttr is unknown.
      if (it == p.otherAttributes.end()) return UIE_BAD_ATTRIBUTE;
      *out = AttrValue{it->second, !it->second.text.empty()};
      return 0;
    }
  }
}

// findPanel fills err for an unknown handle, and that code is returned in place of a result.
int setPanel(int panel, int attr, const AttrValue& a) {
  Lock l;
  int err = 0;
  Panel* p = findPanel(l.s, panel, &err);
  return p ? setPanelAttr(l, *p, attr, a) : err;
}

int getPanel(int panel, int attr, AttrValue* out) {
  Lock l;
  int err = 0;
  Panel* p = findPanel(l.s, panel, &err);
  return p ? getPanelAttr(l.s, *p, attr, out) : err;
}

}  // namespace

int LoadPanel(int parentPanel, const char* fileName, int resourceNumber) {
  // A null file name is treated as an empty name before it is resolved.
  const std::string path = resolve(fileName ? fileName : "");
  LoadedPanel loaded;
  std::string detail;
  // The file is read before any lock is taken; a negative rc is a failure, and detail then holds
  // its description.
  int rc = readPanelFile(path, resourceNumber, &loaded, &detail);
  // The parent is checked only after a successful read; a parent of 0 loads a top-level panel.
  if (rc == 0 && parentPanel != 0) {
    Lock l;
    if (!l.s.panels.count(parentPanel)) {
      rc = UIE_BAD_PANEL_HANDLE;
      detail = path + ": panel " + std::to_string(resourceNumber) + ": the parent panel " +
               std::to_string(parentPanel) + " does not exist";
    }
  }
  // On failure nothing is added to the state: the message is recorded for this thread, printed to
  // stderr, and the negative code is returned.
  if (rc < 0) {
    setLastPanelFileError(detail);
    std::fprintf(stderr, "Panel file error: %s\n", detail.c_str());
    return rc;
  }
  setLastPanelFileError("");
  // Timers in the loaded controls are armed from this time.
  const double now = view()->Now();
  Lock l;
  State& s = l.s;
  // A language from the panel file is used only when it is non-empty and no language file has been
  // applied.
  if (!loaded.language.empty() && !s.languageFileApplied) s.textLanguage = loaded.language;
  // The panel and its tab pages take consecutive handles. For example, with nextPanel at 5 and two
  // pages, the panel gets 5, the pages get 6 and 7, and nextPanel becomes 8.
  const int handle = s.nextPanel++;
  Panel& p = *loaded.panel;
  p.handle = handle;
  p.parent = parentPanel;
  std::vector<int> pageHandles;
  for (auto& page : loaded.pages) {
    page->handle = s.nextPanel++;
    page->parent = handle;
    pageHandles.push_back(page->handle);
  }
  // Menu bars have their own handle counter; the bar records its owning panel, and the panel
  // records the bar's handle.
  if (loaded.menuBar) {
    loaded.menuBar->handle = s.nextMenuBar++;
    loaded.menuBar->panel = handle;
    p.menuBar = loaded.menuBar->handle;
    l.changedMenuBar(p.menuBar);
    s.menuBars[p.menuBar] = std::move(loaded.menuBar);
  }
  // A control's pages hold positions in loaded.pages; settle replaces each position with the
  // page's new handle, so position 1 becomes pageHandles[1], for example 7. This must run before
  // the panels are moved into the state.
  auto settle = [&](Panel& panel) {
    for (auto& c : panel.controls) {
      for (int& pg : c->pages) pg = pageHandles[pg];
      if (c->kind == CTRL_TIMER) armTimer(*c, now);
    }
  };
  settle(p);
  s.panels[handle] = std::move(loaded.panel);
  // The panel goes into loadOrder before its pages, which keeps a parent ahead of its children for
  // collectFamily and for the first-child lookup.
  s.loadOrder.push_back(handle);
  l.changed(handle, -1);
  for (auto& page : loaded.pages) {
    settle(*page);
    int h = page->handle;
    s.panels[h] = std::move(page);
    s.loadOrder.push_back(h);
    l.changed(h, -1);
  }
  // The new handle on success; each failure path above returns a negative code instead.
  return handle;
}

int DisplayPanel(int panel) {
  Lock l;
  int err = 0;
  Panel* p = findPanel(l.s, panel, &err);
  if (!p) return err;
  // Showing a panel also makes it the active panel.
  p->visible = true;
  l.s.activePanel = panel;
  l.changed(panel);
  return 0;
}

int HidePanel(int panel) {
  Lock l;
  int err = 0;
  Panel* p = findPanel(l.s, panel, &err);
  if (!p) return err;
  // Hiding does not change activePanel or the pop-up stack.
  p->visible = false;
  l.changed(panel);
  return 0;
}

int DiscardPanel(int panel) {
  Lock l;
  State& s = l.s;
  if (!s.panels.count(panel)) return UIE_BAD_PANEL_HANDLE;
  std::vector<int> family;
  // The whole family is collected before anything is erased, because collectFamily finds children
  // through panels and loadOrder.
  collectFamily(s, panel, &family);
  for (int h : family) {
    // A menuBar of 0 means the panel has none.
    if (int mb = s.panels[h]->menuBar) {
      s.menuBars.erase(mb);
      l.changedMenuBar(mb);
    }
    s.panels.erase(h);
    s.loadOrder.erase(std::remove(s.loadOrder.begin(), s.loadOrder.end(), h), s.loadOrder.end());
    // A discarded panel also leaves the pop-up stack, and the active panel is reset to 0 when it
    // was discarded.
    s.popupStack.erase(std::remove(s.popupStack.begin(), s.popupStack.end(), h), s.popupStack.end());
    if (s.activePanel == h) s.activePanel = 0;
    l.changed(h, -1);
  }
  return 0;
}

int SetActivePanel(int panel) {
  Lock l;
  // Visibility is left unchanged.
  if (!l.s.panels.count(panel)) return UIE_BAD_PANEL_HANDLE;
  l.s.activePanel = panel;
  l.changed(panel);
  return 0;
}

int GetActivePanel() {
  Lock l;
  // 0 when no panel is active, for example after the active one was discarded.
  return l.s.activePanel;
}

int SetPanelSize(int panel, int height, int width) {
  // Both sizes are checked before the lock is taken; each accepted size is raised to the panel's
  // minimum.
  if (height <= 0 || width <= 0) return UIE_BAD_VALUE;
  Lock l;
  int err = 0;
  Panel* p = findPanel(l.s, panel, &err);
  if (!p) return err;
  p->height = std::max(height, p->minHeight);
  p->width = std::max(width, p->minWidth);
  l.changed(panel);
  return 0;
}

int SetPanelPos(int panel, int top, int left) {
  Lock l;
  int err = 0;
  Panel* p = findPanel(l.s, panel, &err);
  if (!p) return err;
  // Any coordinates are accepted, negative ones included.
  p->top = top;
  p->left = left;
  l.changed(panel);
  return 0;
}

int SetPanelAttribute(int panel, int attribute, int value) { return setPanel(panel, attribute, AttrValue::of(value)); }
int SetPanelAttribute(int panel, int attribute, double value) { return setPanel(panel, attribute, AttrValue::of(value)); }
int SetPanelAttribute(int panel, int attribute, const char* value) {
  // A null text becomes an empty string, so it sets an empty title instead of failing.
  return setPanel(panel, attribute, AttrValue::of(std::string(value ? value : "")));
}

int GetPanelAttribute(int panel, int attribute, int* value) {
  AttrValue a;
  int rc = getPanel(panel, attribute, &a);
  // A lookup error is returned first; then the type must match, so asking for ATTR_TITLE as an int
  // gives UIE_BAD_ATTRIBUTE.
  return rc < 0 ? rc : attrToInt(a, value);
}

int GetPanelAttribute(int panel, int attribute, double* value) {
  AttrValue a;
  int rc = getPanel(panel, attribute, &a);
  return rc < 0 ? rc : attrToDouble(a, value);
}

int GetPanelAttribute(int panel, int attribute, char* value, std::size_t size) {
  AttrValue a;
  int rc = getPanel(panel, attribute, &a);
  return rc < 0 ? rc : attrToText(a, value, size);
}

int GetPanelHandleFromTabPage(int panel, int tabControl, int pageIndex, int* pageHandle) {
  Lock l;
  int err = 0;
  Control* c = findControlOfKind(l.s, panel, tabControl, {CTRL_TAB}, &err);
  if (!c) return err;
  // pageIndex starts at 0, and the stored entries are the page handles assigned by LoadPanel.
  if (pageIndex < 0 || pageIndex >= int(c->pages.size())) return UIE_INDEX_OUT_OF_RANGE;
  if (pageHandle) *pageHandle = c->pages[pageIndex];
  return 0;
}

int InstallPopup(int panel) {
  Lock l;
  int err = 0;
  Panel* p = findPanel(l.s, panel, &err);
  if (!p) return err;
  p->popup = true;
  p->visible = true;
  auto& st = l.s.popupStack;
  // Any earlier entry for the panel is removed first, so each handle is on the stack at most once.
  // For example, [3, 5] with panel 3 installed becomes [5, 3].
  st.erase(std::remove(st.begin(), st.end(), panel), st.end());
  st.push_back(panel);
  l.changed(panel);
  return 0;
}

int RemovePopup(int panel) {
  Lock l;
  auto& st = l.s.popupStack;
  // An empty stack fails even when a handle is given.
  if (st.empty()) return UIE_BAD_PANEL_HANDLE;
  // 0 removes the top pop-up, as a caller that lost the handle would need.
  int h = panel ? panel : st.back();
  auto it = std::find(st.begin(), st.end(), h);
  if (it == st.end()) return UIE_BAD_PANEL_HANDLE;
  st.erase(it);
  int err = 0;
  // The flags are cleared only if the panel still exists, but the change is reported in either
  // case.
  if (Panel* p = findPanel(l.s, h, &err)) {
    p->popup = false;
    p->visible = false;
  }
  l.changed(h);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Menu bars
// ---------------------------------------------------------------------------------------------

int GetPanelMenuBar(int panel) {
  // 0 means the panel has no menu bar; a bad handle gives findPanel's error code.
  Lock l;
  int err = 0;
  Panel* p = findPanel(l.s, panel, &err);
  return p ? p->menuBar : err;
}

namespace {

// An item or a whole menu of a menu bar, by its number.
int findMenuEntry(Lock& l, int menuBar, int item, MenuItem** mi, Menu** menu) {
  // An item number can match both an item and a menu, in which case both pointers are set and
  // callers use the item. Only *mi is always written, so callers start *menu at nullptr.
  auto it = l.s.menuBars.find(menuBar);
  if (it == l.s.menuBars.end()) return UIE_BAD_MENU_BAR;
  MenuBar& mb = *it->second;
  *mi = mb.findItem(item);
  for (auto& m : mb.menus)
    if (m.number == item) *menu = &m;
  return *mi || *menu ? 0 : UIE_BAD_MENU_ITEM;
}

int setMenu(int menuBar, int item, int attr, const AttrValue& a) {
  Lock l;
  MenuItem* mi = nullptr;
  Menu* menu = nullptr;
  if (int rc = findMenuEntry(l, menuBar, item, &mi, &menu); rc < 0) return rc;
  switch (attr) {
    case ATTR_DIMMED:
      if (a.isText) return UIE_BAD_ATTRIBUTE;
      (mi ? mi->dimmed : menu->dimmed) = a.value.number != 0;
      break;
    case ATTR_CHECKED:
      // Only items can be checked, so a number that names only a menu is refused.
      if (a.isText || !mi) return UIE_BAD_ATTRIBUTE;
      mi->checked = a.value.number != 0;
      break;
    case ATTR_LABEL_TEXT:
      if (!a.isText) return UIE_BAD_ATTRIBUTE;
      (mi ? mi->label : menu->label) = a.value.text;
      break;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
  // Reached only after an accepted change.
  l.changedMenuBar(menuBar);
  return 0;
}

int getMenu(int menuBar, int item, int attr, AttrValue* out) {
  Lock l;
  MenuItem* mi = nullptr;
  Menu* menu = nullptr;
  if (int rc = findMenuEntry(l, menuBar, item, &mi, &menu); rc < 0) return rc;
  switch (attr) {
    case ATTR_DIMMED: *out = AttrValue::of(mi ? mi->dimmed : menu->dimmed); return 0;
    case ATTR_CHECKED: if (!mi) return UIE_BAD_ATTRIBUTE; *out = AttrValue::of(mi->checked); return 0;
    case ATTR_LABEL_TEXT: *out = AttrValue::of(mi ? mi->label : menu->label); return 0;
    // Both items and menus have a constant name, but only items have a callback name.
    case ATTR_CONSTANT_NAME: *out = AttrValue::of(mi ? mi->constantName : menu->constantName); return 0;
    case ATTR_CALLBACK_NAME: if (!mi) return UIE_BAD_ATTRIBUTE; *out = AttrValue::of(mi->callbackName); return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

}  // namespace

int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value) {
  return setMenu(menuBar, menuItem, attribute, AttrValue::of(value));
}
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, const char* value) {
  return setMenu(menuBar, menuItem, attribute, AttrValue::of(std::string(value ? value : "")));
}
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, int* value) {
  AttrValue a;
  int rc = getMenu(menuBar, menuItem, attribute, &a);
  // A lookup failure is returned before any type conversion.
  return rc < 0 ? rc : attrToInt(a, value);
}
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, char* value, std::size_t size) {
  AttrValue a;
  int rc = getMenu(menuBar, menuItem, attribute, &a);
  return rc < 0 ? rc : attrToText(a, value, size);
}
