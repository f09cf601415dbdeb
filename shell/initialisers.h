// The panel initialisers and start-up calls of the subsystems, in the order ShellMain calls them.
// Each lives in its own subsystem's folder.
#pragma once

void initTestPanel();          // scope/
void InitProfilePanel();       // profile/
void InitParaPanel();          // params/
void InitErrorPanel();         // status/
void InitDrvInfoPanel();       // status/
void InitMonitorPanel();       // status/
void InitCanOpenParaPanel();   // canopen/
int ReadIniFile();             // shell/: settings and language
void InitParaLang();           // params/
void InitWindowPanel();        // shell/: window size, title, tooltips
int CanOpenTreeLoad();         // canopen/: parses the dictionary and fills the tree
void UserScanComport();        // shell/: fills the serial-port list
int CanOpen_ObjectFree();      // canopen/: releases the dictionary records
