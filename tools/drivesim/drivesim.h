// A simulated servo drive: a Modbus RTU slave (libmodbus) serving a pseudo-terminal.
//
// Tests start it in-process; the command-line program `drivesim` wraps the same class.
// The drive holds the 50,000-register image, answers 03, 06 and 16, runs the commands of
// the command block when 1 is written to them, fills its recorder, moves its status block
// while a motion runs, and keeps a fault history. Faults can be aimed at coming replies, and
// every request is logged with its time, so that tests can see what the master sent and when.
//
// Adding behaviour from another file: declare a member function below (one line), define it in
// a file of your own (tools/drivesim/<topic>.cpp), and call it from one of the two hooks in
// drivesim.cpp. Both run on the serving thread with mutex_ held, and may change the registers
// through registers():
// - advance(dt): every tick (at most kTickMs apart, also while no request comes) and just before
//   each request is answered; dt is the time in seconds since the last call. Registers that
//   change by themselves (a motor, a recorder, inputs) move here.
// - afterWrite(first, count): after a 06 or 16 write has been stored, before the reply is sent.
//   Commands that run when a register is written belong here.
// Run-time control from outside (tools/drivesim/control.cpp) parses text commands; a command of
// your own is one more entry in its table.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/drivesim/motor.h"
#include "tools/drivesim/eeprom.h"
#include "tools/drivesim/recorder.h"
#include "tools/drivesim/step_test.h"

namespace drivesim {

enum class FaultKind {
  Silence,         // no reply at all
  OtherStation,    // the reply carries another station address (and a right CRC)
  BadCrc,          // the reply's last byte is changed
  ShortReply,      // only the first half of the reply is sent
  ExceptionReply,  // an exception reply (function | 0x80, code 4) instead of the answer; a
                   // write so refused is not made
  LateBytes,       // the reply is held back: sent after delayMs, or when delayMs is 0,
                   // just before the reply to the next request
  Garbage,         // bytes of no meaning, as many as the reply would have had
  DeviceGone,      // the pseudo-terminal is closed: the port vanishes
  AlterByte,       // byte byteIndex of the reply is XORed with xorMask, the CRC made right again
  SplitReply,      // the first half of the reply at once, the rest after delayMs
  StrayBytes,      // the reply, then after delayMs as many bytes again, of no meaning
};

// A fault is aimed at replies counted from the moment it is injected: it skips `after` replies,
// then affects the next `times`. Where faults overlap, the one injected first applies.
struct Fault {
  FaultKind kind = FaultKind::Silence;
  int times = 1;  // number of replies affected
  int delayMs = 0;
  int byteIndex = 1;
  uint8_t xorMask = 0x01;
  int after = 0;  // replies answered normally first (0: the very next reply is affected)
};

// One request addressed to this station, as the drive understood it.
struct LoggedRequest {
  std::chrono::steady_clock::time_point at;  // when the whole frame had arrived
  std::chrono::steady_clock::time_point replied{};  // when the reply's last byte was written; unset when none was
  uint8_t function = 0;
  uint16_t first = 0;  // first register (the register of a 06 write)
  uint16_t count = 0;  // registers asked for or written (1 for a 06 write)
  std::vector<uint16_t> values;  // the words written (06, 16); empty for a read
};

struct Options {
  int station = 1;
  uint16_t modelCode = 18;  // 16 * series + power index
  uint16_t firmware = 300;
  long baud = 38400;
  bool pace = false;       // deliver replies at the pace of the line at `baud`
  std::string linkPath;    // when set, a symbolic link to the pseudo-terminal is made here
  // Parameter defaults for registers 0.. (at most 1100 words), the descriptor tables' defaults
  // when empty; registers 1 and 2 are then set from modelCode and firmware.
  std::vector<uint16_t> parameterDefaults;
  // The current step test (step_test.h): seconds its register reads busy, or, when stepBusyPolls
  // is above 0, the reads of it that find it busy before the one that finds it done.
  double stepBusySeconds = 0.5;
  int stepBusyPolls = 0;
  // Registers that change by themselves (moving.cpp): running-time counter 1327/1328 in ms,
  // bus voltage 1324 drifting about 310.0 V, inputs 0 and 1 of 1319 toggling.
  bool moving = false;
};

class DriveSim {
 public:
  explicit DriveSim(Options options = {});
  ~DriveSim();
  DriveSim(const DriveSim&) = delete;
  DriveSim& operator=(const DriveSim&) = delete;

  // Opens the pseudo-terminal and starts serving. False with error() set when it cannot.
  bool start();
  void stop();
  const std::string& ptyPath() const { return ptyPath_; }
  const std::string& error() const { return error_; }
  std::chrono::steady_clock::time_point startedAt() const { return startedAt_; }

  void inject(const Fault& fault);
  void clearFaults();

  // The requests received since the start or the last clearRequestLog(), oldest first (at most
  // kRequestLogLimit; the oldest go first beyond that).
  std::vector<LoggedRequest> requestLog() const;
  void clearRequestLog();
  static constexpr size_t kRequestLogLimit = 100000;

  uint16_t reg(int n) const;
  void setReg(int n, uint16_t value);
  void setRegs(int first, const std::vector<uint16_t>& values);

  // Inputs, outputs, encoder bits, alarms and the fault history (drive_state.cpp).
  void setInputs(uint16_t bits);         // register 1319, one bit per input
  void setOutputs(uint16_t bits);        // register 1320, one bit per output
  void setEncoderStatus(uint32_t bits);  // registers 1325 (low word) and 1326
  // Register 1336. A new alarm (not 0, not the one standing) is also logged as the newest record
  // of the fault history, with the status of the moment; the oldest record is dropped.
  void setAlarm(uint16_t code);
  // A recorder that never finishes keeps its flag register busy after a recording (recorder.h).
  void setRecorderNeverFinishes(bool never);
  // Holds a register at a value whatever the motor model computes, until unpinRegisters().
  void pinRegister(int n, uint16_t value);
  void unpinRegisters();
  // Power off and on again (eeprom.cpp): the working set 0..1099 is loaded from the EEPROM copy,
  // so what was written but not saved is gone.
  void restart();
  // Switches the registers that change by themselves on or off (Options::moving).
  void setMoving(bool on);

  // The last request addressed to this station, as received (CRC included).
  std::vector<uint8_t> lastRequest() const;
  uint64_t requestCount() const { return requests_.load(); }
  // Replies written to the line in full (faulty ones included).
  uint64_t replyCount() const { return replies_.load(); }
  // Waits until `count` delayed replies have been sent; false when the wait ran out.
  bool waitForLateReplies(uint64_t count, int timeoutMs);

 private:
  void serve();
  static size_t frameLength(const std::vector<uint8_t>& bytes);
  void handleRequest(const uint8_t* request, int length);
  std::vector<uint8_t> buildReply(const uint8_t* request, int length);
  // The extension hooks described at the top of this file; called with mutex_ held.
  void advance(double dt);
  void afterWrite(int first, int count);
  uint16_t* registers();
  void tick();  // advance() with the time since the last call
  bool takeFault(Fault& fault);
  void logRequest(const uint8_t* request, int length);

  void runCommand(int reg);
  void presetRegisters();
  void presetFaultHistory();  // called under mutex_ or before the start, like the two below
  void logFault(uint16_t code);
  void applyPins();
  void moveFreeRegisters(double dt);
  bool sendBytes(const std::vector<uint8_t>& bytes, bool paced, double extraWireBytes);
  void lateReplySent();  // counts a reply sent after its delay and wakes waitForLateReplies
  bool sleepMs(int ms);  // false when stopping
  void dropDevice();

  Options options_;
  std::string ptyPath_;
  std::string error_;
  std::chrono::steady_clock::time_point startedAt_{};
  int masterFd_ = -1;
  int slaveFd_ = -1;  // kept open so that the line stays up between the clients' opens
  int wakeFd_ = -1;
  int capture_[2] = {-1, -1};      // pipe that receives libmodbus's replies before we send them
  int requestPipe_[2] = {-1, -1};  // pipe that hands libmodbus the requests for this station
  void* ctx_ = nullptr;         // modbus_t
  void* mapping_ = nullptr;     // modbus_mapping_t

  mutable std::mutex mutex_;  // guards the registers, the faults and the requests seen
  struct ArmedFault {
    Fault fault;
    uint64_t firstReply;  // index of the first reply it affects
  };
  std::deque<ArmedFault> faults_;
  uint64_t answered_ = 0;  // requests handled so far: the index of the next reply
  std::deque<LoggedRequest> log_;
  std::vector<uint8_t> lastRequest_;
  std::vector<uint8_t> heldReply_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> requests_{0};
  std::atomic<uint64_t> replies_{0};
  std::mutex lateMutex_;
  std::condition_variable lateSent_;
  uint64_t lateReplies_ = 0;

  Motor motor_;  // behind the motion registers and the status block
  StepTest step_;  // behind the current step register
  Recorder recorder_;  // behind the recorder registers, recording the motor
  std::chrono::steady_clock::time_point lastTick_{};
  double movingTime_ = 0;  // seconds the free registers have moved
  std::vector<std::pair<int, uint16_t>> pins_;  // registers held by pinRegister

  ParameterMemory memory_;  // EEPROM copy of the parameter set
};

// How often the serving thread calls advance() while no request comes.
constexpr int kTickMs = 10;

// CRC-16/MODBUS, table driven (independent of the program's own).
uint16_t crc16(const uint8_t* bytes, size_t length);

}  // namespace drivesim
