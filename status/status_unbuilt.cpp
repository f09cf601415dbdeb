// Until the live monitor is written, the toolbar shows it as it is in the panel file, and the
// main window's timer that would poll the drive does nothing.
#include "Torvexa.h"
#include "common/common.h"
#include "platform/userint.h"
#include "status/status.h"

int MonitorPanel = 0;

void InitMonitorPanel() { MonitorPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_MONITOR); }

int ParaMonitorTimerCB(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(ParaMonitorTimerCB);
