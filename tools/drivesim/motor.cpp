#include "tools/drivesim/motor.h"

#include <algorithm>
#include <cmath>

#include "tools/drivesim/registers.h"

namespace drivesim {

namespace {

using namespace reg;

constexpr double kTwoPi = 2 * 3.141592653589793;
constexpr double kStep = 0.0005;  // seconds: well inside the fastest loop's time constant
constexpr double kViscous = 2e-5;  // N m per rad/s
constexpr double kCoulomb = 0.02;  // N m
constexpr double kNoiseRpm = 0.5;
constexpr double kCreep = 0.05;  // rad/s, about 0.5 rpm

// A parameter the image may hold as 0 (no defaults loaded) falls back to a plausible motor's.
double param(const uint16_t* regs, int reg, double fallback) { return regs[reg] ? regs[reg] : fallback; }

double inertia(const uint16_t* regs) { return param(regs, kInertia, 100) * 0.01 * 1e-4; }  // 0.01 kg cm2
double maxTorque(const uint16_t* regs) { return param(regs, kMaxTorque, 140) * 0.01; }      // 0.01 N m
double bandwidthHz(const uint16_t* regs) { return param(regs, kSpeedGain, 400) * 0.1; }  // 0.1 Hz
double positionGainHz(const uint16_t* regs) { return param(regs, kPositionGain, 100) * 0.1; }
double jogSpeed(const uint16_t* regs) { return param(regs, kDebugSpeed, 100); }
// rpm per second, from the time (ms) to reach the debug speed from standstill
double accRate(const uint16_t* regs) { return jogSpeed(regs) / (param(regs, kAccTime, 100) * 0.001); }
double decRate(const uint16_t* regs) { return jogSpeed(regs) / (param(regs, kDecTime, 100) * 0.001); }

int32_t joinWords(uint16_t low, uint16_t high) { return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | low); }
void putWord(uint16_t* regs, int n, int v) { regs[n] = static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF); }
void putLong(uint16_t* regs, int n, int64_t v) {
  const auto u = static_cast<uint32_t>(static_cast<int32_t>(v));
  regs[n] = static_cast<uint16_t>(u & 0xFFFF);
  regs[n + 1] = static_cast<uint16_t>(u >> 16);
}

}  // namespace

void Motor::written(uint16_t* regs, int reg) {
  if (reg == kMotionCmd) {
    demo_ = false;
    switch (regs[reg]) {
      case 1: startMove(regs, +1); break;
      case 2: startMove(regs, -1); break;
      case 3: mode_ = Mode::Jog, direction_ = +1; break;
      case 4: mode_ = Mode::Jog, direction_ = -1; break;
      default: mode_ = Mode::Idle; break;  // 0 and anything unknown stop
    }
  } else if (reg == kDemoFlag) {
    const bool on = regs[reg] == 1;
    if (on && !demo_) {
      demo_ = true;
      demoMoves_ = 0;
      mode_ = Mode::DemoPause;
      pauseLeft_ = 0;
    } else if (!on && demo_) {
      demo_ = false;
      mode_ = Mode::Idle;
    }
  }
}

void Motor::startMove(const uint16_t* regs, int direction) {
  const int32_t distance = joinWords(regs[kPosCommand], regs[kPosCommand + 1]);
  mode_ = distance != 0 ? Mode::Move : demo_ ? Mode::DemoPause : Mode::Idle;
  pauseLeft_ = regs[kDemoDelay] * 0.001;
  direction_ = distance < 0 ? -direction : direction;
  moveLeft_ = std::abs(static_cast<double>(distance));
}

void Motor::advance(uint16_t* regs, double dt) {
  dt = std::clamp(dt, 0.0, 5.0);
  while (dt > 0) {
    const double h = std::min(dt, kStep);
    step(regs, h);
    dt -= h;
  }
  std::normal_distribution<double> noise(0, kNoiseRpm);
  measured_ = speedRpm() + (idle() && speed_ == 0 ? 0 : noise(noise_));
  writeStatus(regs);
}

// The reference: ramps toward the jog speed, or follows a move's trapezoid that brakes in time to
// end on its distance, or waits out the demo's delay before its next move.
void Motor::stepReference(const uint16_t* regs, double dt) {
  double target = 0;
  switch (mode_) {
    case Mode::Jog: target = direction_ * jogSpeed(regs); break;
    case Mode::Move: {
      const double brakeSpeed = std::sqrt(2 * decRate(regs) * moveLeft_ * 60.0 / kPulsesPerRev);
      target = direction_ * std::min(jogSpeed(regs), brakeSpeed);
      break;
    }
    case Mode::DemoPause:
      pauseLeft_ -= dt;
      if (pauseLeft_ <= 0 && reference_ == 0) {
        const int times = regs[kMotionTimes];
        if (times != 0 && demoMoves_ >= times) {
          demo_ = false;
          mode_ = Mode::Idle;
          break;
        }
        const int start = regs[kStartDirection] == 1 ? -1 : +1;
        const bool reciprocating = regs[kTestMode] == 0;
        startMove(regs, reciprocating && demoMoves_ % 2 == 1 ? -start : start);
        ++demoMoves_;
      }
      break;
    case Mode::Idle: break;
  }
  const bool speedingUp = std::abs(target) > std::abs(reference_) && target * reference_ >= 0;
  const double rate = (speedingUp ? accRate(regs) : decRate(regs)) * dt;
  reference_ = std::abs(target - reference_) <= rate ? target : reference_ + (target > reference_ ? rate : -rate);
  const double travelled = reference_ / 60.0 * kPulsesPerRev * dt;
  commandPosition_ += travelled;
  if (mode_ == Mode::Move) {
    moveLeft_ -= std::abs(travelled);
    // The last pulses at the creep speed the trapezoid ends on.
    if (moveLeft_ <= 0.5) {
      commandPosition_ += direction_ * moveLeft_;
      moveLeft_ = 0;
      reference_ = 0;
      mode_ = demo_ ? Mode::DemoPause : Mode::Idle;
      pauseLeft_ = regs[kDemoDelay] * 0.001;
    }
  }
}

// The position loop adds to the reference what the rotor lags behind the command position; the
// speed loop closes with the gain's bandwidth; the torque it asks for (inertia and friction) is
// limited, and what remains after friction accelerates the rotor.
void Motor::step(const uint16_t* regs, double dt) {
  // The lag of the rotor behind the command as both stand at the start of the step: taken after
  // the command has travelled on, it would count that travel as lag, which steps of unequal
  // length then turn into torque chatter.
  const double lag = (commandPosition_ - position_) / kPulsesPerRev * kTwoPi;  // rad
  stepReference(regs, dt);
  const double J = inertia(regs);
  const double wanted = reference_ * kTwoPi / 60.0 + kTwoPi * positionGainHz(regs) * lag;
  const double friction = kViscous * speed_ + (speed_ > 0 ? kCoulomb : speed_ < 0 ? -kCoulomb : 0);
  const double limit = maxTorque(regs);
  torque_ = std::clamp(J * kTwoPi * bandwidthHz(regs) * (wanted - speed_) + friction, -limit, limit);
  double next = speed_ + (torque_ - friction) / J * dt;
  // Friction never turns the rotor backwards, and holds it once it has reached its place.
  if (speed_ != 0 && next * speed_ < 0) next = 0;
  if (reference_ == 0 && std::abs(commandPosition_ - position_) < 0.5 && std::abs(next) < kCreep) next = 0;
  speed_ = next;
  position_ += speed_ / kTwoPi * kPulsesPerRev * dt;
}

void Motor::writeStatus(uint16_t* regs) {
  const double rated = param(regs, kRatedTorque, 140) * 0.01;
  const int torquePermille = static_cast<int>(std::lround(torque_ / rated * 1000));
  putWord(regs, kStatus + 0, idle() && speed_ == 0 ? 0 : 1);
  putWord(regs, kStatus + 1, static_cast<int>(std::lround(measured_)));
  putWord(regs, kStatus + 2, static_cast<int>(std::lround(reference_)));
  putWord(regs, kStatus + 3, torquePermille);
  putWord(regs, kStatus + 4, torquePermille);
  putWord(regs, kStatus + 5, std::abs(torquePermille) / 4);
  putLong(regs, kStatus + 7, std::llround(commandPosition_));
  putLong(regs, kStatus + 11, std::llround(position_));
  putLong(regs, kStatus + 15, std::llround(commandPosition_ - position_));
  const double turns = position_ / kPulsesPerRev;
  const double fraction = turns - std::floor(turns);
  putLong(regs, kStatus + 21, std::llround(fraction * kPulsesPerRev));
  const double electrical = fraction * param(regs, kPolePairs, 4);
  putWord(regs, kStatus + 23, static_cast<int>(std::lround((electrical - std::floor(electrical)) * 3600)));
}

}  // namespace drivesim
