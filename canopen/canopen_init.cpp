// The dictionary's start-up calls, until the dictionary is written (see shell/placeholder.h).
#include "shell/feature_panels.h"
#include "shell/initialisers.h"
#include "shell/placeholder.h"

TORVEXA_PLACEHOLDER void InitCanOpenParaPanel() {}
TORVEXA_PLACEHOLDER int CanOpenTreeLoad() { return 0; }
TORVEXA_PLACEHOLDER int CanOpen_ObjectFree() { return 0; }

TORVEXA_PLACEHOLDER int CanOpenPanel = 0;
// Nothing has been read, so nothing may be reported as read.
TORVEXA_PLACEHOLDER int ReadAllCanOpenReg() { return -1; }
TORVEXA_PLACEHOLDER int CanOpenRegShowToTree() { return 0; }
