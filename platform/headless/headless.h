// The headless view: the user-interface model with no window, driven by tests.
//
// A test is the person in front of the program. It raises the events a person can cause
// (commit, press, toggle, type into a control, edit a table cell, right-click, choose a menu or
// context-menu item, move a graph cursor, close or resize a panel, let time pass), answers pop-ups
// and file dialogs from a script, and reads back every control, cell, console line and pop-up
// text. The clock is virtual: DelayWithEventProcessing on the main thread moves it forward at
// once, timers fire as it passes their ticks, and Advance() lets time pass between actions.
//
// Two ways to run a test:
//   * on one thread: Install(), then InitRunTimeEngine on the test's thread (it becomes the main
//     thread); every action below is dispatched before it returns;
//   * with the program's loop on its own thread (for example ShellMain): the thread that calls
//     InitRunTimeEngine is the main thread, and each action below is carried there and waited
//     for, so it returns what the person's action returned.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/view.h"
#include "platform/userint.h"

namespace tvx::headless {

// A pop-up or file dialog the program showed, with the answer it got.
struct ShownPopup {
  ui::PopupRequest request;
  ui::PopupAnswer answer;
  bool scripted = false;   // false: nothing was queued and the default answer was given
};

class HeadlessView : public ui::View {
 public:
  // View
  void Wake() override;
  void WaitForEvents(double seconds, ui::WaitKind kind) override;
  double Now() override;
  void SleepOnWorker(double seconds) override;
  double WorkerSeconds(double seconds) override;
  ui::PopupAnswer ShowPopup(const ui::PopupRequest& request) override;
  bool PopupsFromAnyThread() const override { return true; }
  void SetWaitCursor(bool on) override;
  void GetScreenSize(int* height, int* width) override;

  // Script. Answers are used in the order queued; with none queued a message is acknowledged,
  // a Yes/No question gets No and a file dialog is cancelled.
  void AnswerYesNo(bool yes);
  void AnswerFile(const std::string& path, int result = VAL_EXISTING_FILE_SELECTED);
  void CancelFile();
  // Called for every pop-up before the script (for a test that must look at the screen then).
  void OnPopup(std::function<void(const ui::PopupRequest&)> hook);
  std::vector<ShownPopup> Popups();
  void SetScreenSize(int height, int width);
  // Worker-thread waits take this share of their time for real (default 0.01).
  void SetWorkerTimeScale(double scale);
  // Every switch of the wait cursor, in order (true = on).
  std::vector<bool> WaitCursorHistory();
  // Moves the clock; used by Advance() on the main thread.
  void SetNow(double now);

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  double now_ = 0;
  double workerScale_ = 0.01;
  int screenHeight_ = 1080;
  int screenWidth_ = 1920;
  std::deque<ui::PopupAnswer> yesNo_;
  std::deque<ui::PopupAnswer> files_;
  std::vector<ShownPopup> shown_;
  std::vector<bool> waitCursor_;
  std::function<void(const ui::PopupRequest&)> hook_;
};

// The default view when none is installed.
std::unique_ptr<ui::View> MakeView();
// Resets the model and installs a fresh headless view; returns it.
HeadlessView& Install();
// The installed headless view (nullptr when another kind is installed).
HeadlessView* Current();

// Runs fn on the main thread and returns its result; waits at most `seconds` of real time for the
// main thread to get to it and returns UIE_NOT_MAIN_THREAD if it did not.
int OnMain(const std::function<int()>& fn, double seconds = 10);
// Waits until the main thread has run everything posted so far; false on time-out.
bool Settle(double seconds = 10);

// A person's actions (each returns the model's code; UIE_NOT_OPERABLE when a person could not).
int Commit(int panel, int control);
int Press(int panel, int control);                      // a command button: click and commit
int Toggle(int panel, int control);                     // a toggle: flip and commit
int Enter(int panel, int control, double value);        // a numeric: type and commit
int Enter(int panel, int control, const std::string& text);
int Choose(int panel, int control, int index);          // a ring, list or tree item
int EditCell(int panel, int control, Point cell, double value);
int EditCell(int panel, int control, Point cell, const std::string& text);
int ChooseCellItem(int panel, int control, Point cell, int index);
int RightClickCell(int panel, int control, Point cell);        // EVENT_RIGHT_CLICK at the cell's middle
int RightClickTreeItem(int panel, int control, int index);
int DoubleClickTreeItem(int panel, int control, int index);
int MoveCursor(int panel, int graph, int cursor, double x, double y);
int ChooseMenuItem(int menuBar, int item);
int ChooseCtrlMenuItem(int panel, int control, int item);
int Close(int panel);                                   // EVENT_CLOSE of the panel
int EscapeKey(int panel);                               // Escape pressed in the panel
int EnterKey(int panel, int control);                   // Enter pressed in the control
int Resize(int panel, int height, int width);
int Tick(int panel, int timer);                         // one EVENT_TIMER_TICK now
// Lets `seconds` pass: timers fire at each tick they pass, in time order.
int Advance(double seconds);

// Reading back.
std::vector<std::string> TextBoxLines(int panel, int control);
std::string CtrlText(int panel, int control);           // the value as text
// The panel of a given number in the panel file, 0 when none is loaded.
int PanelOf(int resourceNumber);

}  // namespace tvx::headless
