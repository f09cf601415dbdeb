// Until the parameter panel is written, the toolbar shows its panel as it is in the panel file.
#include "Torvexa.h"
#include "common/common.h"
#include "params/params.h"
#include "platform/userint.h"

int ParaPanel = 0;
void InitParaPanel() { ParaPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_PARA); }
void InitParaLang() {}
void ShowParaPanel() {}
int ReadAllRegFromDRV() { return 0; }
