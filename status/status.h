// The drive's status: the driver-state panel, the live monitor and the fault history.
#pragma once

extern int DrvInfoPanel;  // the driver-state panel
extern int ErrPanel;      // the fault history
extern int MonitorPanel;  // the live monitor

void InitErrorPanel();    // start-up: loads the fault history's panel
void InitDrvInfoPanel();  // start-up: loads the driver-state panel
void InitMonitorPanel();  // start-up: loads the live monitor and its dialogs

void SetupInfoPanel();  // toolbar: dims the signal LEDs the drive's firmware lacks
void UpdateErrTab();    // toolbar: reads the fault history into its table

// --- Driver state and fault history -----------------------------------------------------------
// The main window's driver-state timer: one read of the status block per tick into the panel.
// -1 when the tick failed (the timer is then off), 0 otherwise.
int GetDrvInfo(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Reads the fault-history block: 0, -1 on failure, -2 when the link is not open.
int ReadHisError();

// The live monitor's rows, which the parameter table and the dictionary tree add to.
inline constexpr int MONITOR_MAX_ROWS = 200;
// Whether register `reg` already has a row.
bool Monitor_HasRegister(int reg);
// Appends a row for `reg` named `name`; false when the table is full.
bool Monitor_AddRow(int reg, const char* name);
