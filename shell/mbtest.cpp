// The Modbus test panels: raw reads (function 03) and writes (06, or 16 for a 32-bit value) at
// any station and register, for commissioning. They take the station from their own controls
// and do not claim the bus; the Modbus lock alone keeps their requests apart from the pollers'.
#include <cstdint>
#include <cstdio>

#include "Torvexa.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "shell/mainwin.h"
#include "shell/shell.h"

int Hidden03Panel(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HidePanel(MbReadPanel);
  return 0;
}
TORVEXA_CALLBACK(Hidden03Panel);

int Hidden06Panel(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HidePanel(MbWritePanel);
  return 0;
}
TORVEXA_CALLBACK(Hidden06Panel);

// The panels' close box and Escape do what their Close buttons do.
int MbTestPanelCB(int panel, int event, void*, int, int) {
  if (event == EVENT_CLOSE) HidePanel(panel);
  return 0;
}
TORVEXA_CALLBACK(MbTestPanelCB);

// Reads `count` registers and lists them in the console, each line on top of the last, so the
// highest register ends up first. A range the request functions refuse is reported like any
// other failed request.
int Modbus03TestCB(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT || ComConnected != 1) return 0;
  unsigned short station = 0, first = 0, count = 0;
  GetCtrlVal(MbReadPanel, MBREAD_STATION, &station);
  GetCtrlVal(MbReadPanel, MBREAD_FIRST, &first);
  GetCtrlVal(MbReadPanel, MBREAD_COUNT, &count);

  if (MbReportResult(MB_Read(ComPortNum, station, first, count)) != MBERR_OK) return 0;
  SetCtrlVal(MbReadPanel, MBREAD_VALUE, static_cast<unsigned int>(MBReg[first]));
  for (int i = 0; i < count; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Address[%d] = %d", first + i, static_cast<int>(MBReg[first + i]));
    ConsoleLine(line);
  }
  return 0;
}
TORVEXA_CALLBACK(Modbus03TestCB);

// Ring items 0 and 1 write one register with the value's low word; 2 and 3 write the low word
// and the high word to two registers in one function-16 request.
int Modbus06TestCB(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT || ComConnected != 1) return 0;
  unsigned short station = 0, reg = 0;
  int value = 0, width = -1;
  GetCtrlVal(MbWritePanel, MBWRITE_STATION, &station);
  GetCtrlVal(MbWritePanel, MBWRITE_REG, &reg);
  GetCtrlVal(MbWritePanel, MBWRITE_VALUE, &value);
  GetCtrlIndex(MbWritePanel, MBWRITE_WIDTH, &width);

  const uint32_t bits = static_cast<uint32_t>(value);
  const uint16_t low = static_cast<uint16_t>(bits & 0xFFFF);
  const uint16_t high = static_cast<uint16_t>(bits >> 16);
  MbResult result;
  if (width == 0 || width == 1) {
    result = MB_WriteSigle(ComPortNum, station, reg, low);
  } else if (width == 2 || width == 3) {
    // The two words go through the register image, which ends at MBREG_COUNT - 1: a pair
    // starting at the last register has nowhere to put its high word and is refused unsent.
    if (reg > MBREG_COUNT - 2) {
      result = MBERR_BAD_REQUEST;
    } else {
      // The words are sent as given: a poller's read may overwrite the image before the send.
      const uint16_t words[2] = {low, high};
      MBReg[reg] = low;
      MBReg[reg + 1] = high;
      result = MB_WriteMulReg(ComPortNum, station, reg, 2, words);
    }
  } else {
    return 0;
  }
  MbReportResult(result);
  return 0;
}
TORVEXA_CALLBACK(Modbus06TestCB);
