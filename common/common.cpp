#include "common/common.h"

#include <mutex>
#include <string>

#include "Torvexa.h"
#include "platform/userint.h"

int LangID = 0;
int MainPanel = 0;
int ComSetupPage = 0;
std::atomic<int> BusBusy{0};

namespace {

// Keeps the status line equal to the console's newest result line when two threads report at
// once.
std::mutex resultLineOrder;

// A result line goes into the console and into the status line: a panel opened over the
// console never covers the status bar. Trace lines are the console's alone; they would bury
// the result a person is looking for.
void resultLine(const char* line) {
  std::lock_guard<std::mutex> order(resultLineOrder);
  InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, line);
  SetCtrlVal(MainPanel, MAIN_STATUS_LINE, line);
}

// Built in a string rather than a fixed line buffer: the text of a long frame (up to 399 bytes,
// three characters each) would not fit one.
std::string stamped(const char* format, const char* text) {
  double now = 0;
  GetCurrentDateTime(&now);
  char stamp[64] = "";
  FormatDateTimeString(now, format, stamp, sizeof stamp);
  return stamp + std::string(text);
}

}  // namespace

void ConsoleLine(const char* text) { resultLine(text); }
void ConsoleResultLine(const char* text) { resultLine(stamped(TIME_PREFIX_FMT, text).c_str()); }
void ConsoleTraceLine(const char* text) {
  InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, stamped(TRACE_PREFIX_FMT, text).c_str());
}
void ConsoleClear() { ResetTextBox(MainPanel, MAIN_CONSOLE, ""); }

int WaitBusFree(const char* timeoutLine, double delay) {
  for (int delays = 0;; ++delays) {
    int free = 0;
    if (BusBusy.compare_exchange_strong(free, 1)) return 0;
    if (delays == BUS_WAIT_TRIES) break;
    DelayWithEventProcessing(delay);
  }
  ConsoleLine(timeoutLine);
  return -1;
}

void ReleaseBus() { BusBusy = 0; }
