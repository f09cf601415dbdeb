// What the Modbus link shows in the user interface.
#pragma once

// Inserts "<time stamp><trace text>" as the newest console line.
void MbConsoleTrace(const char* traceText);

// Switches the connection dialog's connect toggle off after the link was taken down.
void MbConsoleConnectToggleOff();
