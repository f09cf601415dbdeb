// The drive's signals and faults: input and output words, encoder status bits, the alarm code
// and the fault history of ten records, so that the driver-state and fault-history panels show
// something real. Registers of the motor model can be pinned to a value for a test.
#include <algorithm>

#include "tools/drivesim/control.h"
#include "tools/drivesim/drivesim.h"
#include "tools/drivesim/registers.h"

namespace drivesim {

namespace {

using namespace reg;


// A fault record: code, run time in seconds (32-bit), DC bus voltage (0.1 V), phase currents
// (0.01 A), temperature (degrees C), running state, position deviation (signed 32-bit).
struct Record {
  uint16_t code;
  uint32_t runTime;
  uint16_t busVoltage, currentU, currentV, temperature, runState;
  int32_t deviation;
};

// Newest first. Negative deviations give high words of 0xFFFF and 0xFFFE; code 77 is one the
// program's alarm list does not know.
constexpr Record kPresetHistory[kFaultRecords] = {
    {7, 1234567, 3105, 215, 198, 48, 1, -70000},   {4, 1200345, 3098, 1480, 1502, 61, 1, 1520},
    {3, 1100200, 1802, 12, 10, 40, 0, 0},          {2, 987654, 4150, 310, 305, 45, 1, -35},
    {6, 901234, 3110, 820, 835, 52, 1, -131073},   {1, 850000, 3102, 3950, 4010, 55, 1, 260},
    {12, 720000, 3990, 150, 160, 58, 1, -2},       {77, 600000, 3100, 90, 88, 37, 0, 131073},
    {8, 450000, 3108, 650, 640, 85, 1, -1},        {5, 300000, 3111, 900, 905, 50, 1, -100000},
};

void putRecord(uint16_t* at, const Record& r) {
  const auto deviation = static_cast<uint32_t>(r.deviation);
  const uint16_t words[kFaultRecordWords] = {r.code,        static_cast<uint16_t>(r.runTime & 0xFFFF),
                                        static_cast<uint16_t>(r.runTime >> 16), r.busVoltage,
                                        r.currentU,    r.currentV,
                                        r.temperature, r.runState,
                                        static_cast<uint16_t>(deviation & 0xFFFF),
                                        static_cast<uint16_t>(deviation >> 16)};
  std::copy(std::begin(words), std::end(words), at);
}

}  // namespace

void DriveSim::presetFaultHistory() {
  uint16_t* regs = registers();
  for (int r = 0; r < kFaultRecords; ++r) putRecord(regs + kFaultHistory + kFaultRecordWords * r, kPresetHistory[r]);
}

void DriveSim::setInputs(uint16_t bits) { setReg(kInputs, bits); }
void DriveSim::setOutputs(uint16_t bits) { setReg(kOutputs, bits); }
void DriveSim::setEncoderStatus(uint32_t bits) {
  setRegs(kEncoderStatus, {static_cast<uint16_t>(bits & 0xFFFF), static_cast<uint16_t>(bits >> 16)});
}

void DriveSim::setAlarm(uint16_t code) {
  std::lock_guard g(mutex_);
  uint16_t* regs = registers();
  if (code != 0 && code != regs[kAlarm]) logFault(code);
  regs[kAlarm] = code;
}

// Called under mutex_: the history moves down one record and the new one goes first.
void DriveSim::logFault(uint16_t code) {
  uint16_t* regs = registers();
  uint16_t* history = regs + kFaultHistory;
  std::copy_backward(history, history + kFaultRecordWords * (kFaultRecords - 1), history + kFaultRecordWords * kFaultRecords);
  // A minute after the newest record, or a minute into a history that was cleared.
  const uint32_t lastTime = static_cast<uint32_t>(history[kFaultRecordWords + 1]) |
                            static_cast<uint32_t>(history[kFaultRecordWords + 2]) << 16;
  const auto deviation = static_cast<int32_t>(static_cast<uint32_t>(regs[kPositionDeviation]) |
                                              static_cast<uint32_t>(regs[kPositionDeviation + 1]) << 16);
  putRecord(history, Record{code, lastTime + 60, regs[kBusVoltage], 0, 0, 40, regs[kStatus], deviation});
}

void DriveSim::pinRegister(int n, uint16_t value) {
  std::lock_guard g(mutex_);
  pins_.emplace_back(n, value);
  applyPins();
}

void DriveSim::unpinRegisters() {
  std::lock_guard g(mutex_);
  pins_.clear();
}

// Called under mutex_ after the motor model has moved the status block.
void DriveSim::applyPins() {
  uint16_t* regs = registers();
  for (const auto& [n, value] : pins_)
    if (n >= 0 && n < kCount) regs[n] = value;
}

std::optional<ControlAnswer> RunSignalCommand(DriveSim& sim, const std::vector<std::string>& w) {
  if (w.empty()) return std::nullopt;
  const std::string& command = w[0];
  long a = 0, b = 0;
  auto usage = [](const char* text) { return ControlAnswer{false, std::string("usage: ") + text}; };
  if (command == "inputs" || command == "outputs" || command == "alarm") {
    if (w.size() != 2 || !ParseNumber(w[1], 0, 0xFFFF, a)) return usage("inputs|outputs|alarm VALUE (0..0xFFFF)");
    const auto value = static_cast<uint16_t>(a);
    if (command == "inputs") sim.setInputs(value);
    else if (command == "outputs") sim.setOutputs(value);
    else sim.setAlarm(value);
  } else if (command == "encoder") {
    if (w.size() != 2 || !ParseNumber(w[1], 0, 0xFFFFFFFFL, a)) return usage("encoder BITS (0..0xFFFFFFFF)");
    sim.setEncoderStatus(static_cast<uint32_t>(a));
  } else if (command == "pin") {
    if (w.size() != 3 || !ParseNumber(w[1], 0, kCount - 1, a) || !ParseNumber(w[2], -32768, 0xFFFF, b))
      return usage("pin REG VALUE");
    sim.pinRegister(static_cast<int>(a), static_cast<uint16_t>(b));
  } else if (command == "unpin" && w.size() == 1) {
    sim.unpinRegisters();
  } else {
    return std::nullopt;
  }
  return ControlAnswer{true, "ok"};
}

}  // namespace drivesim
