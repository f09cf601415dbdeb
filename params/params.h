// The drive parameters: the parameter panel with its group table, the drive commands, parameter
// files and their comparison. The descriptor tables are in pa_table.h, the value texts in
// pa_enum.h.
#pragma once

extern int ParaPanel;  // the parameter panel

void InitParaPanel();  // start-up: loads the parameter panel
void InitParaLang();   // start-up, once the language is known: the panel's language
void ShowParaPanel();  // toolbar: reads the parameter set and shows the selected group

// Reads the parameter set (registers 0..1099) from the drive into the register image and the
// descriptor table: 0 when done or with the link down, -1 when a request failed.
int ReadAllRegFromDRV();
