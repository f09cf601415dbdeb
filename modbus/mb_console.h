// What the Modbus link shows in the user interface, and the settings it takes from the main window.
#pragma once

#include <cstdint>

// Inserts "<time stamp><trace text>" as the newest console line.
void MbConsoleTrace(const char* traceText);

// Switches the connection dialog's connect toggle off after the link was taken down.
void MbConsoleConnectToggleOff();

// The station address set in the main window; false when it cannot be read.
bool MbConsoleStationAddress(uint16_t* station);

// The registers per read request set in the main window; false when it cannot be read.
bool MbConsoleRegsPerRead(uint16_t* count);
