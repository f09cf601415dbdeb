// Until the status panels are written, the toolbar shows them as they are in the panel file, and
// the main window's timers that would poll the drive do nothing.
#include "Torvexa.h"
#include "common/common.h"
#include "platform/userint.h"
#include "status/status.h"

int DrvInfoPanel = 0;
int ErrPanel = 0;
int MonitorPanel = 0;

void InitErrorPanel() { ErrPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_ERR); }
void InitDrvInfoPanel() { DrvInfoPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_DRVINFO); }
void InitMonitorPanel() { MonitorPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_MONITOR); }
void SetupInfoPanel() {}
void UpdateErrTab() {}

int GetDrvInfo(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(GetDrvInfo);
int ParaMonitorTimerCB(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(ParaMonitorTimerCB);
