// Shared inside platform/ui only: the model's state and the helpers its parts use.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/model.h"
#include "platform/ui/view.h"

namespace tvx::ui::detail {

struct State {
  std::mutex mutex;
  std::map<int, std::unique_ptr<Panel>> panels;
  std::vector<int> loadOrder;
  int nextPanel = 1;
  std::map<int, std::unique_ptr<MenuBar>> menuBars;
  int nextMenuBar = 1;
  std::deque<std::function<void()>> posted;
  std::set<Change> changes;
  Change lastChange;   // the change last put in `changes`
  std::thread::id mainThread;
  bool started = false;
  bool quit = false;
  int quitCode = 0;
  std::string programDirectory;
  int waitCursor = 0;
  std::vector<int> popupStack;
  int nextCtrlMenuItem = 1;
  int activePanel = 0;
  // The language the panels speak: their panel file's, until a language file has been applied.
  std::string textLanguage;
  bool languageFileApplied = false;
};

State& state();
// True on the main thread, and on any thread before the user interface has started (the thread
// then acts for the main thread, as a test on one thread does).
bool actsAsMainThread();
View* view();   // the installed view, the headless default when none

// A lock on the model that remembers whether the view must be woken when it is released.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void changed(int panel, int control = 0);
  void changedMenuBar(int menuBar);
  State& s;

 private:
  void note(const Change& change);
  std::unique_lock<std::mutex> lock_;
  bool wake_ = false;
};

// Look-ups under the lock; each sets *err to the UIE_ code on failure.
Panel* findPanel(State& s, int panel, int* err);
Control* findControl(State& s, int panel, int control, int* err);
Control* findControlOfKind(State& s, int panel, int control, std::initializer_list<int> kinds, int* err);

// Numbers held in a data type, converted as C converts them.
double coerce(int dataType, double v);
// A number a person entered, held to the owner's limits and its data type's range, converted.
double holdEntry(int dataType, const std::optional<double>& min, const std::optional<double>& max, double v);
bool isIntegerType(int dataType);
std::string formatNumber(double v, int dataType, int format, int precision);
bool parseNumber(const std::string& text, double* v);
int copyText(const std::string& text, char* out, std::size_t size);

// Posts fn to the main thread and wakes the view.
void post(std::function<void()> fn);
// Whether a person could reach the panel now: shown, not dimmed, inside no dimmed or hidden
// parent, and not behind a modal pop-up.
bool panelOperable(State& s, int panel);
// Runs a person's action on the main thread: at once there, posted from elsewhere.
int asPerson(const std::function<int()>& act);

// Main thread: runs posted calls and due timers once. Returns whether anything ran.
bool runPending();
// The clock time of the next timer tick, or a large number when no timer is enabled.
double nextTimerDue();
// Restarts every enabled timer of a panel at `now` (panel loaded or timer switched on).
void armTimer(Control& c, double now);

void splitLines(const std::string& text, std::vector<std::string>* lines);

// Panel file: builds the panel `resourceNumber` of `path` into `out` (handles are given by the
// caller through makeHandle). Returns 0 or a UIE_ code with *detail set.
struct LoadedPanel {
  std::unique_ptr<Panel> panel;
  std::vector<std::unique_ptr<Panel>> pages;   // tab pages, parent set to the panel's handle
  std::unique_ptr<MenuBar> menuBar;
  std::string language;   // the language of the file's own texts, empty when it does not say
};
int readPanelFile(const std::string& path, int resourceNumber, LoadedPanel* out, std::string* detail);

// Attribute values pass through these: a number or a text, and which of the two it is.
struct AttrValue {
  Value value;
  bool isText = false;
  static AttrValue of(double n) { return AttrValue{Value{n, {}}, false}; }
  static AttrValue of(const std::string& t) { return AttrValue{Value{0, t}, true}; }
};
// Public overload helpers: convert an AttrValue into the caller's type.
int attrToInt(const AttrValue& a, int* out);
int attrToDouble(const AttrValue& a, double* out);
int attrToText(const AttrValue& a, char* out, std::size_t size);

// Records the failure detail of the calling thread's last panel-file load.
void setLastPanelFileError(const std::string& detail);

// Registry look-ups.
CtrlCallbackPtr findCtrlCallback(const std::string& name);
PanelCallbackPtr findPanelCallback(const std::string& name);
MenuCallbackPtr findMenuCallback(const std::string& name);

}  // namespace tvx::ui::detail
