// Inside the live monitor: what its table, its poller and its list files share.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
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
// Values for the rows the table has now, by identity (rows without one show 0), written into the
// value column in one call. `ids` and `values` pair up.
void MonitorWriteValues(const std::vector<uint64_t>& ids, const std::vector<long long>& values);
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

// Monitor-list files (return 0, or -1 for an empty table or a bad file).
int SaveMonitorParaToFile();
int LoadMonitorParaFromFile();
