// Modbus RTU master: the register image, the link state and the request functions.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/common.h"
#include "drive/regmap.h"

// The register image: element n holds drive register n. Reads store into it, the
// multiple-register write sends from it. Its words are atomic because the pollers' threads
// write them while the main thread reads them.
constexpr int MBREG_COUNT = 50000;
extern std::atomic<uint16_t> MBReg[MBREG_COUNT];

using MbResult = uint16_t;
constexpr MbResult MBERR_OK = 0;
constexpr MbResult MBERR_SEND_FAIL = 1;
constexpr MbResult MBERR_BAD_ADDRESS = 2;
constexpr MbResult MBERR_CRC_ERROR = 3;
constexpr MbResult MBERR_DATA_LOST = 4;
constexpr MbResult MBERR_TIMEOUT = 5;
constexpr MbResult MBERR_COM_ERROR = 6;
// Refused before anything was sent: the range leaves the register image or the request or
// its reply would not fit a frame buffer.
constexpr MbResult MBERR_BAD_REQUEST = 7;

// Frame buffer sizes: the largest request is a 16 write of 123 registers (255 bytes);
// the largest read that fits the reply buffer is 197 registers (2 * 197 + 5 = 399 bytes).
constexpr int MB_TX_BUF_SIZE = 255;
constexpr int MB_RX_BUF_SIZE = 400;
constexpr int MB_MAX_READ_COUNT = (MB_RX_BUF_SIZE - 5) / 2;
constexpr int MB_MAX_WRITE_COUNT = (MB_TX_BUF_SIZE - 9) / 2;

// Link state, shared by the main thread and the pool threads.
extern std::atomic<int> ComConnected;  // 1 while the serial port is open
extern std::atomic<int> ComPortNum;    // port number of the link
extern std::atomic<int> SlaveAddr;     // station address, refreshed from MAIN_SLAVE_ADDR
extern std::atomic<MbResult> MbErrCode;  // the last result, kept by the callers
extern int MbLock;                     // held by each request for its whole exchange

// Takes the station address from the main window (MAIN_SLAVE_ADDR) into SlaveAddr, so that a
// request sequence goes to the drive the engineer has chosen now, and returns it. SlaveAddr is
// kept when the control cannot be read.
uint16_t RefreshSlaveAddr();

// The registers per read request of the bulk reads (MAIN_REGS_PER_READ), 100 when it cannot be
// read. Kept within 1 to 125: a read request may ask for at most 125 registers, and 0 would never
// get past the first block.
constexpr int REGS_PER_READ_DEFAULT = 100;
constexpr int REGS_PER_READ_MOST = 125;
int RegsPerRead();

// The pool threads that talk over the link (the live monitor's poller, the scope's sampler). Each
// subsystem registers how its thread is stopped when it sets up its panel (registering again
// changes nothing). StopLinkWorkers stops them all, in the order they registered: when the link
// is closed, when the port fails (MbError) and at exit. On the main thread all are told to quit
// at once, then each one is ended and its thread collected; on a thread of the pool (a worker whose request found the port failed)
// they are only asked to stop.
void AddLinkWorker(void (*stop)());
void StopLinkWorkers();

// Frame buffers and the last trace text; used only under MbLock.
extern unsigned char MbTxBuf[MB_TX_BUF_SIZE];
extern unsigned char MbRxBuf[MB_RX_BUF_SIZE];
extern uint16_t MbRxCount;
extern char MbTraceText[3 * MB_RX_BUF_SIZE + 4];

uint16_t Funct_CRC16(const unsigned char* bytes, uint16_t length);

// A read also copies the reply's words into `words` (room for `count`) when it is given, so
// that the caller decodes its own reply: other threads may store into MBReg meanwhile, and a
// 32-bit value joined from the image could take its two halves from two different replies.
MbResult MB_Read(int port, uint16_t slave, uint16_t firstRegister, uint16_t count, uint16_t* words = nullptr);
MbResult MB_Read_Thread(int port, uint16_t slave, uint16_t firstRegister, uint16_t count,
                        uint16_t* words = nullptr);
MbResult MB_WriteSigle(int port, uint16_t slave, uint16_t reg, uint16_t value);
// Sends MBReg[first] to MBReg[first + count - 1] as they are when the request is built. A caller
// whose words a poller's read may overwrite in the image meanwhile passes them instead (the
// second form; a null `words` is refused unsent); it may still mirror them into the image.
MbResult MB_WriteMulReg(int port, uint16_t slave, uint16_t firstRegister, uint16_t count);
MbResult MB_WriteMulReg(int port, uint16_t slave, uint16_t firstRegister, uint16_t count, const uint16_t* words);

// The result's text in the user interface's language; on MBERR_COM_ERROR it also closes the
// port, marks the link down and switches the connect toggle off.
const char* MbError(MbResult code);

// What a caller does with a request's result: keeps it in MbErrCode and, when it is not
// MBERR_OK, writes MbError's text into the console, after TIME_PREFIX_FMT's stamp when
// `stamped`. Returns the result.
MbResult MbReportResult(MbResult result, bool stamped = false);

void PrintModbusTxMsg(const unsigned char* frame, char* text, int byteCount);
void PrintModbusRxMsg(const unsigned char* frame, char* text, int byteCount);

// The serial ports the system knows: up to COM_LIST_MAX names "COM<n> (<device>)" and their numbers.
constexpr int COM_LIST_MAX = 256;
constexpr int COM_NAME_SIZE = 25;
int GetComNum(char names[][COM_NAME_SIZE], int* numbers, int* count);
