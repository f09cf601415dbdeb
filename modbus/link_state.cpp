#include "modbus/modbus.h"

#include "Torvexa.h"
#include "platform/userint.h"

std::atomic<uint16_t> MBReg[MBREG_COUNT];

std::atomic<int> ComConnected{0};
std::atomic<int> ComPortNum{0};
std::atomic<int> SlaveAddr{1};
std::atomic<MbResult> MbErrCode{MBERR_OK};
int MbLock = 0;

unsigned char MbTxBuf[MB_TX_BUF_SIZE];
unsigned char MbRxBuf[MB_RX_BUF_SIZE];
uint16_t MbRxCount = 0;
char MbTraceText[3 * MB_RX_BUF_SIZE + 4];

void RefreshSlaveAddr() {
  unsigned short station = 0;
  if (GetCtrlVal(MainPanel, MAIN_SLAVE_ADDR, &station) >= 0) SlaveAddr = station;
}
