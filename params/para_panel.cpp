// The parameter panel's start-up calls, until the panel is written (see shell/placeholder.h).
#include "shell/feature_panels.h"
#include "shell/initialisers.h"
#include "shell/placeholder.h"

TORVEXA_PLACEHOLDER void InitParaPanel() {}
TORVEXA_PLACEHOLDER void InitParaLang() {}

TORVEXA_PLACEHOLDER int ParaPanel = 0;
TORVEXA_PLACEHOLDER void ShowParaPanel() {}
