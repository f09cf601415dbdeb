// The live monitor's polling: a pool thread that reads every row's register once per pass, and
// the main window's timer form of the same poll.
#include <atomic>
#include <vector>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "platform/worker.h"
#include "status/monitor.h"
#include "status/status.h"

std::atomic<int> MonitorStopFlag{0};
int MonitorThreadId = 0;

int DataAcqThreadFunction(void*);

namespace {

constexpr double kPassPause = 0.3;       // between two passes
constexpr double kTimeoutPause = 0.05;   // after a tolerated time-out
constexpr double kPauseSlice = 0.05;     // how often a pause off the pool looks at quitting
constexpr int kTimeoutsTolerated = 5;    // in a row; the next one stops the poll

// The polling thread: the stop request is MonitorStopFlag; quitting ends a pass at once and cuts
// the pause short (the link is closing or the program ends).
PoolWorker poller(DataAcqThreadFunction, MonitorStopFlag, MonitorThreadId);

std::atomic<int> pollersRunning{0};
std::atomic<int> pollersPeak{0};

// Counts the thread in for as long as it runs.
struct PollerCount {
  PollerCount() {
    const int now = ++pollersRunning;
    int peak = pollersPeak;
    while (now > peak && !pollersPeak.compare_exchange_weak(peak, now)) {
    }
  }
  ~PollerCount() { --pollersRunning; }
};

int registersOf(int type) { return type == MON_UINT32 || type == MON_INT32 ? 2 : 1; }

// Rows whose words lie outside the register image cannot be read: they are shown, never polled,
// like a row of unknown type.
bool pollable(const MonitorRow& row, int type) {
  return type >= 0 && int(row.reg) + registersOf(type) <= MBREG_COUNT;
}

// One request for a row, decoded from the words of its own reply: another thread's read of the
// same registers cannot slip in between, and a 32-bit value is never torn.
struct Reading {
  MbResult result;
  long long value;
};
Reading readRow(MbResult (*request)(int, uint16_t, uint16_t, uint16_t, uint16_t*), uint16_t slave,
                const MonitorRow& row, int type) {
  uint16_t words[2] = {0, 0};
  const MbResult result = request(ComPortNum, slave, row.reg, uint16_t(registersOf(type)), words);
  return {result, result == MBERR_OK ? MonitorValue(type, words[0], words[1]) : 0};
}

// Failures after which the next request cannot succeed either: the port failed or closed, or the
// request was refused before it was sent. The pass ends there instead of running on through rows.
bool endsPass(MbResult result) {
  return result == MBERR_COM_ERROR || result == MBERR_SEND_FAIL || result == MBERR_BAD_REQUEST ||
         ComConnected != 1;
}

// The reading kept for a row, added the first time the row is polled.
MonitorReading& readingOf(std::vector<MonitorReading>& readings, uint64_t id) {
  for (MonitorReading& m : readings)
    if (m.id == id) return m;
  readings.push_back({id});
  return readings.back();
}

}  // namespace

int MonitorPollersRunning() { return pollersRunning; }
int MonitorPollersPeak() { return pollersPeak; }

int DataAcqThreadFunction(void*) {
  const PollerCount counted;
  // Last good value of each row by its identity, kept across passes; a row not read yet stays blank.
  std::vector<MonitorReading> readings;
  int timeouts = 0;

  if (ComConnected != 1) {
    ConsoleLine("ERROR! Com no connect!");
    MonitorDimValues();
    ShowMonitorRunning(false);
    poller.finish();
    return 0;
  }
  ShowMonitorRunning(true);
  while (poller.keepGoing()) {
    const int rows = MonitorRowCount();
    const uint16_t slave = RefreshSlaveAddr();
    if (rows < 1) {
      MonitorStopFlag = 1;
      ConsoleLine("ERROR! Table no item!");
      ShowMonitorRunning(false);
      poller.pause(kPassPause, kPauseSlice);
      continue;
    }
    // A value is current only when this pass read it.
    for (MonitorReading& m : readings) m.current = false;
    bool failed = false;
    for (int j = 1; j <= rows && !poller.quitting(); ++j) {
      MonitorRow row;
      if (!MonitorReadRow(j, &row)) break;  // rows were deleted since the pass began
      const int type = MonitorTypeOf(row.type.c_str());
      if (!pollable(row, type)) continue;
      const Reading reading = readRow(MB_Read_Thread, slave, row, type);
      MonitorReading& kept = readingOf(readings, row.id);
      MbErrCode = reading.result;
      if (reading.result == MBERR_OK) {
        timeouts = 0;
        kept = {row.id, true, reading.value, true};
      } else if (reading.result == MBERR_TIMEOUT && timeouts < kTimeoutsTolerated) {
        ++timeouts;
        DelayWithEventProcessing(kTimeoutPause);
        ConsoleLine(MbError(reading.result));
      } else {
        failed = true;
        ShowMonitorRunning(false);
        MonitorStopFlag = 1;
        ConsoleLine(MbError(reading.result));
        // A drive that stopped answering would otherwise cost every remaining row its time-out.
        if (reading.result == MBERR_TIMEOUT || endsPass(reading.result)) break;
      }
    }
    // The poll stops on a failure: from now on no value it shows is current.
    if (failed)
      for (MonitorReading& m : readings) m.current = false;
    MonitorWriteValues(readings);
    poller.pause(kPassPause, kPauseSlice);
  }
  return 0;
}

void StartMonitorPolling() {
  // A running thread has not yet seen the raised flag: it simply goes on.
  poller.start([] {
    MonitorStopFlag = 0;
    ShowMonitorRunning(true);
  });
}

void Monitor_StopPolling() {
  if (poller.stop()) ShowMonitorRunning(false);
  MonitorDimValues();  // the link closes, or the program ends
}

// The timer form: the same reads on the main thread, one value cell at a time, under the bus claim.
int ParaMonitorTimerCB(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_TIMER_TICK || ComConnected != 1) return 0;
  BusClaim bus(BUS_BUSY_LINE, BUS_WAIT_DELAY_TIMER);
  if (!bus) {
    SetCtrlAttribute(MainPanel, MAIN_MONITOR_TIMER, ATTR_ENABLED, 0);
    MonitorDimValues();
    return -1;
  }
  const uint16_t slave = RefreshSlaveAddr();
  const int rows = MonitorRowCount();
  bool failed = false;
  static constexpr int kDataTypes[] = {VAL_UNSIGNED_SHORT_INTEGER, VAL_SHORT_INTEGER, VAL_UNSIGNED_INTEGER,
                                       VAL_INTEGER};
  for (int j = 1; j <= rows; ++j) {
    MonitorRow row;
    if (!MonitorReadRow(j, &row)) break;
    const int type = MonitorTypeOf(row.type.c_str());
    if (!pollable(row, type)) continue;
    const Reading reading = readRow(MB_Read, slave, row, type);
    if (MbReportResult(reading.result) != MBERR_OK) {
      SetCtrlAttribute(MainPanel, MAIN_MONITOR_TIMER, ATTR_ENABLED, 0);
      failed = true;
      if (endsPass(reading.result)) break;
      continue;
    }
    SetTableCellAttribute(MonitorPanel, MONITOR_TABLE, MakePoint(MONITOR_COL_VALUE, j), ATTR_DATA_TYPE, kDataTypes[type]);
    MonitorShowValue(j, reading.value, true);
  }
  // The timer is off after a failure: no value shown is current any more.
  if (failed) MonitorDimValues();
  return 0;
}
TORVEXA_CALLBACK(ParaMonitorTimerCB);
