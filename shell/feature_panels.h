// The feature panels that the main window opens, and the calls that prepare each one before it
// is shown. Each handle and call belongs to its subsystem's folder; until a subsystem is written,
// its entries are placeholders (see shell/placeholder.h): a handle of 0 and calls that do nothing.
#pragma once

#include "profile/profile.h"   // ProfilePanel

extern int ParaPanel;      // params/: parameter panel
extern int DrvInfoPanel;   // status/: driver-state panel
extern int ErrPanel;       // status/: fault history
extern int MonitorPanel;   // status/: live monitor
extern int ScopePanel;     // scope/: test panel and scope
extern int CanOpenPanel;   // canopen/: object dictionary

void ShowParaPanel();        // params/: reads the parameter set and shows the selected group
void SetupInfoPanel();       // status/: dims the signal LEDs the drive's firmware lacks
void UpdateErrTab();         // status/: reads the fault history into its table
void UpdateScopePanel();     // scope/: reads what the test panel shows
int ReadAllCanOpenReg();     // canopen/: 0 when every object was read, -1 otherwise
int CanOpenRegShowToTree();  // canopen/: shows the values read in the dictionary tree
