// Start-up calls of the shell whose subsystems are not written yet (see shell/placeholder.h).
#include "shell/initialisers.h"
#include "shell/placeholder.h"

TORVEXA_PLACEHOLDER int ReadIniFile() { return 0; }
TORVEXA_PLACEHOLDER void UserScanComport() {}
