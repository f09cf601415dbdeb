// The drive's status: the driver-state panel, the live monitor and the fault history.
#pragma once

#include <cstdint>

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

// --- The live monitor ----------------------------------------------------------------------
// Its rows (register, name, type text, value), which the parameter table, the dictionary tree and
// the monitor-list files add to. The poller's value buffer holds MONITOR_MAX_ROWS values.
inline constexpr int MONITOR_MAX_ROWS = 200;
// Whether any row watches register `reg`.
bool Monitor_HasRegister(uint16_t reg);
// Appends a row for `reg` with the name and the type text (whose first digit, 0..3, says how the
// row is polled: unsigned/signed 16-bit, unsigned/signed 32-bit). A row beyond MONITOR_MAX_ROWS is
// refused with a pop-up that says the table is full, and false is returned.
bool Monitor_AddRow(uint16_t reg, const char* name, const char* typeText);
// Stops the polling thread and waits for it to end, and dims the values: before the link closes,
// when the port fails and at exit (one of the link's workers, see StopLinkWorkers). On a thread
// of the pool it only asks the thread to stop.
void Monitor_StopPolling();
