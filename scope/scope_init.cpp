// The test panel's initialiser, until the scope is written (see shell/placeholder.h).
#include "shell/feature_panels.h"
#include "shell/initialisers.h"
#include "shell/placeholder.h"

TORVEXA_PLACEHOLDER void initTestPanel() {}

TORVEXA_PLACEHOLDER int ScopePanel = 0;
TORVEXA_PLACEHOLDER void UpdateScopePanel() {}
