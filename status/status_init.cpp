// Panel initialisers and timer callbacks of the drive status, until its panels are written
// (see shell/placeholder.h).
#include "platform/userint.h"
#include "shell/initialisers.h"
#include "shell/placeholder.h"

TORVEXA_PLACEHOLDER void InitErrorPanel() {}
TORVEXA_PLACEHOLDER void InitDrvInfoPanel() {}
TORVEXA_PLACEHOLDER void InitMonitorPanel() {}

TORVEXA_PLACEHOLDER int GetDrvInfo(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(GetDrvInfo);
TORVEXA_PLACEHOLDER int ParaMonitorTimerCB(int, int, int, void*, int, int) { return 0; }
TORVEXA_CALLBACK(ParaMonitorTimerCB);
