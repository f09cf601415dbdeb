// Reading every object of the dictionary from the drive, and writing one object from the write
// dialog, through the objects' Modbus registers.
#include <cstdio>
#include <string>

#include "Torvexa.h"
#include "canopen/canopen.h"
#include "canopen/co_internal.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/userint.h"

namespace {

// Why `value` cannot be written as `dataType`; "" when it can. A 32-bit value is sent as the
// signed number the tree shows for it, so every value of the field fits both 32-bit types.
std::string valueFault(int value, int dataType) {
  if (dataType == CO_UINT16 && (value < 0 || value > 65535)) return "UInt16 takes 0 to 65535";
  if (dataType == CO_INT16 && (value < -32768 || value > 32767)) return "Int16 takes -32768 to 32767";
  return "";
}

}  // namespace

int ReadAllCanOpenReg() {
  CoRecordsRead = 0;
  if (ComConnected != 1) {
    ConsoleLine(NO_LINK_LINE);
    return -1;
  }
  ConsoleClear();
  BusClaim bus(BUS_BUSY_LINE);
  if (!bus) return -1;
  RefreshSlaveAddr();
  // The dictionary was chosen before any drive was read: choose again for this drive's model.
  if (MbReportResult(MB_Read(ComPortNum, SlaveAddr, REG_DRIVER_ID, 1), true) != MBERR_OK) return -1;
  CoChooseDeviceAgain(MBReg[REG_DRIVER_ID]);

  int failed = 0;
  CoForEachRecord([&](const auto& r, int item) {
    if (failed) return;
    if (r.ModbusAddr >= 0) {
      const uint16_t count = CoIs32Bit(r.DataType) ? 2 : 1;
      if (MbReportResult(MB_Read(ComPortNum, SlaveAddr, static_cast<uint16_t>(r.ModbusAddr), count), true) !=
          MBERR_OK) {
        failed = 1;
        return;
      }
    }
    CoRecordsRead = item + 1;
  });
  return failed ? -1 : 0;
}

int CanObjectWriteButton(int panel, int control, int event, void* callbackData, int eventData1, int eventData2) {
  if (event != EVENT_COMMIT) return 0;
  if (control == COWRITE_CLOSE) {
    HidePanel(CanOpenWritePanel);
    return 0;
  }
  if (control != COWRITE_WRITE) return 0;
  if (ComConnected != 1) {
    ConsoleLine(NO_LINK_LINE);
    return -1;
  }
  BusClaim bus(BUS_BUSY_LINE);
  if (!bus) return -1;
  unsigned short a = 0;
  int t = 0, v = 0;
  GetCtrlVal(CanOpenWritePanel, COWRITE_ADDR, &a);
  GetCtrlIndex(CanOpenWritePanel, COWRITE_TYPE, &t);
  GetCtrlVal(CanOpenWritePanel, COWRITE_VALUE, &v);
  RefreshSlaveAddr();

  char line[256];
  if (std::string why = CoAddressFault(a, static_cast<uint16_t>(t)); !why.empty()) {
    std::snprintf(line, sizeof line, "ModbusAddr:%u is %s; nothing was written", a, why.c_str());
    ConsoleResultLine(line);
    return -1;
  }
  if (std::string why = valueFault(v, t); !why.empty()) {
    std::snprintf(line, sizeof line, "Value:%d does not fit: %s; nothing was written", v, why.c_str());
    ConsoleResultLine(line);
    return -1;
  }
  MbResult result;
  if (CoIs32Bit(static_cast<uint16_t>(t))) {
    // The words are sent as given: a poller's read may overwrite the image before the send.
    const uint16_t words[2] = {static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF),
                               static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16)};
    MBReg[a] = words[0];
    MBReg[a + 1] = words[1];
    result = MB_WriteMulReg(ComPortNum, static_cast<uint16_t>(SlaveAddr), a, 2, words);
  } else {
    result = MB_WriteSigle(ComPortNum, static_cast<uint16_t>(SlaveAddr), a, static_cast<uint16_t>(v));
  }
  bus.release();
  if (MbReportResult(result, true) != MBERR_OK) return -1;
  std::snprintf(line, sizeof line, "ModbusAddr:%u Value:%d Write success!", a, v);
  ConsoleResultLine(line);
  return 0;
}
TORVEXA_CALLBACK(CanObjectWriteButton);
