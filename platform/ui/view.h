// How a view plugs into the user-interface model (see the top of platform/userint.h).
//
// A view implements View and is installed with InstallView before InitRunTimeEngine. The model
// calls it as follows:
//   Start            once, on the main thread, from InitRunTimeEngine; false = cannot start.
//   Wake             from ANY thread, without the model's lock, when something changed or a call
//                    was posted; the view must make the main thread return from WaitForEvents
//                    soon (never block here).
//   WaitForEvents    on the main thread, between rounds of the model's own work: wait for a
//                    person's input, a Wake, or until `seconds` have passed on the view's clock
//                    (`seconds` may be infinite: no timer is due).
//                    A person's input is handed to the model through the User* functions below,
//                    from inside this call. Before waiting, draw what TakeChanges() reports.
//   Now              from any thread: the clock of timers and waits, in seconds.
//   SleepOnWorker    on a worker thread: a wait without event processing.
//   WorkerSeconds    from any thread: the real seconds a worker's wait of `seconds` lasts (a
//                    worker that waits on its own, to be woken early, waits this long).
//   DrawNow          on the main thread: draw and paint every change now, running no callback.
//   ShowPopup        on the main thread (unless PopupsFromAnyThread()): a modal question whose
//                    answer the call returns.
// The Qt view is the program's; the headless view (platform/headless) is the tests'.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/model.h"
#include "platform/userint.h"

namespace tvx::ui {

struct PopupRequest {
  enum class Kind { Message, YesNo, FileSelect };
  Kind kind = Kind::Message;
  std::string title;
  std::string text;
  // The language of the program's panels ("zh_CN", "en"; empty when unknown): the view's own
  // texts (standard buttons, the file dialog) follow it, whatever the language of `text`.
  std::string language;
  // File dialogs only.
  std::string defaultDirectory;
  std::string defaultFileSpec;
  std::string fileTypeList;
  int buttonLabel = VAL_SELECT_BUTTON;
  bool restrictDirectory = false;
  bool restrictExtension = false;
  bool allowCancel = true;
  bool allowMakeDirectory = false;
  bool mustExist = false;            // the open dialog
};

struct PopupAnswer {
  // Message: ignored. YesNo: 1 = Yes, 0 = No. FileSelect: VAL_NO_FILE_SELECTED,
  // VAL_EXISTING_FILE_SELECTED or VAL_NEW_FILE_SELECTED.
  int result = 0;
  std::string path;
};

enum class WaitKind {
  Loop,    // RunUserInterface waiting for something to happen
  Delay,   // DelayWithEventProcessing: the time itself is what is waited for
};

class View {
 public:
  virtual ~View() = default;
  virtual bool Start(int argc, char** argv) { return true; }
  virtual void Wake() = 0;
  virtual void WaitForEvents(double seconds, WaitKind kind) = 0;
  virtual double Now() = 0;
  virtual void SleepOnWorker(double seconds) = 0;
  virtual double WorkerSeconds(double seconds) { return seconds; }
  virtual PopupAnswer ShowPopup(const PopupRequest& request) = 0;
  virtual bool PopupsFromAnyThread() const { return false; }
  virtual void SetWaitCursor(bool on) {}
  // Main thread: draws and paints what has changed, now.
  virtual void DrawNow() {}
  virtual void GetScreenSize(int* height, int* width) {
    *height = 768;
    *width = 1024;
  }
};

// Installs the view (replacing any earlier one). Call before InitRunTimeEngine.
void InstallView(std::unique_ptr<View> view);
View* CurrentView();
// The program's entry point calls this to draw with Qt; it is defined by the Qt view's library.
void UseQtView();

// Resets the whole model: discards every panel and menu bar, pending calls and changes, forgets
// the main thread. Tests call it between cases; the callback registry is kept.
void ResetModel();
bool IsMainThread();

// What changed since the last call. control 0: the panel itself; control -1: the panel was
// loaded or discarded (its structure changed). menuBar != 0: a menu bar changed.
struct Change {
  int panel = 0;
  int control = 0;
  int menuBar = 0;
  bool operator<(const Change& o) const {
    return std::tie(panel, control, menuBar) < std::tie(o.panel, o.control, o.menuBar);
  }
  bool operator==(const Change&) const = default;
};
std::vector<Change> TakeChanges();

// Read access for views and tests (the model's lock is held during `read`; do not call the
// model from inside it). Returns false when the handle is unknown.
bool ReadPanel(int panel, const std::function<void(const Panel&)>& read);
bool ReadMenuBar(int menuBar, const std::function<void(const MenuBar&)>& read);
std::vector<int> PanelHandles();     // every loaded panel, in load order
int ModalPopupPanel();               // the panel shown with InstallPopup, 0 when none

// A person's input. From the main thread the event is dispatched before the call returns; from
// another thread it is posted to the main thread. Each returns UIE_NOT_OPERABLE when a person
// could not do it (panel hidden or dimmed, control dimmed, hidden or an indicator, another panel
// modal) and changes nothing then.
int UserCtrlEvent(int panel, int control, int event, int eventData1 = 0, int eventData2 = 0);
int UserPanelEvent(int panel, int event, int eventData1 = 0, int eventData2 = 0);
// Keys with a meaning of their own. Escape in a panel inside another one closes it as its close
// box does (EVENT_CLOSE); in a window of its own it does nothing, since the main window's close
// ends the program. Enter in a numeric field presses the panel's Enter command (click, then
// commit), when the panel names one; elsewhere it does nothing.
int UserEscapeKey(int panel);
int UserEnterKey(int panel, int control);
// Sets a value as typed or picked (numerics are held to their range), then raises
// EVENT_VAL_CHANGED and EVENT_COMMIT.
int UserSetValue(int panel, int control, const Value& value);
int UserSetIndex(int panel, int control, int index);              // rings, lists, trees
// A table cell edited: the value (or the ring index for ring cells) then EVENT_COMMIT with
// event data 1 = row and 2 = column.
int UserSetCell(int panel, int control, Point cell, const Value& value);
int UserSetCellRingIndex(int panel, int control, Point cell, int index);
int UserMoveCursor(int panel, int control, int cursor, double x, double y);   // then EVENT_COMMIT
int UserResizePanel(int panel, int height, int width);                        // then EVENT_PANEL_SIZE
int UserMovePanel(int panel, int top, int left);
int UserSetActivePage(int panel, int tabControl, int page);
int UserChooseMenuItem(int menuBar, int menuItem);
int UserChooseCtrlMenuItem(int panel, int control, int menuItem);

// Runs fn on the main thread and waits for it (runs it at once on the main thread itself).
void RunOnMainThread(const std::function<void()>& fn);

}  // namespace tvx::ui
