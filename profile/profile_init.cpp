// The calculator's initialiser, until the calculator is written (see shell/placeholder.h).
#include "shell/initialisers.h"
#include "shell/placeholder.h"

TORVEXA_PLACEHOLDER void InitProfilePanel() {}
