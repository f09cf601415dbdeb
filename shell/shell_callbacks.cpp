// Callbacks that the panel file names for the shell's own panels. The small ones are complete
// here; the others are placeholders until their part of the shell is written (see
// shell/placeholder.h): they accept the event and do nothing.
#include "Torvexa.h"
#include "platform/userint.h"
#include "shell/initialisers.h"
#include "shell/placeholder.h"
#include "shell/shell.h"

// ---------------------------------------------------------------------------------------------
// Main window
// ---------------------------------------------------------------------------------------------

// Closing the main window ends the event loop, and with it the program. (Writing the settings
// file first belongs to the settings and comes with them.)
TORVEXA_PLACEHOLDER int panelCB(int panel, int event, void* callbackData, int eventData1, int eventData2) {
  if (event == EVENT_CLOSE) QuitUserInterface(0);
  return 0;
}
TORVEXA_CALLBACK(panelCB);

namespace {
int clearConsole(int event) {
  if (event == EVENT_COMMIT) ResetTextBox(MainPanel, MAIN_CONSOLE, "");
  return 0;
}
}  // namespace

TORVEXA_PLACEHOLDER int ClearConsloe(int panel, int control, int event, void*, int, int) { return clearConsole(event); }
TORVEXA_CALLBACK(ClearConsloe);
TORVEXA_PLACEHOLDER int ClearCONSOLE(int panel, int control, int event, void*, int, int) { return clearConsole(event); }
TORVEXA_CALLBACK(ClearCONSOLE);

TORVEXA_PLACEHOLDER int SubFucCB(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(SubFucCB);
TORVEXA_PLACEHOLDER int TimerPoll(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(TimerPoll);
TORVEXA_PLACEHOLDER int CheckAppTimerCB(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(CheckAppTimerCB);

// Menu bar.
TORVEXA_PLACEHOLDER void DownloadDsp(int, int, void*, int) {}
TORVEXA_CALLBACK(DownloadDsp);
TORVEXA_PLACEHOLDER void loadcalc(int, int, void*, int) {}
TORVEXA_CALLBACK(loadcalc);
TORVEXA_PLACEHOLDER void MenuShowMotion(int, int, void*, int) {}
TORVEXA_CALLBACK(MenuShowMotion);
TORVEXA_PLACEHOLDER void OpenQZ400UM(int, int, void*, int) {}
TORVEXA_CALLBACK(OpenQZ400UM);
TORVEXA_PLACEHOLDER void MenuIniChange(int, int, void*, int) {}
TORVEXA_CALLBACK(MenuIniChange);

// ---------------------------------------------------------------------------------------------
// Connection dialog
// ---------------------------------------------------------------------------------------------

TORVEXA_PLACEHOLDER int P_SetupCntCallback(int panel, int event, void*, int, int) {
  if (event == EVENT_CLOSE) HidePanel(ConnectPanel);
  return 0;
}
TORVEXA_CALLBACK(P_SetupCntCallback);

TORVEXA_PLACEHOLDER int ExitP_CONNECT(int panel, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HidePanel(ConnectPanel);
  return 0;
}
TORVEXA_CALLBACK(ExitP_CONNECT);

TORVEXA_PLACEHOLDER int ScanComport(int panel, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) UserScanComport();
  return 0;
}
TORVEXA_CALLBACK(ScanComport);

// The program has no Modbus TCP link: the control answers nothing, for any event.
TORVEXA_PLACEHOLDER int MBTCPConnect(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(MBTCPConnect);

TORVEXA_PLACEHOLDER int ModbusRTUCnt(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(ModbusRTUCnt);
TORVEXA_PLACEHOLDER int IniChange(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(IniChange);

// ---------------------------------------------------------------------------------------------
// Modbus test panels
// ---------------------------------------------------------------------------------------------

TORVEXA_PLACEHOLDER int Hidden03Panel(int panel, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HidePanel(MbReadPanel);
  return 0;
}
TORVEXA_CALLBACK(Hidden03Panel);

TORVEXA_PLACEHOLDER int Hidden06Panel(int panel, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HidePanel(MbWritePanel);
  return 0;
}
TORVEXA_CALLBACK(Hidden06Panel);

TORVEXA_PLACEHOLDER int Modbus03TestCB(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(Modbus03TestCB);
TORVEXA_PLACEHOLDER int Modbus06TestCB(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(Modbus06TestCB);
