// Until the test panel is written, the toolbar shows it as it is in the panel file.
#include "Torvexa.h"
#include "common/common.h"
#include "platform/userint.h"
#include "scope/scope.h"

int ScopePanel = 0;
void initTestPanel() { ScopePanel = LoadPanel(MainPanel, UIR_FILE, PANEL_SCOPE); }
void UpdateScopePanel() {}
