// The test panel: tuning parameters, motion tests, the scope and the current step test.
#pragma once

extern int ScopePanel;  // the test panel

void initTestPanel();     // start-up: loads the test panel
void UpdateScopePanel();  // toolbar: reads what the test panel shows
