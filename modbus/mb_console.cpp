#include "modbus/mb_console.h"

#include "Torvexa.h"
#include "common/common.h"
#include "platform/userint.h"

void MbConsoleTrace(const char* traceText) { ConsoleTraceLine(traceText); }

void MbConsoleConnectToggleOff() { SetCtrlVal(ComSetupPage, COMSETUP_CONNECT, 0); }
