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

// Menu bar.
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
