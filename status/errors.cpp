// The fault history: the drive's ten fault records, read in one request when the panel is opened
// from the toolbar and after the history has been cleared. The records are dimmed whenever they
// are not what the last read brought: before the first read, and after a read that failed or
// could not be made, which leaves them as they were.
#include <cstdint>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "status/status.h"

int ErrPanel = 0;

namespace {

constexpr int kRecords = 10;
constexpr int kRecordWords = 10;
static_assert(kRecords * kRecordWords == REG_FAULT_HISTORY_COUNT);

// Where the words of a record go in its row; column 1 keeps what the panel file gives it.
struct RecordColumn {
  int column;
  int word;     // the first (low) word
  bool joined;  // a 32-bit value of this word and the next
};
constexpr RecordColumn kColumns[] = {
    {2, 0, false}, {3, 1, true}, {4, 3, false}, {5, 4, false},
    {6, 5, false}, {7, 6, false}, {8, 7, false}, {9, 8, true},
};

constexpr double kSettleAfterClear = 1.0;  // seconds the drive is given before the history is read again

const char* const kReadBusTimeoutLine = "Bus busy, wait timeout,参数未保存";
const char* const kReadFailedLine = "故障记录读取失败";
const char* const kClearFailedLine = "清除历史故障失败";
const char* const kClearedLine = "清除历史故障成功";

// Reads the block into MBReg and into `words`, the copy the table is filled from: the monitor's
// thread may store other replies into MBReg while the table is filled.
int readHistory(uint16_t* words) {
  if (ComConnected != 1) return -2;
  MbResult result = MBERR_OK;
  {
    BusClaim bus(kReadBusTimeoutLine);
    if (!bus) return -1;
    // The wait for the bus processes events: the link may have been closed meanwhile.
    if (ComConnected != 1) return -2;
    result = MB_Read(ComPortNum, RefreshSlaveAddr(), REG_FAULT_HISTORY, REG_FAULT_HISTORY_COUNT, words);
  }
  if (MbReportResult(result) == MBERR_OK) return 0;
  ConsoleLine(kReadFailedLine);
  return -1;
}

void setCell(int column, int row, int value) {
  SetTableCellAttribute(ErrPanel, ERR_TABLE, MakePoint(column, row), ATTR_CTRL_VAL, value);
}

// Dims the records' cells, or shows them as a reading.
void showReadingState(bool reading) {
  const Rect records = MakeRect(1, kColumns[0].column, kRecords, kColumns[std::size(kColumns) - 1].column - kColumns[0].column + 1);
  SetTableCellRangeAttribute(ErrPanel, ERR_TABLE, records, ATTR_DIMMED, reading ? 0 : 1);
}

void fillTable(const uint16_t* words) {
  for (int row = 1; row <= kRecords; ++row) {
    const uint16_t* record = words + kRecordWords * (row - 1);
    for (const RecordColumn& c : kColumns) {
      // A 32-bit value goes to its cell as the 32-bit integer whose bits it is; joined unsigned,
      // so that a high word of 0x8000 or more cannot overflow.
      const uint32_t value = c.joined ? static_cast<uint32_t>(record[c.word]) |
                                            static_cast<uint32_t>(record[c.word + 1]) << 16
                                      : record[c.word];
      setCell(c.column, row, static_cast<int32_t>(value));
    }
  }
}

// Reads the history and shows it; the table is left as it was, dimmed, when the read fails.
int refreshTable() {
  uint16_t words[REG_FAULT_HISTORY_COUNT];
  const int result = readHistory(words);
  if (result == 0) fillTable(words);
  showReadingState(result == 0);
  return result;
}

}  // namespace

void InitErrorPanel() {
  ErrPanel = LoadPanel(MainPanel, UIR_FILE, PANEL_ERR);
  showReadingState(false);  // nothing has been read yet
}

int ReadHisError() {
  uint16_t words[REG_FAULT_HISTORY_COUNT];
  return readHistory(words);
}

void UpdateErrTab() { refreshTable(); }

int closeErrpanel(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HidePanel(ErrPanel);
  return 0;
}
TORVEXA_CALLBACK(closeErrpanel);

// The window's close box closes the panel as its close button does.
int ErrPanelCB(int, int event, void*, int, int) {
  if (event == EVENT_CLOSE) HidePanel(ErrPanel);
  return 0;
}
TORVEXA_CALLBACK(ErrPanelCB);

int ClearHisErrorCode(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Pressing clear without a link must not look as if it had worked.
  if (ComConnected != 1) {
    ConsoleLine(NO_LINK_LINE);
    return -1;
  }
  MbResult result = MBERR_OK;
  {
    BusClaim bus(BUS_BUSY_LINE);
    if (!bus) return -1;
    if (ComConnected != 1) {
      ConsoleLine(NO_LINK_LINE);
      return -1;
    }
    result = MB_WriteSigle(ComPortNum, RefreshSlaveAddr(), REG_CMD_CLR_FAULT_HISTORY, 1);
  }
  if (MbReportResult(result) != MBERR_OK) {
    ConsoleLine(kClearFailedLine);
    return -1;
  }
  ConsoleLine(kClearedLine);
  DelayWithEventProcessing(kSettleAfterClear);
  // A failed read-back is told in the console and leaves the records dimmed: what the drive holds
  // now is unknown, and a table of zeros would pass for an empty history just read.
  refreshTable();
  return 0;
}
TORVEXA_CALLBACK(ClearHisErrorCode);
