// Until the dictionary is written, the toolbar shows its panel as it is in the panel file.
#include "Torvexa.h"
#include "canopen/canopen.h"
#include "common/common.h"
#include "platform/userint.h"

int CanOpenPanel = 0;
void InitCanOpenParaPanel() { CanOpenPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_CANOPEN); }
int CanOpenTreeLoad() { return 0; }
int CanOpen_ObjectFree() { return 0; }
// Nothing has been read, so nothing may be reported as read.
int ReadAllCanOpenReg() { return -1; }
int CanOpenRegShowToTree() { return 0; }
