#include "tools/drivesim/step_test.h"

#include <algorithm>
#include <cmath>

#include "tools/drivesim/registers.h"

namespace drivesim {

namespace {

using namespace reg;

constexpr int kSamples = 400;
constexpr int kStepAt = 50;             // the command steps at 5 ms
constexpr double kSamplePeriod = 0.1e-3;
constexpr int kUpdatesPerSample = 2;    // the loop runs at 20 kHz
constexpr double kStepMilliamps = 2000;

// The winding and the inverter.
constexpr double kResistance = 2.0;     // ohm
constexpr double kInductance = 10e-3;   // henry: a time constant of 5 ms
constexpr double kVoltageLimit = 310;   // volt, the DC bus
constexpr double kVoltsPerAmpPerUnit = 0.01;
constexpr double kSecondsPerIntegralUnit = 0.5e-3;
constexpr double kNoiseMilliamps = 4;

int16_t ToWord(double milliamps) { return static_cast<int16_t>(std::clamp(std::lround(milliamps), -32768L, 32767L)); }

}  // namespace

void StepTest::respond(uint16_t gain, uint16_t integralTime, int16_t* command, int16_t* measured,
                       std::mt19937& noise) {
  const double kp = gain * kVoltsPerAmpPerUnit;
  const double ti = integralTime * kSecondsPerIntegralUnit;
  const double dt = kSamplePeriod / kUpdatesPerSample;
  std::normal_distribution<double> jitter(0, kNoiseMilliamps);
  double current = 0, integral = 0;  // ampere, ampere-seconds of the integrator
  double applied = 0;                // volt: the inverter puts out what was computed one period before
  for (int i = 0; i < kSamples; ++i) {
    const double reference = i >= kStepAt ? kStepMilliamps / 1000 : 0;
    for (int k = 0; k < kUpdatesPerSample; ++k) {
      const double error = reference - current;
      const double unlimited = kp * error + (ti > 0 ? kp / ti * integral : 0);
      const double voltage = std::clamp(unlimited, -kVoltageLimit, kVoltageLimit);
      // The integrator holds while the output is at the limit and the error would push it further.
      if (voltage == unlimited || (unlimited > 0) != (error > 0)) integral += error * dt;
      // The winding over one period, solved exactly for the voltage held through it.
      const double settled = applied / kResistance;
      current = settled + (current - settled) * std::exp(-dt * kResistance / kInductance);
      applied = voltage;
    }
    command[i] = ToWord(reference * 1000);
    measured[i] = ToWord(current * 1000 + jitter(noise));
  }
}

void StepTest::written(uint16_t* regs) {
  if (regs[kCurrentStep] != 1) return;
  busy_ = true;
  elapsed_ = 0;
  pollsLeft_ = busyPolls_;
  gain_ = regs[kCurLoopGain];
  integralTime_ = regs[kCurLoopIntegral];
}

void StepTest::advance(uint16_t* regs, double dt) {
  if (!busy_ || busyPolls_ > 0) return;
  elapsed_ += dt;
  if (elapsed_ >= busySeconds_) finish(regs);
}

void StepTest::beforeRead(uint16_t* regs, int first, int count) {
  if (!busy_ || busyPolls_ <= 0 || first > kCurrentStep || first + count <= kCurrentStep) return;
  if (pollsLeft_ > 0)
    --pollsLeft_;
  else
    finish(regs);
}

void StepTest::finish(uint16_t* regs) {
  int16_t command[kSamples], measured[kSamples];
  respond(gain_, integralTime_, command, measured, noise_);
  for (int i = 0; i < kSamples; ++i) {
    regs[kSampleArea + i] = static_cast<uint16_t>(command[i]);
    regs[kStepMeasuredArea + i] = static_cast<uint16_t>(measured[i]);
  }
  regs[kCurrentStep] = 0;
  busy_ = false;
}

}  // namespace drivesim
