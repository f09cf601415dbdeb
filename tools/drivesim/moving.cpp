// Registers that change by themselves while the drive stands still, so that a watched register
// shows life without a motion: a 32-bit running-time counter, a DC bus voltage that drifts
// slowly, and two inputs that toggle. Off unless asked for (Options::moving, `moving on`), so
// tests that set these registers keep their values.
#include <cmath>
#include <numbers>

#include "tools/drivesim/drivesim.h"
#include "tools/drivesim/registers.h"

namespace drivesim {

namespace {

using namespace reg;

constexpr double kBusNominal = 3100;    // 310.0 V, in 0.1 V
constexpr double kBusSwing = 15;        // +-1.5 V
constexpr double kBusPeriod = 20;       // seconds
constexpr double kToggle0 = 0.5, kToggle1 = 1.5;  // half periods of inputs 0 and 1, seconds
constexpr uint16_t kToggledInputs = 0x3;

}  // namespace

void DriveSim::setMoving(bool on) {
  std::lock_guard g(mutex_);
  options_.moving = on;
}

// Called from advance(), under mutex_.
void DriveSim::moveFreeRegisters(double dt) {
  if (!options_.moving) return;
  movingTime_ += dt;
  uint16_t* regs = registers();
  const auto ms = static_cast<uint32_t>(std::llround(movingTime_ * 1000) & 0xFFFFFFFF);
  regs[kRunTime] = static_cast<uint16_t>(ms & 0xFFFF);
  regs[kRunTime + 1] = static_cast<uint16_t>(ms >> 16);
  const double phase = 2 * std::numbers::pi * movingTime_ / kBusPeriod;
  regs[kBusVoltage] = static_cast<uint16_t>(std::lround(kBusNominal + kBusSwing * std::sin(phase)));
  const uint16_t toggled = static_cast<uint16_t>((static_cast<long long>(movingTime_ / kToggle0) & 1) |
                                                 (static_cast<long long>(movingTime_ / kToggle1) & 1) << 1);
  regs[kInputs] = static_cast<uint16_t>((regs[kInputs] & ~kToggledInputs) | toggled);
}

}  // namespace drivesim
