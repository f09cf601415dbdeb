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

// The live monitor's rows, which the parameter table and the dictionary tree add to.
inline constexpr int MONITOR_MAX_ROWS = 200;
// Whether register `reg` already has a row.
bool Monitor_HasRegister(int reg);
// Appends a row for `reg` named `name`; false when the table is full.
bool Monitor_AddRow(int reg, const char* name);
