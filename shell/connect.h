// The serial connection dialog: the port list, the line settings, and opening and closing the
// Modbus RTU link. Opening the port here is the only way the link comes up.
#pragma once

#include "modbus/modbus.h"

// Link state kept by the dialog (ComConnected and ComPortNum live with the Modbus link).
extern int ComBaudRate;           // baud rate of the last attempt to open the port
extern int ComOpenErr;            // result of the last attempt to open the port
extern const char* ComErrText;    // the serial layer's text for ComOpenErr after a failure
// The serial ports found by the last scan.
extern char ComListNames[COM_LIST_MAX][COM_NAME_SIZE];
extern int ComListNums[COM_LIST_MAX];
extern int ComListCount;

// Rebuilds the port ring from the system's list. The ring keeps the port it showed (or, at
// start-up, the one the settings name) when that port is still listed, else shows the first.
void UserScanComport();
// The port the next scan selects when the ring has none selected yet (the settings' port).
void SetWantedComPort(int port);

// At the program's end, once what was owed to the drive has been sent: closes the link and stops
// the threads that use it (StopLinkWorkers).
void EndLinkAtExit();

// Callbacks bound by the panel file.
int ModbusRTUCnt(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ScanComport(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ExitP_CONNECT(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int P_SetupCntCallback(int panel, int event, void* callbackData, int eventData1, int eventData2);
int MBTCPConnect(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
