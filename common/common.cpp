#include "common/common.h"

#include <string>

#include "Torvexa.h"
#include "platform/userint.h"

int LangID = 0;
std::atomic<int> BusBusy{0};

namespace {

// Built in a string rather than a fixed line buffer: the text of a long frame (up to 399 bytes,
// three characters each) would not fit one.
void stampedLine(const char* format, const char* text) {
  double now = 0;
  GetCurrentDateTime(&now);
  char stamp[64] = "";
  FormatDateTimeString(now, format, stamp, sizeof stamp);
  std::string line = stamp;
  line += text;
  InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, line.c_str());
}

}  // namespace

void ConsoleLine(const char* text) { InsertTextBoxLine(MainPanel, MAIN_CONSOLE, 0, text); }
void ConsoleResultLine(const char* text) { stampedLine(TIME_PREFIX_FMT, text); }
void ConsoleTraceLine(const char* text) { stampedLine(TRACE_PREFIX_FMT, text); }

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
