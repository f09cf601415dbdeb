// The CANopen object dictionary: the dictionary file, its tree, reading and writing objects.
#pragma once

extern int CanOpenPanel;  // the dictionary panel

void InitCanOpenParaPanel();  // start-up: loads the dictionary panel
int CanOpenTreeLoad();        // start-up: parses the dictionary and fills the tree
int CanOpen_ObjectFree();     // shut-down: releases the dictionary records

int ReadAllCanOpenReg();     // toolbar: 0 when every object was read, -1 otherwise
int CanOpenRegShowToTree();  // toolbar: shows the values read in the dictionary tree
