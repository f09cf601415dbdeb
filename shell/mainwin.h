// The main window: layout of its lower part, toolbar, console, title and tooltips, the Modbus
// test panels and the tools menu.
#pragma once

// --- Layout, toolbar and console ---------------------------------------------------------------
// Places the console, its rule and header and the status bar for the main window's current
// size: the status bar along the bottom, the 400-high console directly above it, all as wide as
// the window; the status bar's link item and, after it, the status line with the newest result.
// Child panels keep clear of the status bar. Called once at start-up and whenever the window is
// resized.
void RefreshPanel();
// Shows the link's port, baud rate and state in the status bar's item.
void ShowLinkState();
extern int ConsoleLeft;   // left edge of the laid-out controls (always 0)
extern int StatusTop;     // top of the status bar, 30 above the window's bottom

// What the toolbar calls in the subsystems to prepare a panel before (or, for the dictionary,
// after) showing it. The toolbar calls them through this table only, so that a test can put its
// own entries in and see when and in what order they are called.
struct ToolbarEntries {
  int (*showParaPanel)();
  void (*setupInfoPanel)();
  void (*updateErrTab)();
  void (*updateScopePanel)();
  int (*readAllCanOpenReg)();
  int (*canOpenRegShowToTree)();
};
extern ToolbarEntries ToolbarCalls;  // the subsystems' own functions

// The console's success line after the toolbar has read the whole dictionary.
inline constexpr const char* ALL_READ_TEXT = "All parameters were read successfully";

// --- Title and tooltips ------------------------------------------------------------------------
// Start-up: the window's size, its title and the tooltips in the chosen language.
void InitWindowPanel();
inline constexpr const char* BUILD_VERSION = "1.0.0.249";
extern int ScreenWidth;          // as the platform reports it; 1024 until known
extern int ScreenHeight;         // 768 until known
extern char WindowTitle[1024];   // the fixed part, then BUILD_VERSION once the window is set up

// --- Tools menu --------------------------------------------------------------------------------
inline constexpr int TOOL_NOT_RUNNING = 255;
// 255 while the tool is not running, 0 while it runs, the launch's negative code after a failure.
extern int DspToolState;
extern int DspToolHandle;
extern int CalcState;
extern int CalcHandle;
// The DSP programming tool and the user manual lie beside the program, in these relative paths.
extern char DSP_TOOL_PATH[260];
extern const char* const MANUAL_FILE;
// The calculator: the first of these desktop calculators found on PATH. When none is, the first
// name is launched all the same, so that the failure is reported as for a missing tool.
extern char CALC_PATH[260];
extern const char* const CALCULATOR_PROGRAMS[4];

// --- Callbacks the panel file binds (the platform's signatures) ---------------------------------
int SubFucCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ClearConsloe(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ClearCONSOLE(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int TimerPoll(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Modbus03TestCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Modbus06TestCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Hidden03Panel(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Hidden06Panel(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int MbTestPanelCB(int panel, int event, void* callbackData, int eventData1, int eventData2);
int CheckAppTimerCB(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void DownloadDsp(int menuBar, int menuItem, void* callbackData, int panel);
void loadcalc(int menuBar, int menuItem, void* callbackData, int panel);
void MenuShowMotion(int menuBar, int menuItem, void* callbackData, int panel);
void OpenQZ400UM(int menuBar, int menuItem, void* callbackData, int panel);
