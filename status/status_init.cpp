// Panel initialisers and timer callbacks of the drive status, until its panels are written
// (see shell/placeholder.h).
#include "platform/userint.h"
#include "shell/feature_panels.h"
#include "shell/initialisers.h"
#include "shell/placeholder.h"

TORVEXA_PLACEHOLDER void InitErrorPanel() {}
TORVEXA_PLACEHOLDER void InitDrvInfoPanel() {}
TORVEXA_PLACEHOLDER void InitMonitorPanel() {}

TORVEXA_PLACEHOLDER int DrvInfoPanel = 0;
TORVEXA_PLACEHOLDER int ErrPanel = 0;
TORVEXA_PLACEHOLDER int MonitorPanel = 0;
TORVEXA_PLACEHOLDER void SetupInfoPanel() {}
TORVEXA_PLACEHOLDER void UpdateErrTab() {}

TORVEXA_PLACEHOLDER int GetDrvInfo(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(GetDrvInfo);
TORVEXA_PLACEHOLDER int ParaMonitorTimerCB(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(ParaMonitorTimerCB);
