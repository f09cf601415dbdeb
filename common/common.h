// What every subsystem shares: the language, the main window and its console, the panel file,
// and the bus-busy claim that user-interface operations make around a request sequence.
// Needs the platform only; the Modbus link (modbus/) and every subsystem build on it.
#pragma once

#include <atomic>

// The panel file, looked up beside the program.
inline constexpr const char* UIR_FILE = "Torvexa.uir";

// Language code of the user interface (the settings file's Lang). Set once during start-up
// (settings file, else the system's installation language) before any worker thread starts, and
// only read afterwards.
inline constexpr int LANGID_EN = 1033;
inline constexpr int LANGID_CN = 2052;
extern int LangID;  // 0 until start-up has chosen a language
// Chinese codes of other regions: the program shows them its Chinese user interface.
inline constexpr int LANGID_CN_TW = 1028;
inline constexpr int LANGID_CN_HK = 3076;

// The language tests, on LangID unless another code is given. Codes other than these four can
// come from the settings file; each test says where they go.
inline bool LangIsEnglish(int langId = LangID) { return langId == LANGID_EN; }
inline bool LangIsChinese(int langId = LangID) { return langId == LANGID_CN; }
// The panels' language: Chinese for the three Chinese codes, English for every other one.
inline bool LangCountsAsChinese(int langId = LangID) {
  return langId == LANGID_CN || langId == LANGID_CN_TW || langId == LANGID_CN_HK;
}
// A text in two languages: the English one for English only, the Chinese one for every other code
// (as the tool tips and the questions of the program are chosen).
inline const char* LangText(const char* english, const char* chinese) { return LangIsEnglish() ? english : chinese; }

// Handles set once during start-up and valid until exit.
extern int MainPanel;     // the main window, whose MAIN_CONSOLE takes every status line
extern int ComSetupPage;  // the connection dialog's serial page, whose toggle follows the link

// --- The console: every line goes on top, the newest first ----------------------------------
// Time stamp of a line that reports an operation's result (hour without a leading zero).
#define TIME_PREFIX_FMT "(%#H:%M:%S.%f) "
// Time stamp of a frame-trace line.
#define TRACE_PREFIX_FMT "(%H:%M:%S.%f) "

// Result lines (a result, a warning, an error) also show in the main window's status line,
// which panels never cover, until the next one; frame-trace lines go to the console only.
void ConsoleLine(const char* text);         // a result line: the text as it is
void ConsoleResultLine(const char* text);   // a result line: TIME_PREFIX_FMT's stamp, then the text
void ConsoleTraceLine(const char* text);    // a trace line: TRACE_PREFIX_FMT's stamp, then the text
// Empties the console; the status line keeps the newest result.
void ConsoleClear();

// Lines that several operations write.
inline constexpr const char* NO_LINK_LINE = "ERROR! Com no Connect!";  // the link is not open
inline constexpr const char* BUS_BUSY_LINE = "Bus busy, wait timeout";  // WaitBusFree gave up

// --- The bus-busy claim -----------------------------------------------------------------------
// 1 while a user-interface operation runs a request sequence. The request functions do not look
// at it: it only keeps two operations of the user interface from interleaving their sequences.
extern std::atomic<int> BusBusy;

inline constexpr double BUS_WAIT_DELAY = 0.1;         // between two looks at BusBusy
inline constexpr double BUS_WAIT_DELAY_TIMER = 0.05;  // the same in timer callbacks
inline constexpr int BUS_WAIT_TRIES = 4;              // delays before giving up

// Claims the bus: while it is taken, waits `delay` seconds with event processing; when it is
// still taken after the fourth delay, writes `timeoutLine` into the console and returns -1.
// Otherwise takes it (BusBusy = 1) and returns 0; the caller gives it back with ReleaseBus.
int WaitBusFree(const char* timeoutLine, double delay = BUS_WAIT_DELAY);
void ReleaseBus();

// The claim for one request sequence, given back on every way out of the scope:
//   BusClaim bus(BUS_BUSY_LINE);
//   if (!bus) return -1;
class BusClaim {
 public:
  explicit BusClaim(const char* timeoutLine, double delay = BUS_WAIT_DELAY)
      : held_(WaitBusFree(timeoutLine, delay) == 0) {}
  ~BusClaim() { release(); }
  BusClaim(const BusClaim&) = delete;
  BusClaim& operator=(const BusClaim&) = delete;
  explicit operator bool() const { return held_; }
  // Gives the bus back before the scope ends (once).
  void release() {
    if (held_) ReleaseBus();
    held_ = false;
  }

 private:
  bool held_;
};
