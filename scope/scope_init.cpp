// The test panel's initialiser, until the scope is written (see shell/placeholder.h).
#include "shell/initialisers.h"
#include "shell/placeholder.h"

TORVEXA_PLACEHOLDER void initTestPanel() {}
