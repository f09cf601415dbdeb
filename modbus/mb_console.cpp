#include "modbus/mb_console.h"

#include <string>

#include "Torvexa.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "shell/shell.h"

// Built in a string rather than a fixed line buffer: the text of a long reply (up to 399
// bytes, three characters each) would not fit one.
void MbConsoleTrace(const char* traceText) {
  double now = 0;
  GetCurrentDateTime(&now);
  char stamp[64] = "";
  FormatDateTimeStringAnsi(now, MB_TRACE_TIME_FMT, stamp, sizeof stamp);
  std::string line = stamp;
  line += traceText;
  InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, line.c_str());
}

void MbConsoleConnectToggleOff() { SetCtrlVal(ComSetupPage, COMSETUP_CONNECT, 0); }
