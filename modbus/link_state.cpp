#include "modbus/modbus.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "modbus/mb_console.h"
#include "platform/cmt.h"
#include "platform/worker.h"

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

uint16_t RefreshSlaveAddr() {
  uint16_t station = 0;
  if (MbConsoleStationAddress(&station)) SlaveAddr = station;
  return static_cast<uint16_t>(SlaveAddr.load());
}

int RegsPerRead() {
  uint16_t count = 0;
  if (!MbConsoleRegsPerRead(&count)) return REGS_PER_READ_DEFAULT;
  return std::clamp(int{count}, 1, REGS_PER_READ_MOST);
}

namespace {

std::mutex linkWorkersMutex;
std::vector<void (*)()> linkWorkers;  // under linkWorkersMutex

}  // namespace

void AddLinkWorker(void (*stop)()) {
  std::lock_guard lock(linkWorkersMutex);
  if (std::find(linkWorkers.begin(), linkWorkers.end(), stop) == linkWorkers.end()) linkWorkers.push_back(stop);
}

void StopLinkWorkers() {
  std::vector<void (*)()> workers;
  {
    std::lock_guard lock(linkWorkersMutex);
    workers = linkWorkers;
  }
  // On the main thread every worker is told to quit before the first is waited for: one that
  // waits for the link behind another's exchange would otherwise start its next request while
  // the first is stopped.
  if (!CmtIsPoolThread()) PoolWorker::QuitAll();
  for (void (*stop)() : workers) stop();
}
