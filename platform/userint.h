// The user-interface layer of the run-time platform: panels, controls, tables, trees, graphs,
// menus, timers, pop-ups and the event loop, as a procedural API that the system folders call.
//
// How it is built
// ---------------
// Everything declared here operates on one model (platform/ui) that holds every panel, control,
// menu bar and timer. The model knows no toolkit. A *view* draws it and turns what a person does
// into the model's events; the view plugs in through the small interface in platform/ui/view.h:
//
//   * The model is guarded by one lock, so every operation below may be called from any thread.
//   * A change (a value, an attribute, a new line in a text box) marks the model dirty and calls
//     View::Wake(), from whatever thread made the change. The view then, on the main thread,
//     calls ui::TakeChanges() to learn what changed and reads the model through ui::ReadPanel()
//     and friends (platform/ui/model.h), never holding on to model data between drains.
//   * Callbacks always run on the main thread (the thread that called InitRunTimeEngine). A worker
//     that asks for something that would call a callback has it posted to the main thread.
//   * Pop-ups and file dialogs are requests to the view (View::ShowPopup); the view answers them
//     on the main thread. A request made on a worker thread is carried to the main thread and the
//     worker waits for the answer.
//   * Waits (DelayWithEventProcessing, timer intervals) use the view's clock, so the headless view
//     (platform/headless) can run them on a virtual clock that tests move forward instantly.
//
// Callbacks are bound by name from the panel file. A source file registers its callbacks with
// TORVEXA_CALLBACK(name) at file scope (after the function's definition); LoadPanel refuses a
// panel whose file names a callback with no function behind it and says which one.
//
// Conventions kept from the procedural style the system is written in: handles are ints (panel
// handles start at 1 in load order, so the first panel loaded is 1); functions return 0 or a
// non-negative result on success and a negative UIE_ code on failure; controls are addressed by
// (panel handle, control number from the panel file); table cells by Point {column, row} and
// ranges by Rect {top, left, height, width}, counting from 1; colours are 0xRRGGBB.
#pragma once

#include <climits>
#include <cstddef>
#include <string>

// ---------------------------------------------------------------------------------------------
// Events (the codes the program's callbacks test)
// ---------------------------------------------------------------------------------------------
constexpr int EVENT_NONE = 0;
constexpr int EVENT_COMMIT = 1;
constexpr int EVENT_VAL_CHANGED = 2;
constexpr int EVENT_LEFT_CLICK = 3;
constexpr int EVENT_LEFT_DOUBLE_CLICK = 4;
constexpr int EVENT_RIGHT_CLICK = 5;
constexpr int EVENT_KEYPRESS = 7;
constexpr int EVENT_GOT_FOCUS = 8;
constexpr int EVENT_LOST_FOCUS = 9;
constexpr int EVENT_DISCARD = 10;
constexpr int EVENT_CLOSE = 11;
constexpr int EVENT_PANEL_SIZE = 12;
constexpr int EVENT_PANEL_MOVE = 13;
constexpr int EVENT_TIMER_TICK = 15;
constexpr int EVENT_ACTIVE_TAB_CHANGE = 20;
constexpr int EVENT_PANEL_SIZING = 37;

// ---------------------------------------------------------------------------------------------
// Error codes (all negative)
// ---------------------------------------------------------------------------------------------
constexpr int UIE_NO_ERROR = 0;
constexpr int UIE_NOT_INITIALISED = -1;
constexpr int UIE_BAD_PANEL_HANDLE = -2;
constexpr int UIE_BAD_CONTROL = -3;
constexpr int UIE_BAD_ATTRIBUTE = -4;
constexpr int UIE_BAD_VALUE = -5;
constexpr int UIE_INDEX_OUT_OF_RANGE = -6;
constexpr int UIE_FILE_NOT_FOUND = -7;
constexpr int UIE_BAD_FILE_FORMAT = -8;
constexpr int UIE_PANEL_NOT_FOUND = -9;
constexpr int UIE_CALLBACK_NOT_FOUND = -10;
constexpr int UIE_BAD_MENU_BAR = -11;
constexpr int UIE_BAD_MENU_ITEM = -12;
constexpr int UIE_WRONG_CONTROL_KIND = -13;
constexpr int UIE_BUFFER_TOO_SMALL = -14;
constexpr int UIE_NOT_MAIN_THREAD = -15;
constexpr int UIE_BAD_PLOT = -16;
constexpr int UIE_NO_VIEW = -17;
constexpr int UIE_NOT_OPERABLE = -18;     // a person could not do this now (hidden, dimmed, modal)

// Plain text of an error code.
const char* GetUILErrorString(int errorCode);
// The detail of the last panel-file failure of this thread (file, panel, control, reason),
// empty when none. LoadPanel fills it on every failure.
std::string GetLastPanelFileError();

// ---------------------------------------------------------------------------------------------
// Attributes. The numbers the program passes directly are fixed; the others are this
// platform's own.
// ---------------------------------------------------------------------------------------------
// Panels and controls
constexpr int ATTR_DIMMED = 500;              // panels, controls, menu items: 1 = not usable
constexpr int ATTR_VISIBLE = 530;
constexpr int ATTR_LEFT = 531;
constexpr int ATTR_TOP = 532;
constexpr int ATTR_WIDTH = 533;
constexpr int ATTR_HEIGHT = 540;
constexpr int ATTR_TITLEBAR_VISIBLE = 571;
constexpr int ATTR_TITLE = 573;               // string
constexpr int ATTR_SIZABLE = 580;
constexpr int ATTR_FRAME_STYLE = 583;         // kept for the view; the splash asks for 17
constexpr int ATTR_FLOATING = 615;            // 1 = stays above the other windows
constexpr int ATTR_CTRL_VAL = 630;            // the value of a control or of a table cell
constexpr int ATTR_DATA_TYPE = 710;           // VAL_ data types below
constexpr int ATTR_MAX_VALUE = 730;
constexpr int ATTR_MIN_VALUE = 731;
constexpr int ATTR_CHECKED = 1040;            // menu items
constexpr int ATTR_ENABLED = 1271;            // timers
constexpr int ATTR_TOOLTIP_TEXT = 25000;      // string, with SetCtrlToolTipAttribute
// Graphs
constexpr int ATTR_YAXIS_VISIBLE = 1095;      // of the active y axis
constexpr int ATTR_XAXIS_GAIN = 1124;         // x shown = index or x value * gain
constexpr int ATTR_ACTIVE_YAXIS = 1149;       // VAL_LEFT_YAXIS / VAL_RIGHT_YAXIS
constexpr int ATTR_PLOT_LG_TEXT = 1276;       // legend text of a plot
// Table cells
constexpr int ATTR_CELL_TYPE = 1580;          // VAL_CELL_ types below
constexpr int ATTR_CELL_MODE = 1582;          // VAL_INDICATOR / VAL_HOT
constexpr int ATTR_SHOW_RING_ARROW = 1595;
// Trees (kept for the view)
constexpr int ATTR_TREE_FULL_ROW_SELECT = 1908;
constexpr int ATTR_TREE_AUTO_EXPAND = 1913;
constexpr int ATTR_TREE_EDITABLE_LABELS = 1915;
// This platform's own numbers
constexpr int ATTR_LABEL_TEXT = 30001;        // control label, table column title, tree cell text, menu item text
constexpr int ATTR_CONSTANT_NAME = 30002;     // read-only: the name in the panel file (e.g. "MAIN_CONSOLE")
constexpr int ATTR_CTRL_KIND = 30003;         // read-only: CTRL_ kinds below
constexpr int ATTR_CALLBACK_NAME = 30004;     // read-only
constexpr int ATTR_INTERVAL = 30005;          // timers, seconds (double)
constexpr int ATTR_TEXT_COLOR = 30006;
constexpr int ATTR_TEXT_BGCOLOR = 30007;
constexpr int ATTR_FORMAT = 30008;            // numeric display: VAL_DECIMAL_FORMAT / VAL_HEX_FORMAT / VAL_FLOATING_PT_FORMAT
constexpr int ATTR_PRECISION = 30009;         // digits after the point
constexpr int ATTR_CTRL_MODE = 30010;         // VAL_NORMAL / VAL_INDICATOR / VAL_HOT
constexpr int ATTR_COLUMN_WIDTH = 30011;
constexpr int ATTR_ROW_HEIGHT = 30012;
constexpr int ATTR_PANEL_PARENT = 30013;      // read-only: parent panel handle, 0 for top level
constexpr int ATTR_PANEL_FIRST_CHILD = 30014; // read-only: 0 when none
constexpr int ATTR_NEXT_PANEL = 30015;        // read-only: next sibling panel, 0 when none
constexpr int ATTR_PANEL_FIRST_CTRL = 30016;  // read-only: first control number, 0 when none
constexpr int ATTR_NEXT_CTRL = 30017;         // read-only on a control: next control number, 0 when none
constexpr int ATTR_RESOURCE_NUMBER = 30018;   // read-only: a panel's number in the panel file
constexpr int ATTR_YNAME = 30019;             // name of the active y axis
constexpr int ATTR_XNAME = 30020;
constexpr int ATTR_LEGEND_VISIBLE = 30021;
constexpr int ATTR_ANNOTATION_XVALUE = 30022;
constexpr int ATTR_ANNOTATION_YVALUE = 30023;
constexpr int ATTR_ANNOTATION_CAPTION = 30024;
constexpr int ATTR_TRACE_COLOR = 30025;
constexpr int ATTR_NUM_CURSORS = 30026;       // read-only
constexpr int ATTR_COLLAPSED = 30027;         // tree items
constexpr int ATTR_HEADER_HEIGHT = 30028;     // tables: height of the column titles (pixels)
constexpr int ATTR_ACTIVE = 30029;            // read-only on a panel: 1 while a modal pop-up shows it
constexpr int ATTR_PAGE_COUNT = 30030;        // tab controls, read-only
constexpr int ATTR_ACTIVE_PAGE = 30031;       // tab controls
constexpr int ATTR_CHILD_AREA_BOTTOM_MARGIN = 30032;  // panels: the band along the bottom that child panels keep clear of
constexpr int ATTR_ITEM_NAME = ATTR_LABEL_TEXT;

// ---------------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------------
// Data types of numerics, rings and table cells.
constexpr int VAL_CHAR = 0;
constexpr int VAL_INTEGER = 1;                // signed 32-bit
constexpr int VAL_SHORT_INTEGER = 2;          // signed 16-bit
constexpr int VAL_FLOAT = 3;
constexpr int VAL_DOUBLE = 4;
constexpr int VAL_STRING = 5;
constexpr int VAL_UNSIGNED_SHORT_INTEGER = 6;
constexpr int VAL_UNSIGNED_INTEGER = 7;
constexpr int VAL_UNSIGNED_CHAR = 8;
constexpr int VAL_INT64 = 9;

// Table cell types.
constexpr int VAL_CELL_NUMERIC = 0;
constexpr int VAL_CELL_STRING = 1;
constexpr int VAL_CELL_PICTURE = 2;
constexpr int VAL_CELL_RING = 3;
constexpr int VAL_CELL_COMBO_BOX = 4;
constexpr int VAL_CELL_BUTTON = 5;

// Control and cell modes.
constexpr int VAL_INDICATOR = 0;
constexpr int VAL_HOT = 1;
constexpr int VAL_VALIDATE = 2;
constexpr int VAL_NORMAL = 3;

// Numeric display formats.
constexpr int VAL_DECIMAL_FORMAT = 0;
constexpr int VAL_HEX_FORMAT = 1;
constexpr int VAL_FLOATING_PT_FORMAT = 2;

// Control kinds (ATTR_CTRL_KIND), named as in the panel file.
constexpr int CTRL_COMMAND_BUTTON = 1;
constexpr int CTRL_TOGGLE_BUTTON = 2;
constexpr int CTRL_NUMERIC = 3;
constexpr int CTRL_STRING = 4;
constexpr int CTRL_TEXT_MSG = 5;
constexpr int CTRL_TEXT_BOX = 6;
constexpr int CTRL_RING = 7;
constexpr int CTRL_LIST_BOX = 8;
constexpr int CTRL_LED = 9;
constexpr int CTRL_TIMER = 10;
constexpr int CTRL_TAB = 11;
constexpr int CTRL_TABLE = 12;
constexpr int CTRL_TREE = 13;
constexpr int CTRL_GRAPH = 14;
constexpr int CTRL_DECORATION = 15;
constexpr int CTRL_PICTURE = 16;
constexpr int CTRL_BINARY_SWITCH = 17;

// Graphs.
constexpr int VAL_XAXIS = 0;
constexpr int VAL_LEFT_YAXIS = 1;
constexpr int VAL_RIGHT_YAXIS = 2;
constexpr int VAL_MANUAL = 0;
constexpr int VAL_AUTOSCALE = 1;
constexpr int VAL_THIN_LINE = 0;              // plot styles
constexpr int VAL_FAT_LINE = 1;
constexpr int VAL_SCATTER = 2;
constexpr int VAL_SOLID = 0;                  // line styles
constexpr int VAL_DASH = 1;
constexpr int VAL_DOT = 2;
constexpr int VAL_NO_POINT = 0;               // point styles
constexpr int VAL_DELAYED_DRAW = 0;           // DeleteGraphPlot refresh
constexpr int VAL_IMMEDIATE_DRAW = 1;
constexpr int VAL_ALL_PLOTS = -1;

// Colours.
constexpr int VAL_RED = 0xFF0000;
constexpr int VAL_GREEN = 0x00FF00;
constexpr int VAL_BLUE = 0x0000FF;
constexpr int VAL_YELLOW = 0xFFFF00;
constexpr int VAL_WHITE = 0xFFFFFF;
constexpr int VAL_BLACK = 0x000000;
constexpr int VAL_GRAY = 0x808080;
constexpr int VAL_LT_GRAY = 0xCCCCCC;
constexpr int VAL_TRANSPARENT = 0x1000000;

// Trees and list positions.
constexpr int VAL_SIBLING = 0;
constexpr int VAL_CHILD = 1;
constexpr int VAL_FIRST = 0;
constexpr int VAL_LAST = -1;
constexpr int VAL_NEXT = -2;
constexpr int VAL_PREV = -3;

// Tables.
constexpr int VAL_USE_MASTER_CELL_TYPE = -1;  // InsertTableRows: each new cell as its column says
constexpr int VAL_TO_END = -1;                // DeleteTableRows count: every row from the index on
constexpr int VAL_COLUMN_MAJOR = 0;           // SetTableCellRangeVals fill orders
constexpr int VAL_ROW_MAJOR = 1;

// Pop-ups.
constexpr int VAL_NO_FILE_SELECTED = 0;
constexpr int VAL_EXISTING_FILE_SELECTED = 1;
constexpr int VAL_NEW_FILE_SELECTED = 2;
constexpr int VAL_SELECT_BUTTON = 0;          // FileSelectPopup button labels
constexpr int VAL_SAVE_BUTTON = 1;
constexpr int VAL_LOAD_BUTTON = 2;
constexpr int VAL_OK_BUTTON = 3;
// The longest path, with its terminating zero, that the system takes.
constexpr int MAX_PATHNAME_LEN = PATH_MAX;
// MessageBoxA-style question (styles and answers of the Yes/No box the program uses).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ---------------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------------
struct Point {
  int x = 0;  // table: column
  int y = 0;  // table: row
};
struct Rect {
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
};
inline Point MakePoint(int x, int y) { return Point{x, y}; }
inline Rect MakeRect(int top, int left, int height, int width) { return Rect{top, left, height, width}; }
constexpr Rect VAL_EMPTY_RECT{0, 0, 0, 0};

// ---------------------------------------------------------------------------------------------
// Callbacks and their registry
// ---------------------------------------------------------------------------------------------
using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData, int eventData1,
                                int eventData2);
using PanelCallbackPtr = int (*)(int panel, int event, void* callbackData, int eventData1, int eventData2);
using MenuCallbackPtr = void (*)(int menuBar, int menuItem, void* callbackData, int panel);
using CtrlMenuCallbackPtr = void (*)(int panel, int control, int menuItem, void* callbackData);
using DeferredCallbackPtr = void (*)(void* callbackData);

// Registers a function under a name the panel file may use. A name registered again for another
// function keeps the first and returns UIE_BAD_VALUE (two functions must not share a name).
int RegisterCtrlCallback(const char* name, CtrlCallbackPtr fn);
int RegisterPanelCallback(const char* name, PanelCallbackPtr fn);
int RegisterMenuCallback(const char* name, MenuCallbackPtr fn);
// Overloads so that one macro registers any kind.
inline int RegisterCallback(const char* name, CtrlCallbackPtr fn) { return RegisterCtrlCallback(name, fn); }
inline int RegisterCallback(const char* name, PanelCallbackPtr fn) { return RegisterPanelCallback(name, fn); }
inline int RegisterCallback(const char* name, MenuCallbackPtr fn) { return RegisterMenuCallback(name, fn); }
// Whether a name has a function of any kind behind it.
bool IsCallbackRegistered(const char* name);

// TORVEXA_CALLBACK(MyCallback); at file scope, after the function, binds MyCallback by its name.
#define TORVEXA_CALLBACK_JOIN2(a, b) a##b
#define TORVEXA_CALLBACK_JOIN(a, b) TORVEXA_CALLBACK_JOIN2(a, b)
#define TORVEXA_CALLBACK(fn)                                                                    \
  [[maybe_unused]] static const int TORVEXA_CALLBACK_JOIN(torvexa_registered_, fn) =            \
      RegisterCallback(#fn, fn)

// ---------------------------------------------------------------------------------------------
// Run-time engine and event loop
// ---------------------------------------------------------------------------------------------
// Starts the user interface on the calling thread, which becomes the main thread: picks the
// view installed with ui::InstallView (the headless view when none was installed) and learns the
// program's directory from argv[0]. Returns 1 on success and 0 on failure.
int InitRunTimeEngine(int argc, char** argv);
// Relative panel-file names are looked up here (set by InitRunTimeEngine; tests may change it).
void SetProgramDirectory(const std::string& directory);
std::string GetProgramDirectory();

// Dispatches events on the main thread until QuitUserInterface is called; returns its code.
int RunUserInterface();
int QuitUserInterface(int returnCode);
// Waits the given time while events, timers and posted calls keep running (main thread); on a
// worker thread it only waits.
int DelayWithEventProcessing(double seconds);
// Runs whatever is pending now (posted calls, due timers, the view's input) and returns.
int ProcessSystemEvents();
// Draws and paints every change made so far, at once; runs no callback (main thread).
int ProcessDrawEvents();
// Runs fn(data) on the main thread as soon as it processes events; safe from any thread.
int PostDeferredCall(DeferredCallbackPtr fn, void* callbackData);
// Raises an event on a control or panel as if a person had caused it. From the main thread the
// callback runs before the call returns; from a worker the call is posted and returns at once.
int CallCtrlCallback(int panel, int control, int event, int eventData1, int eventData2, int* returnValue);
int CallPanelCallback(int panel, int event, int eventData1, int eventData2, int* returnValue);
// Seconds on the user interface's clock (the headless view's clock is virtual).
double Timer();
int SetWaitCursor(int on);
int GetWaitCursorState();
int GetScreenSize(int* height, int* width);

// ---------------------------------------------------------------------------------------------
// Panels
// ---------------------------------------------------------------------------------------------
// Loads panel `resourceNumber` of the panel file; parent 0 makes a top-level panel. Returns the
// new panel's handle (> 0) or a negative UIE_ code; GetLastPanelFileError() then says why.
int LoadPanel(int parentPanel, const char* fileName, int resourceNumber);
inline int LoadPanelAnsi(int parentPanel, const char* fileName, int resourceNumber) {
  return LoadPanel(parentPanel, fileName, resourceNumber);
}
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);             // also discards the panel's children
int SetActivePanel(int panel);
int GetActivePanel();
int SetPanelSize(int panel, int height, int width);
int SetPanelPos(int panel, int top, int left);
int SetPanelAttribute(int panel, int attribute, int value);
int SetPanelAttribute(int panel, int attribute, double value);
int SetPanelAttribute(int panel, int attribute, const char* value);
int GetPanelAttribute(int panel, int attribute, int* value);
int GetPanelAttribute(int panel, int attribute, double* value);
int GetPanelAttribute(int panel, int attribute, char* value, std::size_t size);
template <std::size_t N>
int GetPanelAttribute(int panel, int attribute, char (&value)[N]) { return GetPanelAttribute(panel, attribute, value, N); }
template <typename T>
int SetPanelAttributeAnsi(int panel, int attribute, T value) { return SetPanelAttribute(panel, attribute, value); }
template <typename T>
int GetPanelAttributeAnsi(int panel, int attribute, T&& value) { return GetPanelAttribute(panel, attribute, value); }
// The panel of page `pageIndex` (from 0) of a tab control.
int GetPanelHandleFromTabPage(int panel, int tabControl, int pageIndex, int* pageHandle);
// Modal pop-up panels (the progress pop-up): shown above everything until removed.
int InstallPopup(int panel);
int RemovePopup(int panel);              // the panel stays loaded

// ---------------------------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------------------------
// Value of a control. Numerics keep the value in their data type (a value that does not fit is
// converted as C converts it); strings, text messages and text boxes take text (SetCtrlVal on a
// text box appends); rings and lists select the first item with that value; toggles, LEDs and
// switches take 0 or 1.
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, unsigned int value);
int SetCtrlVal(int panel, int control, short value);
int SetCtrlVal(int panel, int control, unsigned short value);
int SetCtrlVal(int panel, int control, char value);
int SetCtrlVal(int panel, int control, unsigned char value);
int SetCtrlVal(int panel, int control, long value);
int SetCtrlVal(int panel, int control, unsigned long value);
int SetCtrlVal(int panel, int control, long long value);
int SetCtrlVal(int panel, int control, float value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const char* value);
int SetCtrlVal(int panel, int control, const std::string& value);
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, unsigned int* value);
int GetCtrlVal(int panel, int control, short* value);
int GetCtrlVal(int panel, int control, unsigned short* value);
int GetCtrlVal(int panel, int control, unsigned char* value);
int GetCtrlVal(int panel, int control, long long* value);
int GetCtrlVal(int panel, int control, float* value);
int GetCtrlVal(int panel, int control, double* value);
int GetCtrlVal(int panel, int control, std::string* value);
// Text into a buffer of `size` bytes (cut to fit, always terminated).
int GetCtrlVal(int panel, int control, char* value, std::size_t size);
template <std::size_t N>
int GetCtrlVal(int panel, int control, char (&value)[N]) { return GetCtrlVal(panel, control, value, N); }
template <typename T>
int SetCtrlValAnsi(int panel, int control, T value) { return SetCtrlVal(panel, control, value); }
template <typename T>
int GetCtrlValAnsi(int panel, int control, T&& value) { return GetCtrlVal(panel, control, value); }

int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, double value);
int SetCtrlAttribute(int panel, int control, int attribute, const char* value);
int GetCtrlAttribute(int panel, int control, int attribute, int* value);
int GetCtrlAttribute(int panel, int control, int attribute, unsigned short* value);
int GetCtrlAttribute(int panel, int control, int attribute, double* value);
int GetCtrlAttribute(int panel, int control, int attribute, char* value, std::size_t size);
template <std::size_t N>
int GetCtrlAttribute(int panel, int control, int attribute, char (&value)[N]) {
  return GetCtrlAttribute(panel, control, attribute, value, N);
}
template <typename T>
int SetCtrlAttributeAnsi(int panel, int control, int attribute, T value) {
  return SetCtrlAttribute(panel, control, attribute, value);
}
template <typename T>
int GetCtrlAttributeAnsi(int panel, int control, int attribute, T&& value) {
  return GetCtrlAttribute(panel, control, attribute, value);
}
// Tooltips (attribute ATTR_TOOLTIP_TEXT).
int SetCtrlToolTipAttribute(int panel, int control, int attribute, const char* value);

// ---------------------------------------------------------------------------------------------
// Rings, list boxes and trees share item operations (a tree's items are its list items in
// display order).
// ---------------------------------------------------------------------------------------------
int SetCtrlIndex(int panel, int control, int index);
int GetCtrlIndex(int panel, int control, int* index);   // -1 when the list is empty
// Inserts at `index` (-1 appends). The value takes the control's data type.
int InsertListItem(int panel, int control, int index, const char* label, int value);
int InsertListItem(int panel, int control, int index, const char* label, double value);
int InsertListItem(int panel, int control, int index, const char* label, const char* value);
template <typename T>
int InsertListItemAnsi(int panel, int control, int index, const char* label, T value) {
  return InsertListItem(panel, control, index, label, value);
}
int DeleteListItem(int panel, int control, int index, int count);   // count -1: to the end
int ClearListCtrl(int panel, int control);
int GetNumListItems(int panel, int control, int* count);
int GetLabelFromIndex(int panel, int control, int index, char* label, std::size_t size);
template <std::size_t N>
int GetLabelFromIndex(int panel, int control, int index, char (&label)[N]) {
  return GetLabelFromIndex(panel, control, index, label, N);
}
int GetValueFromIndex(int panel, int control, int index, int* value);
int GetValueFromIndex(int panel, int control, int index, double* value);
int GetValueFromIndex(int panel, int control, int index, char* value, std::size_t size);
// Index of the first item with the value, -1 when none (a negative UIE_ code on a bad control).
int GetIndexFromValue(int panel, int control, int* index, int value);
int GetIndexFromValue(int panel, int control, int* index, double value);
// Index of the list or tree item under a point of the panel, -1 when none.
int GetIndexFromPoint(int panel, int control, Point point, int* index, int* area, int* column);

// Trees. relation VAL_SIBLING/VAL_CHILD of relativeIndex (-1: top level); position VAL_FIRST,
// VAL_LAST, VAL_NEXT or VAL_PREV among those siblings. Returns the new item's index.
int InsertTreeItem(int panel, int control, int relation, int relativeIndex, int position, const char* label,
                   const char* tagBase = nullptr, char* newTag = nullptr, int value = 0);
int GetTreeItemParent(int panel, int control, int index, int* parentIndex);   // -1 for top level
int GetNumTreeColumns(int panel, int control, int* count);                    // label column included
// Cell `column` (0 = the label) of item `index`; ATTR_LABEL_TEXT, ATTR_TEXT_COLOR, ATTR_TEXT_BGCOLOR.
int SetTreeCellAttribute(int panel, int control, int index, int column, int attribute, const char* value);
int SetTreeCellAttribute(int panel, int control, int index, int column, int attribute, int value);
int GetTreeCellAttribute(int panel, int control, int index, int column, int attribute, char* value, std::size_t size);
template <std::size_t N>
int GetTreeCellAttribute(int panel, int control, int index, int column, int attribute, char (&value)[N]) {
  return GetTreeCellAttribute(panel, control, index, column, attribute, value, N);
}
int GetTreeCellAttribute(int panel, int control, int index, int column, int attribute, int* value);
int SetTreeItemAttribute(int panel, int control, int index, int attribute, int value);   // ATTR_COLLAPSED

// ---------------------------------------------------------------------------------------------
// Text boxes
// ---------------------------------------------------------------------------------------------
// Inserts a line before line `lineIndex` (0 = top); -1 or past the end appends.
int InsertTextBoxLine(int panel, int control, int lineIndex, const char* text);
inline int InsertTextBoxLineAnsi(int panel, int control, int lineIndex, const char* text) {
  return InsertTextBoxLine(panel, control, lineIndex, text);
}
// Replaces the whole text ("" leaves the box empty, with no line).
int ResetTextBox(int panel, int control, const char* text);
inline int ResetTextBoxAnsi(int panel, int control, const char* text) { return ResetTextBox(panel, control, text); }
int GetNumTextBoxLines(int panel, int control, int* count);
int GetTextBoxLine(int panel, int control, int lineIndex, char* text, std::size_t size);
template <std::size_t N>
int GetTextBoxLine(int panel, int control, int lineIndex, char (&text)[N]) {
  return GetTextBoxLine(panel, control, lineIndex, text, N);
}
int DeleteTextBoxLines(int panel, int control, int firstLine, int count);   // count -1: to the end

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------
// Rows and columns count from 1. index -1 appends.
int InsertTableRows(int panel, int control, int index, int count, int cellType);
int DeleteTableRows(int panel, int control, int index, int count);    // count VAL_TO_END: all from index
int GetNumTableRows(int panel, int control, int* rows);
int InsertTableColumns(int panel, int control, int index, int count, int cellType);
int DeleteTableColumns(int panel, int control, int index, int count);
int GetNumTableColumns(int panel, int control, int* columns);

int SetTableCellVal(int panel, int control, Point cell, int value);
int SetTableCellVal(int panel, int control, Point cell, unsigned int value);
int SetTableCellVal(int panel, int control, Point cell, short value);
int SetTableCellVal(int panel, int control, Point cell, unsigned short value);
int SetTableCellVal(int panel, int control, Point cell, long long value);
int SetTableCellVal(int panel, int control, Point cell, double value);
int SetTableCellVal(int panel, int control, Point cell, const char* value);
int GetTableCellVal(int panel, int control, Point cell, int* value);
int GetTableCellVal(int panel, int control, Point cell, unsigned int* value);
int GetTableCellVal(int panel, int control, Point cell, short* value);
int GetTableCellVal(int panel, int control, Point cell, unsigned short* value);
int GetTableCellVal(int panel, int control, Point cell, long long* value);
int GetTableCellVal(int panel, int control, Point cell, double* value);
int GetTableCellVal(int panel, int control, Point cell, char* value, std::size_t size);
template <std::size_t N>
int GetTableCellVal(int panel, int control, Point cell, char (&value)[N]) {
  return GetTableCellVal(panel, control, cell, value, N);
}
// One value per cell of the range, in fill order.
int SetTableCellRangeVals(int panel, int control, Rect range, const int* values, int fillOrder);
int SetTableCellRangeVals(int panel, int control, Rect range, const unsigned short* values, int fillOrder);
int SetTableCellRangeVals(int panel, int control, Rect range, const short* values, int fillOrder);
int SetTableCellRangeVals(int panel, int control, Rect range, const long long* values, int fillOrder);
int SetTableCellRangeVals(int panel, int control, Rect range, const double* values, int fillOrder);

// Cell attributes: ATTR_CELL_TYPE, ATTR_DATA_TYPE, ATTR_MIN_VALUE, ATTR_MAX_VALUE, ATTR_CTRL_VAL,
// ATTR_CELL_MODE, ATTR_SHOW_RING_ARROW, ATTR_TEXT_COLOR, ATTR_TEXT_BGCOLOR, ATTR_FORMAT,
// ATTR_PRECISION, ATTR_DIMMED.
int SetTableCellAttribute(int panel, int control, Point cell, int attribute, int value);
int SetTableCellAttribute(int panel, int control, Point cell, int attribute, double value);
int SetTableCellAttribute(int panel, int control, Point cell, int attribute, const char* value);
int GetTableCellAttribute(int panel, int control, Point cell, int attribute, int* value);
int GetTableCellAttribute(int panel, int control, Point cell, int attribute, double* value);
int GetTableCellAttribute(int panel, int control, Point cell, int attribute, char* value, std::size_t size);
template <std::size_t N>
int GetTableCellAttribute(int panel, int control, Point cell, int attribute, char (&value)[N]) {
  return GetTableCellAttribute(panel, control, cell, attribute, value, N);
}
int SetTableCellRangeAttribute(int panel, int control, Rect range, int attribute, int value);
int SetTableCellRangeAttribute(int panel, int control, Rect range, int attribute, double value);
int SetTableCellRangeAttribute(int panel, int control, Rect range, int attribute, const char* value);
// Column attributes: ATTR_LABEL_TEXT (title), ATTR_COLUMN_WIDTH, ATTR_VISIBLE, and any cell
// attribute, which then applies to every cell of the column and to rows added later.
int SetTableColumnAttribute(int panel, int control, int column, int attribute, int value);
int SetTableColumnAttribute(int panel, int control, int column, int attribute, double value);
int SetTableColumnAttribute(int panel, int control, int column, int attribute, const char* value);
int GetTableColumnAttribute(int panel, int control, int column, int attribute, int* value);
int GetTableColumnAttribute(int panel, int control, int column, int attribute, char* value, std::size_t size);
int SetTableRowAttribute(int panel, int control, int row, int attribute, int value);   // ATTR_ROW_HEIGHT, ATTR_TEXT_BGCOLOR
int SetTableSelection(int panel, int control, Rect range);
int GetTableSelection(int panel, int control, Rect* range);
int SetActiveTableCell(int panel, int control, Point cell);
int GetActiveTableCell(int panel, int control, Point* cell);
// The cell under a point of the panel ({0, 0} when the point is on no cell).
int GetTableCellFromPoint(int panel, int control, Point point, Point* cell, int* area);
// Ring cells: item texts, selection by index.
int InsertTableCellRingItem(int panel, int control, Point cell, int index, const char* text);
int InsertTableCellRangeRingItem(int panel, int control, Rect range, int index, const char* text);
int DeleteTableCellRingItems(int panel, int control, Point cell, int index, int count);   // count -1: all from index
int GetNumTableCellRingItems(int panel, int control, Point cell, int* count);
// Selects item `index`; an index outside the list leaves nothing selected and is refused.
int SetTableCellValFromIndex(int panel, int control, Point cell, int index);
int GetTableCellValIndex(int panel, int control, Point cell, int* index);        // -1: nothing selected
int GetTableCellRingIndexFromValue(int panel, int control, Point cell, int* index, const char* text);
int GetTableCellRingValueFromIndex(int panel, int control, Point cell, int index, char* text, std::size_t size);

// ---------------------------------------------------------------------------------------------
// Graphs
// ---------------------------------------------------------------------------------------------
// Returns a plot handle (> 0). dataType is the VAL_ type of the arrays.
int PlotY(int panel, int control, const void* yArray, int numberOfPoints, int yDataType, int plotStyle,
          int pointStyle, int lineStyle, int pointFrequency, int color);
int PlotXY(int panel, int control, const void* xArray, const void* yArray, int numberOfPoints, int xDataType,
           int yDataType, int plotStyle, int pointStyle, int lineStyle, int pointFrequency, int color);
int DeleteGraphPlot(int panel, int control, int plotHandle, int refresh);   // VAL_ALL_PLOTS: every plot
int SetPlotAttribute(int panel, int control, int plotHandle, int attribute, int value);
int SetPlotAttribute(int panel, int control, int plotHandle, int attribute, const char* value);
int GetPlotAttribute(int panel, int control, int plotHandle, int attribute, char* value, std::size_t size);
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max);
int GetAxisScalingMode(int panel, int control, int axis, int* mode, double* min, double* max);
// The range of the x axis and of the active y axis; an autoscaled axis reports the range of
// its plots' data.
int SetAxisRange(int panel, int control, int xMode, double xMin, double xMax, int yMode, double yMin, double yMax);
int GetAxisRange(int panel, int control, int* xMode, double* xMin, double* xMax, int* yMode, double* yMin,
                 double* yMax);
// Cursors count from 1. A cursor's x, like an annotation's, is in the plots' x units (a PlotY
// point's index), not the axis's: the x-axis gain moves it with the plots.
int GetGraphCursor(int panel, int control, int cursor, double* x, double* y);
int SetGraphCursor(int panel, int control, int cursor, double x, double y);
// Annotations: returns the annotation's index (from 1).
int AddGraphAnnotation(int panel, int control, double x, double y, const char* caption, int xOffset, int yOffset);
int SetAnnotationAttribute(int panel, int control, int annotation, int attribute, double value);
int SetAnnotationAttribute(int panel, int control, int annotation, int attribute, const char* value);
int DeleteGraphAnnotation(int panel, int control, int annotation);   // -1: every annotation

// ---------------------------------------------------------------------------------------------
// Menu bars and context menus
// ---------------------------------------------------------------------------------------------
int GetPanelMenuBar(int panel);                        // menu bar handle, 0 when the panel has none
// Items by their number in the panel file. ATTR_DIMMED, ATTR_CHECKED, ATTR_LABEL_TEXT.
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value);
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, const char* value);
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, int* value);
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, char* value, std::size_t size);
template <typename T>
int SetMenuBarAttributeAnsi(int menuBar, int menuItem, int attribute, T value) {
  return SetMenuBarAttribute(menuBar, menuItem, attribute, value);
}
// A control's context menu. Built-in items have negative numbers (-1 .. -6); added items get
// positive numbers. position -1 appends. Returns the new item's number.
int NewCtrlMenuItem(int panel, int control, const char* label, int position, CtrlMenuCallbackPtr fn,
                    void* callbackData);
int HideBuiltInCtrlMenuItem(int panel, int control, int builtInItem);

// ---------------------------------------------------------------------------------------------
// Pop-ups and file dialogs (requests to the view; modal)
// ---------------------------------------------------------------------------------------------
int MessagePopup(const char* title, const char* message);
inline int MessagePopupAnsi(const char* title, const char* message) { return MessagePopup(title, message); }
// Yes/No question: 1 for Yes, 0 for No.
int ConfirmPopup(const char* title, const char* message);
// The Yes/No box with the answer codes IDYES / IDNO (IDOK for MB_OK).
int MessageBoxA(void* owner, const char* text, const char* caption, unsigned style);
// Returns VAL_NO_FILE_SELECTED (cancelled), VAL_EXISTING_FILE_SELECTED or VAL_NEW_FILE_SELECTED;
// the chosen path goes into pathName. A path that does not fit `size` is never cut: the person
// is told that it is too long, and the result is VAL_NO_FILE_SELECTED.
int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec, const char* fileTypeList,
                    const char* title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int allowMakeDirectory, char* pathName, std::size_t size);
template <std::size_t N>
int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec, const char* fileTypeList,
                    const char* title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int allowMakeDirectory, char (&pathName)[N]) {
  return FileSelectPopup(defaultDirectory, defaultFileSpec, fileTypeList, title, buttonLabel, restrictDirectory,
                         restrictExtension, allowCancel, allowMakeDirectory, pathName, N);
}
// The open dialog: an existing file, cancel allowed.
int FileSelectPopupEx(const char* defaultDirectory, const char* defaultFileSpec, const char* fileTypeList,
                      const char* title, int buttonLabel, int restrictDirectory, int restrictExtension,
                      char* pathName, std::size_t size);
template <std::size_t N>
int FileSelectPopupEx(const char* defaultDirectory, const char* defaultFileSpec, const char* fileTypeList,
                      const char* title, int buttonLabel, int restrictDirectory, int restrictExtension,
                      char (&pathName)[N]) {
  return FileSelectPopupEx(defaultDirectory, defaultFileSpec, fileTypeList, title, buttonLabel, restrictDirectory,
                           restrictExtension, pathName, N);
}

// ---------------------------------------------------------------------------------------------
// Language files
// ---------------------------------------------------------------------------------------------
// A language file holds the texts of panels, controls and menus in another language, one per
// line as `NAME = text`, NAME being the name in the panel file: a panel's name sets its title, a
// control's its label (and a text message's shown text), `NAME[i]` the label of item i of a ring
// or list, `NAME#c` the title of table column c (from 1) or of tree column c (0 = the label column), a menu's or menu item's name its text. Lines starting with ";" and
// blank lines are ignored; "\n" in a text is a line break. Relative names are looked up beside
// the program. LocalizePanel also localises every child panel (tab pages included) the panel
// has at that moment. Returns 0, or a negative UIE_ code when the file cannot be read.
int LocalizePanel(int panel, const char* languageFile);
int LocalizeMenuBar(int menuBar, const char* languageFile);
inline int LocalizePanelAnsi(int panel, const char* languageFile) { return LocalizePanel(panel, languageFile); }
inline int LocalizeMenuBarAnsi(int menuBar, const char* languageFile) { return LocalizeMenuBar(menuBar, languageFile); }

// ---------------------------------------------------------------------------------------------
// Date and time (console time stamps)
// ---------------------------------------------------------------------------------------------
// Seconds since the epoch, with the fraction, on the wall clock.
int GetCurrentDateTime(double* dateTime);
// Formats local time. %H %M %S %Y %m %d with two digits (four for %Y); %#H, %#m, %#d without a
// leading zero; %f the milliseconds (three digits); %% a percent sign. Returns the length
// written, or UIE_BUFFER_TOO_SMALL when the result was cut.
int FormatDateTimeString(double dateTime, const char* format, char* buffer, std::size_t size);
template <std::size_t N>
int FormatDateTimeString(double dateTime, const char* format, char (&buffer)[N]) {
  return FormatDateTimeString(dateTime, format, buffer, N);
}
inline int FormatDateTimeStringAnsi(double dateTime, const char* format, char* buffer, std::size_t size) {
  return FormatDateTimeString(dateTime, format, buffer, size);
}
template <std::size_t N>
int FormatDateTimeStringAnsi(double dateTime, const char* format, char (&buffer)[N]) {
  return FormatDateTimeString(dateTime, format, buffer, N);
}
