// The model's state, its lock, the event loop, timers and the dispatch of callbacks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <limits>
#include <unistd.h>

#include "platform/headless/headless.h"
#include "platform/ui/internal.h"

namespace tvx::ui {

namespace {
// Where the text of `column` begins in `cells` and where its NUL lies; cells not held begin at
// cells.size() + the number of them before `column`. A cell is a few bytes, so a plain loop over
// them costs less than a library search for each NUL.
struct CellPlace {
  // start and end are byte offsets into cells; for a held column, end is the index of the NUL that
  // closes its text, so end - start is the text's length.
  std::size_t start, end;
  // False when cells has fewer NULs than column + 1, that is, when the column lies past the last
  // cell stored.
  bool held;
};
// Counts NULs from the front, and column k is the text after the k-th NUL. Example: cells
// "Name\0Size\0" (size 10) and column 1. The NUL at 4 closes column 0, so start becomes 5. The NUL
// at 9 closes column 1, giving {5, 9, true}. Column 3 runs off the end with k = 2, giving {11, 11,
// false}.
CellPlace placeOf(const std::string& cells, int column) {
  const char* bytes = cells.data();
  const std::size_t size = cells.size();
  std::size_t start = 0;
  int k = 0;
  for (std::size_t at = 0; at < size; ++at) {
    if (bytes[at] != '\0') continue;
    if (k == column) return {start, at, true};
    ++k;
    start = at + 1;
  }
  // Each unheld column before the one asked for will be one empty cell, that is, one NUL. So with
  // k cells held, column k lands at size, column k + 1 at size + 1, and so on.
  const std::size_t missing = size + std::size_t(column - k);
  return {missing, missing, false};
}
}  // namespace

// The view points into cells, so it stays good only until the item's cells are next changed.
std::string_view TreeItem::cell(int column) const {
  if (column < 0) return {};
  const CellPlace place = placeOf(cells, column);
  if (!place.held) return {};
  return std::string_view(cells).substr(place.start, place.end - place.start);
}

// Stores a copy of text as the cell's content, replacing what the column held. A negative column
// is ignored.
void TreeItem::setCell(int column, const char* text) {
  if (column < 0) return;
  const CellPlace place = placeOf(cells, column);
  // The empty cells before it that are not held yet are added with it.
  if (!place.held) cells.append(place.start - cells.size() + 1, '\0');
  // Only the text between start and end is swapped, so the closing NUL stays behind the new text
  // and the later cells keep their places.
  cells.replace(place.start, place.end - place.start, text);
}

}  // namespace tvx::ui

namespace tvx::ui::detail {

namespace {
// Guards only installedView; the model's state has a mutex of its own in State.
std::mutex viewMutex;
// Empty until the first view() call or InstallView; view() then falls back to the headless view.
std::unique_ptr<View> installedView;
}  // namespace

// A function-local static, built on first use, so any thread may call it before InitRunTimeEngine.
State& state() {
  static State s;
  return s;
}

// True before the engine is started, so a program that has not called InitRunTimeEngine runs
// callbacks inline; IsMainThread is false in that case.
bool actsAsMainThread() {
  std::lock_guard g(state().mutex);
  return !state().started || state().mainThread == std::this_thread::get_id();
}

// The pointer is handed out after viewMutex is released. InstallView replaces the object it points
// to.
View* view() {
  std::lock_guard g(viewMutex);
  if (!installedView) installedView = headless::MakeView();
  return installedView.get();
}

// The state mutex is held for the whole life of the Lock; s is a reference to the single State.
Lock::Lock() : s(state()), lock_(s.mutex) {}

// Unlocks first so the view is woken without the model's mutex held. Wake is called once per Lock,
// and only if this Lock put the first change into an empty set.
Lock::~Lock() {
  lock_.unlock();
  if (wake_) view()->Wake();
}

// A control of 0 marks the panel itself, as LocalizePanel does for a panel's title.
void Lock::changed(int panel, int control) { note(Change{panel, control, 0}); }

void Lock::changedMenuBar(int menuBar) { note(Change{0, 0, menuBar}); }

// A control changed many times in a row (a tree filled item by item, cell by cell) is looked for
// in the set only the first time: the set is only ever emptied whole, so the change last put in
// a set that is not empty is still there.
void Lock::note(const Change& change) {
  // The view is woken only for the first change of a batch, since it takes the whole set at once
  // with TakeChanges. When the set is empty, lastChange is stale and must not be used to skip.
  if (s.changes.empty()) wake_ = true;
  else if (s.lastChange == change) return;
  // The set keeps one entry per panel, control or menu bar, however often it changes.
  s.changes.insert(change);
  s.lastChange = change;
}

// err is written only on failure; callers start it at 0.
Panel* findPanel(State& s, int panel, int* err) {
  auto it = s.panels.find(panel);
  if (it == s.panels.end()) {
    *err = UIE_BAD_PANEL_HANDLE;
    return nullptr;
  }
  return it->second.get();
}

Control* findControl(State& s, int panel, int control, int* err) {
  Panel* p = findPanel(s, panel, err);
  if (!p) return nullptr;
  Control* c = p->find(control);
  if (!c) *err = UIE_BAD_CONTROL;
  return c;
}

// Also fails with UIE_BAD_PANEL_HANDLE or UIE_BAD_CONTROL, as findControl sets them, before the
// kind is checked.
Control* findControlOfKind(State& s, int panel, int control, std::initializer_list<int> kinds, int* err) {
  Control* c = findControl(s, panel, control, err);
  if (c && std::find(kinds.begin(), kinds.end(), c->kind) == kinds.end()) {
    *err = UIE_WRONG_CONTROL_KIND;
    return nullptr;
  }
  return c;
}

// The function is queued under the state mutex, and the wake comes after release. runPending later
// runs queued functions in the order they were posted.
void post(std::function<void()> fn) {
  {
    std::lock_guard g(state().mutex);
    state().posted.push_back(std::move(fn));
  }
  view()->Wake();
}

// The interval is floored at 1 ms, so a zero or negative interval cannot make a timer due on every
// pass. Example: interval 0 at time 5.0 gives a next tick at 5.001.
void armTimer(Control& c, double now) { c.nextTick = now + std::max(c.interval, 0.001); }

// Infinity when no timer is enabled with a callback, so the loops then wait only for events.
double nextTimerDue() {
  Lock l;
  double due = std::numeric_limits<double>::infinity();
  for (auto& [h, p] : l.s.panels)
    for (auto& c : p->controls)
      if (c->kind == CTRL_TIMER && c->enabled && c->callback) due = std::min(due, c->nextTick);
  return due;
}

namespace {

// Holds the callback seen when the timer fell due; runPending compares it against the control's
// callback before firing.
struct DueTick {
  int panel;
  int control;
  CtrlCallbackPtr fn;
};

// Timers that are due now, oldest first; each is re-armed one interval on (a timer that fell
// behind by more than an interval skips the missed ticks rather than firing a burst).
std::vector<DueTick> takeDueTimers(double now) {
  // Each tick is paired with its scheduled time for sorting; the lock is held only while scanning.
  std::vector<std::pair<double, DueTick>> due;
  Lock l;
  for (auto& [h, p] : l.s.panels)
    for (auto& c : p->controls) {
      if (c->kind != CTRL_TIMER || !c->enabled || !c->callback || c->nextTick > now) continue;
      due.push_back({c->nextTick, DueTick{h, c->number, c->callback}});
      // Steps from the scheduled tick, not from now, to keep the timer's phase. Example: interval
      // 1, nextTick 10, now 10.2 gives 11. With now 12.5, 11 is still past, so the timer re-arms
      // to 13.5.
      c->nextTick += std::max(c->interval, 0.001);
      if (c->nextTick <= now) armTimer(*c, now);
    }
  // stable_sort keeps panels in handle order and controls in panel order when two ticks share a
  // time.
  std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<DueTick> out;
  for (auto& d : due) out.push_back(d.second);
  return out;
}

}  // namespace

// Returns whether anything ran. A timer skipped because it was switched off still counts as run.
bool runPending() {
  bool ran = false;
  // Each function is taken off the queue under the lock. Functions posted while the queue drains
  // are run in this same round.
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard g(state().mutex);
      if (state().posted.empty()) break;
      fn = std::move(state().posted.front());
      state().posted.pop_front();
    }
    // Called without the mutex, so the function may take a Lock or post again.
    fn();
    ran = true;
  }
  // Every due timer is gathered at one instant; their callbacks run one by one with no lock held.
  for (const DueTick& t : takeDueTimers(view()->Now())) {
    // A timer switched off or discarded by an earlier tick of this round does not fire.
    bool still = false;
    {
      Lock l;
      int err = 0;
      Control* c = findControl(l.s, t.panel, t.control, &err);
      // A control whose callback was replaced since the tick was taken is also skipped.
      still = c && c->enabled && c->callback == t.fn;
    }
    if (still) t.fn(t.panel, t.control, EVENT_TIMER_TICK, nullptr, 0, 0);
    ran = true;
  }
  return ran;
}

}  // namespace tvx::ui::detail

using namespace tvx::ui;
using namespace tvx::ui::detail;

namespace tvx::ui {

// Replaces the view under viewMutex. The previous one is destroyed here.
void InstallView(std::unique_ptr<View> v) {
  std::lock_guard g(viewMutex);
  installedView = std::move(v);
}

View* CurrentView() { return view(); }

bool IsMainThread() {
  std::lock_guard g(state().mutex);
  return state().started && state().mainThread == std::this_thread::get_id();
}

// Handles restart at 1. The program directory and the installed view are kept.
void ResetModel() {
  std::lock_guard g(state().mutex);
  State& s = state();
  s.panels.clear();
  s.loadOrder.clear();
  s.nextPanel = 1;
  s.menuBars.clear();
  s.nextMenuBar = 1;
  s.posted.clear();
  s.changes.clear();
  s.started = false;
  s.mainThread = std::thread::id();
  s.quit = false;
  s.quitCode = 0;
  s.waitCursor = 0;
  s.popupStack.clear();
  s.nextCtrlMenuItem = 1;
  s.textLanguage.clear();
  s.languageFileApplied = false;
}

// Returned in the set's order with no duplicates. The set is emptied whole, which Lock::note
// depends on.
std::vector<Change> TakeChanges() {
  std::lock_guard g(state().mutex);
  std::vector<Change> out(state().changes.begin(), state().changes.end());
  state().changes.clear();
  return out;
}

// read runs with the state mutex held. A std::mutex is not recursive, so read must not call
// anything that takes it.
bool ReadPanel(int panel, const std::function<void(const Panel&)>& read) {
  std::lock_guard g(state().mutex);
  auto it = state().panels.find(panel);
  if (it == state().panels.end()) return false;
  read(*it->second);
  return true;
}

bool ReadMenuBar(int menuBar, const std::function<void(const MenuBar&)>& read) {
  std::lock_guard g(state().mutex);
  auto it = state().menuBars.find(menuBar);
  if (it == state().menuBars.end()) return false;
  read(*it->second);
  return true;
}

std::vector<int> PanelHandles() {
  std::lock_guard g(state().mutex);
  return state().loadOrder;
}

// 0 when no pop-up is installed.
int ModalPopupPanel() {
  std::lock_guard g(state().mutex);
  return state().popupStack.empty() ? 0 : state().popupStack.back();
}

// From another thread, fn is queued and the caller blocks until the main loop runs it. The promise
// is shared so that it outlives this frame inside the posted lambda.
void RunOnMainThread(const std::function<void()>& fn) {
  if (actsAsMainThread()) {
    fn();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> f = done->get_future();
  post([fn, done] {
    fn();
    done->set_value();
  });
  f.wait();
}

}  // namespace tvx::ui

// ---------------------------------------------------------------------------------------------
// Run-time engine and loop
// ---------------------------------------------------------------------------------------------

int InitRunTimeEngine(int argc, char** argv) {
  // The directory comes from /proc/self/exe, else from argv[0], and is cut at the last slash.
  // Example: "/opt/app/bin/prog" gives "/opt/app/bin", and "prog" gives ".". readlink adds no NUL,
  // hence the spare byte.
  std::string dir;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    dir = exe;
  } else if (argc > 0 && argv && argv[0]) {
    dir = argv[0];
  }
  auto slash = dir.rfind('/');
  dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
  {
    std::lock_guard g(state().mutex);
    state().mainThread = std::this_thread::get_id();
    state().started = true;
    state().quit = false;
    // A directory set with SetProgramDirectory before start-up is kept.
    if (state().programDirectory.empty()) state().programDirectory = dir;
  }
  // Returns 0 and leaves the engine unstarted when the view fails to start, 1 otherwise.
  if (!view()->Start(argc, argv)) {
    std::lock_guard g(state().mutex);
    state().started = false;
    return 0;
  }
  return 1;
}

void SetProgramDirectory(const std::string& directory) {
  std::lock_guard g(state().mutex);
  state().programDirectory = directory;
}

std::string GetProgramDirectory() {
  std::lock_guard g(state().mutex);
  return state().programDirectory;
}

// Clears quit at entry, so a quit requested before this run does not end it at once.
int RunUserInterface() {
  if (!IsMainThread()) return UIE_NOT_MAIN_THREAD;
  {
    std::lock_guard g(state().mutex);
    state().quit = false;
  }
  for (;;) {
    runPending();
    {
      std::lock_guard g(state().mutex);
      if (state().quit) {
        state().quit = false;
        return state().quitCode;
      }
    }
    // A timer already overdue makes the wait 0 rather than negative.
    double wait = nextTimerDue() - view()->Now();
    view()->WaitForEvents(std::max(0.0, wait), WaitKind::Loop);
  }
}

// May be called from any thread; Wake ends a WaitForEvents in progress so the loop sees the flag.
int QuitUserInterface(int returnCode) {
  {
    std::lock_guard g(state().mutex);
    state().quit = true;
    state().quitCode = returnCode;
  }
  view()->Wake();
  return 0;
}

int DelayWithEventProcessing(double seconds) {
  // Also catches NaN, since no comparison with NaN is true.
  if (!(seconds > 0)) seconds = 0;
  // A worker thread only sleeps, and its events are left to the main loop.
  if (!IsMainThread()) {
    view()->SleepOnWorker(seconds);
    return 0;
  }
  const double deadline = view()->Now() + seconds;
  for (;;) {
    runPending();
    double now = view()->Now();
    if (now >= deadline) return 0;
    // Wakes at the deadline or at the next timer, whichever is first, so timers still tick during
    // the delay.
    double until = std::min(deadline, nextTimerDue());
    view()->WaitForEvents(std::max(0.0, until - now), WaitKind::Delay);
  }
}

int ProcessSystemEvents() {
  if (!IsMainThread()) return UIE_NOT_MAIN_THREAD;
  runPending();
  // Polls the view with no wait, then runs what the poll queued.
  view()->WaitForEvents(0, WaitKind::Delay);
  runPending();
  return 0;
}

int ProcessDrawEvents() {
  if (!IsMainThread()) return UIE_NOT_MAIN_THREAD;
  view()->DrawNow();
  return 0;
}

int PostDeferredCall(DeferredCallbackPtr fn, void* callbackData) {
  if (!fn) return UIE_BAD_VALUE;
  post([fn, callbackData] { fn(callbackData); });
  return 0;
}

double Timer() { return view()->Now(); }

// Any non-zero on is stored as 1.
int SetWaitCursor(int on) {
  {
    std::lock_guard g(state().mutex);
    state().waitCursor = on ? 1 : 0;
  }
  view()->SetWaitCursor(on != 0);
  return 0;
}

int GetWaitCursorState() {
  std::lock_guard g(state().mutex);
  return state().waitCursor;
}

// Either pointer may be null.
int GetScreenSize(int* height, int* width) {
  int h = 0, w = 0;
  view()->GetScreenSize(&h, &w);
  if (height) *height = h;
  if (width) *width = w;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------

namespace {

// Calls a control's callback on the main thread (posting it from elsewhere).
int dispatchCtrl(int panel, int control, int event, int d1, int d2, int* rv) {
  // The callback is read under the lock but called without it, so the callback may use the model.
  CtrlCallbackPtr fn = nullptr;
  {
    Lock l;
    int err = 0;
    Control* c = findControl(l.s, panel, control, &err);
    if (!c) return err;
    fn = c->callback;
  }
  if (!fn) {
    if (rv) *rv = 0;
    return 0;
  }
  if (actsAsMainThread()) {
    int r = fn(panel, control, event, nullptr, d1, d2);
    if (rv) *rv = r;
  } else {
    // Off the main thread the call is queued, and the control's existence is checked again when it
    // runs. rv is 0 because the callback's result is not known yet.
    post([=] {
      int err = 0;
      bool exists;
      {
        Lock l;
        exists = findControl(l.s, panel, control, &err) != nullptr;
      }
      if (exists) fn(panel, control, event, nullptr, d1, d2);
    });
    if (rv) *rv = 0;
  }
  return 0;
}

int dispatchPanel(int panel, int event, int d1, int d2, int* rv) {
  PanelCallbackPtr fn = nullptr;
  {
    Lock l;
    int err = 0;
    Panel* p = findPanel(l.s, panel, &err);
    if (!p) return err;
    fn = p->callback;
  }
  if (!fn) {
    if (rv) *rv = 0;
    return 0;
  }
  if (actsAsMainThread()) {
    int r = fn(panel, event, nullptr, d1, d2);
    if (rv) *rv = r;
  } else {
    post([=] {
      int err = 0;
      bool exists;
      {
        Lock l;
        exists = findPanel(l.s, panel, &err) != nullptr;
      }
      if (exists) fn(panel, event, nullptr, d1, d2);
    });
    if (rv) *rv = 0;
  }
  return 0;
}

}  // namespace

// With a pop-up installed, the panel or one of its ancestors must be the top pop-up. Example:
// pop-up 5 on the stack, panel 7 a child of 5, is inside; a top-level panel 3 is not.
bool detail::panelOperable(State& s, int panel) {
  if (!s.popupStack.empty()) {
    // Only the top pop-up and its own children take input.
    int top = s.popupStack.back();
    int p = panel;
    bool inside = false;
    while (p) {
      if (p == top) inside = true;
      auto it = s.panels.find(p);
      if (it == s.panels.end()) break;
      p = it->second->parent;
    }
    if (!inside) return false;
  }
  // Every panel up the chain must exist and be visible and not dimmed.
  for (int p = panel; p;) {
    auto it = s.panels.find(p);
    if (it == s.panels.end()) return false;
    const Panel& pp = *it->second;
    if (!pp.visible || pp.dimmed) return false;
    p = pp.parent;
  }
  return true;
}

namespace {

bool ctrlOperable(State& s, int panel, const Control& c) {
  return panelOperable(s, panel) && c.visible && !c.dimmed && c.mode != VAL_INDICATOR;
}

}  // namespace

// On the main thread act's result is returned. From elsewhere act is queued and 0 is returned, so
// its error code is lost.
int detail::asPerson(const std::function<int()>& act) {
  if (actsAsMainThread()) return act();
  post([act] { act(); });
  return 0;
}

int CallCtrlCallback(int panel, int control, int event, int eventData1, int eventData2, int* returnValue) {
  return dispatchCtrl(panel, control, event, eventData1, eventData2, returnValue);
}

int CallPanelCallback(int panel, int event, int eventData1, int eventData2, int* returnValue) {
  return dispatchPanel(panel, event, eventData1, eventData2, returnValue);
}

namespace tvx::ui {

int UserCtrlEvent(int panel, int control, int event, int eventData1, int eventData2) {
  return asPerson([=] {
    {
      Lock l;
      int err = 0;
      Control* c = findControl(l.s, panel, control, &err);
      if (!c) return err;
      // A person may right-click or click an indicator (tables, trees); only changes are refused.
      bool passive = event == EVENT_RIGHT_CLICK || event == EVENT_LEFT_CLICK || event == EVENT_LEFT_DOUBLE_CLICK ||
                     event == EVENT_GOT_FOCUS || event == EVENT_LOST_FOCUS;
      // Passive events skip only the indicator check; visibility, dimming and pop-up rules still
      // apply.
      bool ok = passive ? (panelOperable(l.s, panel) && c->visible && !c->dimmed) : ctrlOperable(l.s, panel, *c);
      if (!ok) return UIE_NOT_OPERABLE;
    }
    return dispatchCtrl(panel, control, event, eventData1, eventData2, nullptr);
  });
}

int UserPanelEvent(int panel, int event, int eventData1, int eventData2) {
  return asPerson([=] {
    {
      Lock l;
      int err = 0;
      Panel* p = findPanel(l.s, panel, &err);
      if (!p) return err;
      // Closing or resizing a window works while its contents are dimmed, not behind a pop-up.
      bool ok = p->visible && (l.s.popupStack.empty() || l.s.popupStack.back() == panel);
      if (!ok) return UIE_NOT_OPERABLE;
    }
    return dispatchPanel(panel, event, eventData1, eventData2, nullptr);
  });
}

int UserEscapeKey(int panel) {
  return asPerson([=] {
    int owner = panel;
    {
      Lock l;
      int err = 0;
      Panel* p = findPanel(l.s, panel, &err);
      if (!p) return err;
      // A key in a tab page is a key in the panel that holds the tab control.
      if (p->isTabPage) p = findPanel(l.s, p->parent, &err);
      if (!p) return err;
      // Escape in a top-level panel does nothing. In a child panel it becomes a close event.
      if (p->parent == 0) return 0;
      owner = p->handle;
    }
    return UserPanelEvent(owner, EVENT_CLOSE);
  });
}

int UserEnterKey(int panel, int control) {
  return asPerson([=] {
    int command = 0;
    {
      Lock l;
      int err = 0;
      Control* c = findControl(l.s, panel, control, &err);
      if (!c) return err;
      // Only numeric controls forward Enter to the panel's command button.
      if (c->kind != CTRL_NUMERIC) return 0;
      command = l.s.panels[panel]->enterCommand;
    }
    if (command == 0) return 0;
    int rc = UserCtrlEvent(panel, command, EVENT_LEFT_CLICK);
    // The commit is sent only if the click was accepted.
    return rc < 0 ? rc : UserCtrlEvent(panel, command, EVENT_COMMIT);
  });
}

int UserSetValue(int panel, int control, const Value& value) {
  return asPerson([=] {
    {
      Lock l;
      int err = 0;
      Control* c = findControl(l.s, panel, control, &err);
      if (!c) return err;
      if (!ctrlOperable(l.s, panel, *c)) return UIE_NOT_OPERABLE;
      switch (c->kind) {
        case CTRL_NUMERIC: {
          // Numeric entries go through holdEntry with the control's data type and limits.
          c->value.number = holdEntry(c->dataType, c->min, c->max, value.number);
          break;
        }
        case CTRL_STRING:
          c->value.text = value.text;
          break;
        case CTRL_TOGGLE_BUTTON:
        case CTRL_BINARY_SWITCH:
        case CTRL_LED:
          // Toggles, switches and LEDs hold only 0 or 1.
          c->value.number = value.number != 0 ? 1 : 0;
          break;
        case CTRL_RING:
        case CTRL_LIST_BOX: {
          // Items are compared by text or number according to the control's data type, and the
          // first match is selected.
          auto it = std::find_if(c->items.begin(), c->items.end(), [&](const ListItem& i) {
            return c->dataType == VAL_STRING ? i.value.text == value.text : i.value.number == value.number;
          });
          if (it == c->items.end()) return UIE_BAD_VALUE;
          c->selectedIndex = int(it - c->items.begin());
          break;
        }
        default:
          return UIE_WRONG_CONTROL_KIND;
      }
      l.changed(panel, control);
    }
    dispatchCtrl(panel, control, EVENT_VAL_CHANGED, 0, 0, nullptr);
    // The value-changed result is dropped, and the commit's is returned.
    return dispatchCtrl(panel, control, EVENT_COMMIT, 0, 0, nullptr);
  });
}

int UserSetIndex(int panel, int control, int index) {
  return asPerson([=] {
    {
      Lock l;
      int err = 0;
      Control* c = findControlOfKind(l.s, panel, control, {CTRL_RING, CTRL_LIST_BOX, CTRL_TREE}, &err);
      if (!c) return err;
      if (!ctrlOperable(l.s, panel, *c)) return UIE_NOT_OPERABLE;
      // Trees are checked against their items, rings and list boxes against their list items.
      int n = c->kind == CTRL_TREE ? int(c->treeItems.size()) : int(c->items.size());
      if (index < 0 || index >= n) return UIE_INDEX_OUT_OF_RANGE;
      c->selectedIndex = index;
      l.changed(panel, control);
    }
    dispatchCtrl(panel, control, EVENT_VAL_CHANGED, 0, 0, nullptr);
    return dispatchCtrl(panel, control, EVENT_COMMIT, 0, 0, nullptr);
  });
}

int UserResizePanel(int panel, int height, int width) {
  return asPerson([=] {
    {
      Lock l;
      int err = 0;
      Panel* p = findPanel(l.s, panel, &err);
      if (!p) return err;
      if (!p->visible || !p->sizable) return UIE_NOT_OPERABLE;
      // Each side is clamped below by the panel's minimum size. Example: minWidth 200 turns a
      // request of 50 into 200.
      p->height = std::max(p->minHeight, height);
      p->width = std::max(p->minWidth, width);
      l.changed(panel);
    }
    dispatchPanel(panel, EVENT_PANEL_SIZING, 0, 0, nullptr);
    return dispatchPanel(panel, EVENT_PANEL_SIZE, 0, 0, nullptr);
  });
}

int UserMovePanel(int panel, int top, int left) {
  return asPerson([=] {
    {
      Lock l;
      int err = 0;
      Panel* p = findPanel(l.s, panel, &err);
      if (!p) return err;
      if (!p->visible) return UIE_NOT_OPERABLE;
      p->top = top;
      p->left = left;
      l.changed(panel);
    }
    return dispatchPanel(panel, EVENT_PANEL_MOVE, 0, 0, nullptr);
  });
}

int UserSetActivePage(int panel, int tabControl, int page) {
  return asPerson([=] {
    {
      Lock l;
      int err = 0;
      Control* c = findControlOfKind(l.s, panel, tabControl, {CTRL_TAB}, &err);
      if (!c) return err;
      if (!ctrlOperable(l.s, panel, *c)) return UIE_NOT_OPERABLE;
      if (page < 0 || page >= int(c->pages.size())) return UIE_INDEX_OUT_OF_RANGE;
      c->activePage = page;
      l.changed(panel, tabControl);
    }
    // The new page index goes to the callback as the first event datum.
    return dispatchCtrl(panel, tabControl, EVENT_ACTIVE_TAB_CHANGE, page, 0, nullptr);
  });
}

int UserChooseMenuItem(int menuBar, int menuItem) {
  return asPerson([=] {
    MenuCallbackPtr fn = nullptr;
    int panel = 0;
    {
      Lock l;
      auto it = l.s.menuBars.find(menuBar);
      if (it == l.s.menuBars.end()) return UIE_BAD_MENU_BAR;
      MenuBar& mb = *it->second;
      MenuItem* item = mb.findItem(menuItem);
      if (!item) return UIE_BAD_MENU_ITEM;
      bool menuDimmed = false;
      // The menu's dimming comes from the menu holding the item. If the number repeats across
      // menus, the last menu scanned decides.
      for (auto& m : mb.menus)
        for (auto& i : m.items)
          if (i.number == menuItem) menuDimmed = m.dimmed;
      if (item->dimmed || menuDimmed || !panelOperable(l.s, mb.panel)) return UIE_NOT_OPERABLE;
      fn = item->callback;
      panel = mb.panel;
    }
    // The callback receives the menu bar's panel.
    if (fn) fn(menuBar, menuItem, nullptr, panel);
    return 0;
  });
}

int UserChooseCtrlMenuItem(int panel, int control, int menuItem) {
  return asPerson([=] {
    CtrlMenuCallbackPtr fn = nullptr;
    void* data = nullptr;
    {
      Lock l;
      int err = 0;
      Control* c = findControl(l.s, panel, control, &err);
      if (!c) return err;
      if (!panelOperable(l.s, panel) || !c->visible || c->dimmed) return UIE_NOT_OPERABLE;
      // Only items added to the control's menu are searched by number.
      auto it = std::find_if(c->menuItems.begin(), c->menuItems.end(),
                             [&](const CtrlMenuItem& i) { return i.number == menuItem; });
      if (it == c->menuItems.end()) return UIE_BAD_MENU_ITEM;
      fn = it->callback;
      data = it->callbackData;
    }
    if (fn) fn(panel, control, menuItem, data);
    return 0;
  });
}

}  // namespace tvx::ui
