/*
 * Bridges the Modbus link to the user interface; each settings reader reports success only when
 * GetCtrlVal returns a non-negative status.
 */
#include "modbus/mb_console.h"

#include "Torvexa.h"
#include "common/common.h"
#include "platform/userint.h"

void MbConsoleTrace(const char* traceText) { ConsoleTraceLine(traceText); }

void MbConsoleConnectToggleOff() { SetCtrlVal(ComSetupPage, COMSETUP_CONNECT, 0); }

bool MbConsoleStationAddress(uint16_t* station) { return GetCtrlVal(MainPanel, MAIN_SLAVE_ADDR, station) >= 0; }

bool MbConsoleRegsPerRead(uint16_t* count) { return GetCtrlVal(MainPanel, MAIN_REGS_PER_READ, count) >= 0; }
