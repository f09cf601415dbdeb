// Inside the live monitor: what its table, its poller and its list files share.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Columns of MONITOR_TABLE.
inline constexpr int MONITOR_COL_ADDR = 1;
inline constexpr int MONITOR_COL_NAME = 2;
inline constexpr int MONITOR_COL_TYPE = 3;
inline constexpr int MONITOR_COL_VALUE = 4;

// How a row is polled: the first character of its type text minus '0'.
enum MonitorDataType { MON_UINT16 = 0, MON_INT16 = 1, MON_UINT32 = 2, MON_INT32 = 3 };
// The row's data type, or -1 when the type text does not start with 0..3 (shown, never polled).
int MonitorTypeOf(const char* typeText);
// The value a row shows for the words read at its register (`high` is used by the 32-bit types).
long long MonitorValue(int type, uint16_t low, uint16_t high);

extern std::atomic<int> MonitorStopFlag;  // 1 asks the polling thread to stop after its pass
extern int MonitorThreadId;               // pool identifier of the last polling thread, 0 when none

// MONITOR_RUNNING's value and label.
void ShowMonitorRunning(bool on);

// One row as a pass sees it. Every change to the rows goes through the functions below, which give
// each new row an identity of its own: a pass that read a row can tell whether the row it writes
// a value into is still that row.
struct MonitorRow {
  uint64_t id = 0;
  uint16_t reg = 0;
  std::string type;
};
int MonitorRowCount();
// Row `row` (from 1); false when the table no longer has it.
bool MonitorReadRow(int row, MonitorRow* out);
// What a poll knows of one row, by the row's identity: the last value read, if any, and whether
// it is current (read in the last pass of a poll that goes on).
struct MonitorReading {
  uint64_t id = 0;
  bool read = false;
  long long value = 0;
  bool current = false;
};
// Shows the readings in the rows the table has now: a value read into its cell, dimmed unless it is
// current. A row never read keeps its blank value cell; a row without a reading is left as it is.
void MonitorWriteValues(const std::vector<MonitorReading>& readings);
// One row's value cell (from 1) showing a reading, current or old.
void MonitorShowValue(int row, long long value, bool current);
// Dims every value cell: the values are no longer current (the link closes, a refresh failed).
void MonitorDimValues();
// Removes row `row` (from 1).
void MonitorDeleteRow(int row);
// Replaces every row by these (at most MONITOR_MAX_ROWS), in one step for the poller.
struct MonitorListRow {
  uint16_t reg;
  std::string name;
  std::string type;
};
void MonitorReplaceRows(const std::vector<MonitorListRow>& rows);
// Appends without the full-table check (the caller has made it).
void MonitorAppendRow(uint16_t reg, const char* name, const char* typeText);

// Monitor_ButtonClick's start: at most one polling thread, whatever the timing.
void StartMonitorPolling();
// Polling threads running now, and the most that have ever run at once (one, by design).
int MonitorPollersRunning();
int MonitorPollersPeak();

// The rows as they stand now (register, name, type text), taken in one step.
std::vector<MonitorListRow> MonitorListRows();

// Monitor-list files: the panel's save and load (0, or -1 for an empty table, a refused file or a
// failed write, each told in a pop-up; a cancelled dialog is 0).
int SaveMonitorParaToFile();
int LoadMonitorParaFromFile();

// The file's lines, without the dialogs: what a load checks and what a save writes.
inline constexpr int MONITOR_LIST_MAX_LINE = 1024;  // bytes of one line, without its line end
enum MonitorListProblem {
  MONLIST_OK = 0,
  MONLIST_NOT_TEXT,        // neither UTF-8 nor GBK, or holds a NUL byte
  MONLIST_TOO_LARGE,       // more bytes than MONITOR_MAX_ROWS rows of the longest line
  MONLIST_TOO_MANY_ROWS,   // more than MONITOR_MAX_ROWS lines
  MONLIST_LINE_TOO_LONG,   // a line over MONITOR_LIST_MAX_LINE bytes
  MONLIST_BAD_LINE,        // not "<word> = <register> Name = <name> DataType = <type>", or empty parts
  MONLIST_BAD_REGISTER,    // the register is not digits only, or above 65535
  MONLIST_NOT_UTF8,        // (format) a text that is not valid UTF-8
};
// Reads a whole file's bytes (GBK or UTF-8, a byte-order mark skipped, LF or CR LF line ends).
// *rows is replaced only when every line is good; otherwise *badLine is the first bad line
// (from 1; 0 when the problem is the file as a whole).
MonitorListProblem MonitorListParse(std::string_view bytes, std::vector<MonitorListRow>* rows, int* badLine);
// The file's bytes for these rows, in GBK with LF line ends. Line breaks in a name or type become
// blanks and an empty name is written as "rsvd", so that every file written reads back. On
// failure *badRow is the row (from 1) that cannot be written and *bytes is unchanged.
MonitorListProblem MonitorListFormat(const std::vector<MonitorListRow>& rows, std::string* bytes, int* badRow);
