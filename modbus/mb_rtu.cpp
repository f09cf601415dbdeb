// The Modbus RTU master: one request and its reply per call, under MbLock.
#include <array>
#include <chrono>

#include "modbus/mb_console.h"
#include "modbus/mb_reply.h"
#include "modbus/modbus.h"
#include "platform/cmt.h"
#include "platform/rs232.h"

namespace {

// The bit-by-bit CRC-16/MODBUS step (XOR into the low byte, eight shifts with 0xA001) applied
// once per byte value ahead of time, so that a frame costs one look-up per byte.
constexpr std::array<uint16_t, 256> kCrcTable = [] {
  std::array<uint16_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    uint16_t crc = static_cast<uint16_t>(value);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    table[value] = crc;
  }
  return table;
}();

}  // namespace

uint16_t Funct_CRC16(const unsigned char* bytes, uint16_t length) {
  uint16_t crc = 0xFFFF;
  for (uint16_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
  return crc;
}

namespace {

class MbLockGuard {
 public:
  MbLockGuard() { CmtGetLock(MbLock); }
  ~MbLockGuard() { CmtReleaseLock(MbLock); }
  MbLockGuard(const MbLockGuard&) = delete;
  MbLockGuard& operator=(const MbLockGuard&) = delete;
};

void putWord(unsigned char* at, uint16_t value) {
  at[0] = static_cast<unsigned char>(value >> 8);
  at[1] = static_cast<unsigned char>(value & 0xFF);
}

// Fills the 6-byte head shared by all three requests and returns its length.
int putHead(uint16_t slave, unsigned char function, uint16_t reg, uint16_t word) {
  MbTxBuf[0] = static_cast<unsigned char>(slave & 0xFF);
  MbTxBuf[1] = function;
  putWord(MbTxBuf + 2, reg);
  putWord(MbTxBuf + 4, word);
  return 6;
}

int appendCrc(int length) {
  uint16_t crc = Funct_CRC16(MbTxBuf, static_cast<uint16_t>(length));
  MbTxBuf[length] = static_cast<unsigned char>(crc & 0xFF);
  MbTxBuf[length + 1] = static_cast<unsigned char>(crc >> 8);
  return length + 2;
}

using Clock = std::chrono::steady_clock;

// How the link stays in step with the drive when a reply comes later than its time-out.
//
// A drive never speaks unasked, and it answers its requests one after another, in order. So:
// - Bytes already waiting when a request is about to go out answer no request of ours that is
//   still open: they are dropped without waiting. That is one system call, and on a run of good
//   exchanges there is never anything to drop, so such a run pays no wait at all.
// - After a failed request, the drive may still owe its reply. The next request first waits until
//   the line has been quiet for one time-out since the failure (a reply that is merely a little
//   late is dropped there), and once its own reply looks whole, it listens for one more time-out:
//   a reply that came so late that it fell into this request's read is followed by this
//   request's own answer, and any byte that follows means that what was read was not the answer.
//   The request then fails (as a time-out: no reply of its own came that it could tell from
//   another's) and, having failed, makes the next one wait and listen in turn. A drive that
//   answers late once thus costs at most the one request its late reply lands in, and that
//   request reports a failure instead of another register's data.
//
// Why a whole time-out, and not the silent interval of 3.5 characters that ends a frame: that
// interval is the least a drive leaves between two frames, not the most. On a real UART the drive
// starts the answer to the request that reached it while it was busy only after its own turnaround,
// which may be far longer than 3.5 characters; the time-out is the bound we give a drive for that.
// On a pseudo-terminal the timing between bytes is not kept at all: a late reply and the next one
// may come in one read, or far apart when the machine is loaded. Silence for a time-out holds on
// both; silence for 3.5 characters proves nothing on either.

// Set under MbLock when a request failed: the rest of its reply, a reply that missed its
// time-out, or more noise may still come. failedAt is when that request ended.
bool replyMayStillCome = false;
Clock::time_point failedAt;

// Runs one request under MbLock and remembers whether it failed.
template <typename Request>
MbResult underLock(Request request) {
  MbLockGuard lock;
  MbResult result = request();
  replyMayStillCome = result != MBERR_OK;
  if (replyMayStillCome) failedAt = Clock::now();
  return result;
}

// A line that keeps talking is given up on after this many windows: what is queued is dropped
// and the request goes out.
constexpr int kQuietWindowsAtMost = 4;

// After a failed request, waits until the line has been quiet for one reply time-out since it
// ended, dropping whatever comes meanwhile. When a whole time-out has already passed, dropping
// what is queued is enough.
void waitForQuietLine(int port) {
  double seconds = 0;
  if (GetComTime(port, &seconds) != 0) return;
  auto window = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  if (Clock::now() - failedAt >= window) return;
  // Each read returns after one whole time-out (the buffer is larger than any reply), with what
  // came meanwhile: nothing means the line was quiet for that long.
  unsigned char dropped[MB_RX_BUF_SIZE];
  for (int windows = 0; windows < kQuietWindowsAtMost; ++windows)
    if (ComRd(port, dropped, sizeof dropped) <= 0) return;
}

// After a reply that may have been an earlier request's: whether more bytes come within one
// time-out (MBERR_TIMEOUT, the reply was not this request's), or the port failed meanwhile.
MbResult listenForMore(int port) {
  unsigned char more = 0;
  const int got = ComRd(port, &more, 1);
  if (got < 0) return MBERR_COM_ERROR;
  return got == 0 ? MBERR_OK : MBERR_TIMEOUT;
}

// Sends the request in MbTxBuf, reads its reply into MbRxBuf and judges it against the request:
// the common course of every request. The checks are those of mb_reply.h, so that what the
// fuzz target tries is what the link runs.
MbResult exchange(int port, int requestLength, bool trace) {
  const int expected = MbReplyLength(MbTxBuf, requestLength);
  const bool afterFailure = replyMayStillCome;
  if (afterFailure) waitForQuietLine(port);
  FlushInQ(port);
  if (ComWrt(port, MbTxBuf, requestLength) < 0) return MBERR_COM_ERROR;
  if (trace) {
    PrintModbusTxMsg(MbTxBuf, MbTraceText, requestLength);
    MbConsoleTrace(MbTraceText);
  }
  int got = ComRd(port, MbRxBuf, expected);
  MbRxCount = static_cast<uint16_t>(got > 0 ? got : 0);
  if (got < 0) return MBERR_COM_ERROR;
  if (got == 0) return MBERR_TIMEOUT;
  if (trace) {
    PrintModbusRxMsg(MbRxBuf, MbTraceText, MbRxCount);
    MbConsoleTrace(MbTraceText);
  }
  const MbResult result = MbCheckReply(MbTxBuf, requestLength, MbRxBuf, got);
  return result == MBERR_OK && afterFailure ? listenForMore(port) : result;
}

bool insideImage(uint16_t first, uint16_t count, int maxCount) {
  return count <= maxCount && first + count <= MBREG_COUNT;
}

MbResult readRegisters(int port, uint16_t slave, uint16_t first, uint16_t count, bool trace, uint16_t* words) {
  if (!insideImage(first, count, MB_MAX_READ_COUNT)) return MBERR_BAD_REQUEST;
  return underLock([&] {
    int length = appendCrc(putHead(slave, 0x03, first, count));
    if (MbResult r = exchange(port, length, trace); r != MBERR_OK) return r;
    // Each word is atomic for the readers on other threads; no ordering among them is needed.
    for (int k = 0; k < count; ++k) {
      const auto word = static_cast<uint16_t>(MbRxBuf[3 + 2 * k] << 8 | MbRxBuf[4 + 2 * k]);
      MBReg[first + k].store(word, std::memory_order_relaxed);
      if (words) words[k] = word;
    }
    return MBERR_OK;
  });
}

}  // namespace

MbResult MB_Read(int port, uint16_t slave, uint16_t firstRegister, uint16_t count, uint16_t* words) {
  return readRegisters(port, slave, firstRegister, count, true, words);
}

MbResult MB_Read_Thread(int port, uint16_t slave, uint16_t firstRegister, uint16_t count, uint16_t* words) {
  return readRegisters(port, slave, firstRegister, count, false, words);
}

MbResult MB_WriteSigle(int port, uint16_t slave, uint16_t reg, uint16_t value) {
  return underLock([&] {
    return exchange(port, appendCrc(putHead(slave, 0x06, reg, value)), true);
  });
}

namespace {

// The words come from `words`, or from the image when it is null; either way they are copied
// into the request under the lock.
MbResult writeMultiple(int port, uint16_t slave, uint16_t firstRegister, uint16_t count, const uint16_t* words) {
  if (!insideImage(firstRegister, count, MB_MAX_WRITE_COUNT)) return MBERR_BAD_REQUEST;
  return underLock([&] {
    int length = putHead(slave, 0x10, firstRegister, count);
    MbTxBuf[length++] = static_cast<unsigned char>((2 * count) & 0xFF);
    for (int k = 0; k < count; ++k, length += 2)
      putWord(MbTxBuf + length, words ? words[k] : MBReg[firstRegister + k].load(std::memory_order_relaxed));
    return exchange(port, appendCrc(length), true);
  });
}

}  // namespace

MbResult MB_WriteMulReg(int port, uint16_t slave, uint16_t firstRegister, uint16_t count) {
  return writeMultiple(port, slave, firstRegister, count, nullptr);
}

MbResult MB_WriteMulReg(int port, uint16_t slave, uint16_t firstRegister, uint16_t count, const uint16_t* words) {
  return words ? writeMultiple(port, slave, firstRegister, count, words) : MBERR_BAD_REQUEST;
}
