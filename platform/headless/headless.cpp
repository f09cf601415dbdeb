/*
 * A screenless user-interface view and the helpers that drive it. Waits and delays run on a
 * virtual clock. Pop-ups are answered from queues that a caller fills beforehand. Each simulated
 * user action is run on the main thread through OnMain, and the caller waits for it. HeadlessView
 * keeps its clock, answer queues, pop-up log, wait-cursor history and screen size under one mutex.
 * Wake sets a flag that WaitForEvents consumes. Advance moves the clock from one timer due time to
 * the next, running pending work at each step.
 */
#include "platform/headless/headless.h"

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "platform/ui/internal.h"

namespace tvx::headless {

using ui::PopupAnswer;
using ui::PopupRequest;

// The flag is set under the lock before the notify, so a wake that comes before anyone waits is
// not lost: the next WaitForEvents sees it and returns at once.
void HeadlessView::Wake() {
  {
    std::lock_guard g(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

// A pending wake is consumed and returns at once. A delay moves the virtual clock by `seconds`
// without blocking, ignoring non-finite or non-positive values. Any other wait blocks for at most
// 50 ms of real time, or until woken.
void HeadlessView::WaitForEvents(double seconds, ui::WaitKind kind) {
  std::unique_lock g(mutex_);
  if (woken_) {
    woken_ = false;
    return;
  }
  if (kind == ui::WaitKind::Delay) {
    // The time waited for passes at once.
    if (std::isfinite(seconds) && seconds > 0) now_ += seconds;
    return;
  }
  // The loop waits for something to be posted; virtual time only moves by Advance or a delay.
  wake_.wait_for(g, std::chrono::milliseconds(50), [&] { return woken_; });
  // The flag is cleared whether the wait was woken or timed out, so one wake answers one wait.
  woken_ = false;
}

double HeadlessView::Now() {
  std::lock_guard g(mutex_);
  return now_;
}

// The clock only moves forward: with now_ at 5, SetNow(3) leaves it at 5.
void HeadlessView::SetNow(double now) {
  std::lock_guard g(mutex_);
  if (now > now_) now_ = now;
}

void HeadlessView::SleepOnWorker(double seconds) {
  // Worker sleeps are real sleeps, scaled by the worker time scale. For example, 2 s at scale 0.1
  // sleeps 0.2 s, and scale 0 returns at once.
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(WorkerSeconds(seconds)));
}

double HeadlessView::WorkerSeconds(double seconds) {
  std::lock_guard g(mutex_);
  return seconds * workerScale_;
}

PopupAnswer HeadlessView::ShowPopup(const PopupRequest& request) {
  // The hook is copied under the lock and called outside it, so it may call methods of the view
  // that take the same mutex without deadlocking.
  std::function<void(const PopupRequest&)> hook;
  {
    std::lock_guard g(mutex_);
    hook = hook_;
  }
  if (hook) hook(request);
  std::lock_guard g(mutex_);
  ShownPopup shown{request, {}, false};
  auto take = [&](std::deque<PopupAnswer>& q) {
    if (q.empty()) return;
    shown.answer = q.front();
    q.pop_front();
    shown.scripted = true;
  };
  // A message counts as scripted with an empty answer. A yes/no or file pop-up takes the oldest
  // queued answer of its kind; with none queued it returns the default answer, marked unscripted.
  // Every pop-up is logged in order.
  switch (request.kind) {
    case PopupRequest::Kind::Message:
      shown.scripted = true;
      break;
    case PopupRequest::Kind::YesNo:
      take(yesNo_);
      break;
    case PopupRequest::Kind::FileSelect:
      take(files_);
      break;
  }
  shown_.push_back(shown);
  return shown.answer;
}

void HeadlessView::SetWaitCursor(bool on) {
  std::lock_guard g(mutex_);
  waitCursor_.push_back(on);
}

void HeadlessView::GetScreenSize(int* height, int* width) {
  std::lock_guard g(mutex_);
  *height = screenHeight_;
  *width = screenWidth_;
}

void HeadlessView::AnswerYesNo(bool yes) {
  std::lock_guard g(mutex_);
  yesNo_.push_back(PopupAnswer{yes ? 1 : 0, {}});
}

void HeadlessView::AnswerFile(const std::string& path, int result) {
  std::lock_guard g(mutex_);
  files_.push_back(PopupAnswer{result, path});
}

void HeadlessView::CancelFile() {
  std::lock_guard g(mutex_);
  files_.push_back(PopupAnswer{VAL_NO_FILE_SELECTED, {}});
}

void HeadlessView::OnPopup(std::function<void(const PopupRequest&)> hook) {
  std::lock_guard g(mutex_);
  hook_ = std::move(hook);
}

std::vector<ShownPopup> HeadlessView::Popups() {
  std::lock_guard g(mutex_);
  return shown_;
}

void HeadlessView::SetScreenSize(int height, int width) {
  std::lock_guard g(mutex_);
  screenHeight_ = height;
  screenWidth_ = width;
}

void HeadlessView::SetWorkerTimeScale(double scale) {
  std::lock_guard g(mutex_);
  // A negative scale is stored as 0.
  workerScale_ = scale < 0 ? 0 : scale;
}

std::vector<bool> HeadlessView::WaitCursorHistory() {
  std::lock_guard g(mutex_);
  return waitCursor_;
}

std::unique_ptr<ui::View> MakeView() { return std::make_unique<HeadlessView>(); }

// The returned reference is to the view that the ui layer now owns; the model is reset before it
// is installed.
HeadlessView& Install() {
  ui::ResetModel();
  auto v = std::make_unique<HeadlessView>();
  HeadlessView& ref = *v;
  ui::InstallView(std::move(v));
  return ref;
}

HeadlessView* Current() { return dynamic_cast<HeadlessView*>(ui::CurrentView()); }

// Inside the main thread, fn runs directly. Elsewhere it is posted, and the caller waits up to
// `seconds`. On timeout this returns UIE_NOT_MAIN_THREAD, although the posted fn may still run
// later; the shared promise keeps its result slot alive for that.
int OnMain(const std::function<int()>& fn, double seconds) {
  if (ui::detail::actsAsMainThread()) return fn();
  auto result = std::make_shared<std::promise<int>>();
  std::future<int> f = result->get_future();
  ui::detail::post([fn, result] { result->set_value(fn()); });
  if (f.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) return UIE_NOT_MAIN_THREAD;
  return f.get();
}

// True when a no-op posted to the main thread ran within `seconds`.
bool Settle(double seconds) { return OnMain([] { return 0; }, seconds) == 0; }

int Commit(int panel, int control) {
  return OnMain([=] { return ui::UserCtrlEvent(panel, control, EVENT_COMMIT); });
}

int Press(int panel, int control) {
  return OnMain([=] {
    int rc = ui::UserCtrlEvent(panel, control, EVENT_LEFT_CLICK);
    // The commit is skipped when the click event itself returns an error.
    return rc < 0 ? rc : ui::UserCtrlEvent(panel, control, EVENT_COMMIT);
  });
}

int Toggle(int panel, int control) {
  return OnMain([=] {
    int on = 0;
    int rc = GetCtrlVal(panel, control, &on);
    // The control ends at 0 when it was nonzero, and at 1 when it was 0.
    return rc < 0 ? rc : ui::UserSetValue(panel, control, ui::Value{on ? 0.0 : 1.0, {}});
  });
}

int Enter(int panel, int control, double value) {
  return OnMain([=] { return ui::UserSetValue(panel, control, ui::Value{value, {}}); });
}

int Enter(int panel, int control, const std::string& text) {
  return OnMain([=] { return ui::UserSetValue(panel, control, ui::Value{0, text}); });
}

int Choose(int panel, int control, int index) {
  return OnMain([=] { return ui::UserSetIndex(panel, control, index); });
}

int EditCell(int panel, int control, Point cell, double value) {
  return OnMain([=] { return ui::UserSetCell(panel, control, cell, ui::Value{value, {}}); });
}

int EditCell(int panel, int control, Point cell, const std::string& text) {
  return OnMain([=] {
    double n = 0;
    // Text that does not parse as a number leaves n at 0; the cell still receives the text.
    ui::detail::parseNumber(text, &n);
    return ui::UserSetCell(panel, control, cell, ui::Value{n, text});
  });
}

int ChooseCellItem(int panel, int control, Point cell, int index) {
  return OnMain([=] { return ui::UserSetCellRingIndex(panel, control, cell, index); });
}

namespace {

// The middle of a table cell, in panel coordinates (the inverse of GetTableCellFromPoint).
bool cellPoint(int panel, int control, Point cell, Point* at) {
  bool ok = false;
  ui::ReadPanel(panel, [&](const ui::Panel& p) {
    const ui::Control* c = p.find(control);
    if (!c || !c->table) return;
    const ui::Table& t = *c->table;
    if (cell.x < 1 || cell.x > int(t.columns.size()) || cell.y < 1 || cell.y > int(t.rows.size())) return;
    // The x position adds the widths of the visible columns left of the cell, then half the cell's
    // own column. For example, with a visible 40-wide column 1, column 2 of width 60 has its
    // middle at left + 40 + 30.
    int x = c->left;
    for (int k = 0; k < cell.x - 1; ++k)
      if (t.columns[k].visible) x += t.columns[k].width;
    int y = c->top + t.headerHeight;
    for (int k = 0; k < cell.y - 1; ++k) y += t.rowHeights[k];
    *at = Point{x + t.columns[cell.x - 1].width / 2, y + t.rowHeights[cell.y - 1] / 2};
    ok = true;
  });
  return ok;
}

// The middle of a shown tree item's row.
bool treePoint(int panel, int control, int index, Point* at) {
  bool ok = false;
  ui::ReadPanel(panel, [&](const ui::Panel& p) {
    const ui::Control* c = p.find(control);
    // An item counts as shown when no ancestor is collapsed. Its row number is the count of shown
    // items before it.
    if (!c || c->kind != CTRL_TREE || index < 0 || index >= int(c->treeItems.size())) return;
    auto shown = [&](int k) {
      for (int q = c->treeItems[k].parent; q >= 0; q = c->treeItems[q].parent)
        if (c->treeItems[q].collapsed) return false;
      return true;
    };
    if (!shown(index)) return;
    int row = 0;
    for (int k = 0; k < index; ++k) row += shown(k);
    // Rows are a fixed 20 units high, under a 20-unit header only when the tree has more than one
    // column. Item 3 after three shown items lies at top + 70.
    int header = c->treeColumns > 1 ? 20 : 0;
    *at = Point{c->left + 10, c->top + header + row * 20 + 10};
    ok = true;
  });
  return ok;
}

}  // namespace

int RightClickCell(int panel, int control, Point cell) {
  Point at;
  // A cell outside the table, or a missing table, returns before anything is posted.
  if (!cellPoint(panel, control, cell, &at)) return UIE_INDEX_OUT_OF_RANGE;
  // Mouse events carry the vertical position first, then the horizontal one.
  return OnMain([=] { return ui::UserCtrlEvent(panel, control, EVENT_RIGHT_CLICK, at.y, at.x); });
}

int RightClickTreeItem(int panel, int control, int index) {
  Point at;
  if (!treePoint(panel, control, index, &at)) return UIE_INDEX_OUT_OF_RANGE;
  return OnMain([=] { return ui::UserCtrlEvent(panel, control, EVENT_RIGHT_CLICK, at.y, at.x); });
}

int DoubleClickTreeItem(int panel, int control, int index) {
  Point at;
  if (!treePoint(panel, control, index, &at)) return UIE_INDEX_OUT_OF_RANGE;
  return OnMain([=] {
    // The item is selected before the double click, so the callback sees it as the current item.
    int rc = SetCtrlIndex(panel, control, index);
    return rc < 0 ? rc : ui::UserCtrlEvent(panel, control, EVENT_LEFT_DOUBLE_CLICK, at.y, at.x);
  });
}

int MoveCursor(int panel, int graph, int cursor, double x, double y) {
  return OnMain([=] { return ui::UserMoveCursor(panel, graph, cursor, x, y); });
}

int ChooseMenuItem(int menuBar, int item) {
  return OnMain([=] { return ui::UserChooseMenuItem(menuBar, item); });
}

int ChooseCtrlMenuItem(int panel, int control, int item) {
  return OnMain([=] { return ui::UserChooseCtrlMenuItem(panel, control, item); });
}

int Close(int panel) {
  return OnMain([=] { return ui::UserPanelEvent(panel, EVENT_CLOSE); });
}

int EscapeKey(int panel) {
  return OnMain([=] { return ui::UserEscapeKey(panel); });
}

int EnterKey(int panel, int control) {
  return OnMain([=] { return ui::UserEnterKey(panel, control); });
}

int Resize(int panel, int height, int width) {
  return OnMain([=] { return ui::UserResizePanel(panel, height, width); });
}

int Tick(int panel, int timer) {
  return OnMain([=] {
    int kind = 0;
    int rc = GetCtrlAttribute(panel, timer, ATTR_CTRL_KIND, &kind);
    if (rc < 0) return rc;
    // Only a timer control is ticked. Its callback is called directly, and the virtual clock does
    // not move.
    if (kind != CTRL_TIMER) return UIE_WRONG_CONTROL_KIND;
    int ret = 0;
    return CallCtrlCallback(panel, timer, EVENT_TIMER_TICK, 0, 0, &ret);
  });
}

int Advance(double seconds) {
  HeadlessView* v = Current();
  // With no headless view installed there is no clock to move.
  if (!v) return UIE_NO_VIEW;
  return OnMain([=] {
    // Negative seconds count as 0. For example, with now at 10, Advance(5) and timers due at 11
    // and 13, the clock is set to 11, then to 13, with pending work run at each step. Once the
    // next due time passes 15 it stops, sets 15, and runs pending work once more.
    const double target = v->Now() + std::max(0.0, seconds);
    for (;;) {
      ui::detail::runPending();
      double due = ui::detail::nextTimerDue();
      if (due > target) break;
      v->SetNow(due);
    }
    v->SetNow(target);
    ui::detail::runPending();
    return 0;
  });
}

std::vector<std::string> TextBoxLines(int panel, int control) {
  // Empty when the panel or the control is not found.
  std::vector<std::string> lines;
  ui::ReadPanel(panel, [&](const ui::Panel& p) {
    if (const ui::Control* c = p.find(control))
      for (std::size_t k = 0; k < c->lines.size(); ++k) lines.emplace_back(c->lines[k]);
  });
  return lines;
}

std::string CtrlText(int panel, int control) {
  std::string s;
  GetCtrlVal(panel, control, &s);
  return s;
}

int PanelOf(int resourceNumber) {
  // The first loaded panel whose resource number matches; 0 when none does.
  for (int h : ui::PanelHandles()) {
    int n = 0;
    if (GetPanelAttribute(h, ATTR_RESOURCE_NUMBER, &n) == 0 && n == resourceNumber) return h;
  }
  return 0;
}

}  // namespace tvx::headless
