/*
 * Records two channels of motor signals and writes them into the drive's sample area. start()
 * chooses the layout from the firmware and model registers, which fixes 400 or 2000 samples. It
 * also takes each signal's current value as the starting point. advance(), run after the motor has
 * moved, takes each sample due within the step. finish() writes the samples as 16-bit words or as
 * 32-bit pairs, low word first, and then sets the flag to done unless the recorder was set never
 * to finish.
 */
#include "tools/drivesim/recorder.h"

#include <algorithm>
#include <cmath>

#include "tools/drivesim/registers.h"

namespace drivesim {

namespace {

using namespace reg;

constexpr uint16_t kDone = 2;
constexpr double kRatedCurrentMa = 5000;  // at 100.0 % torque
constexpr double kBaseSeconds = 0.0001;   // 0.1 ms per unit of the sample period

int16_t word(const uint16_t* regs, int n) { return static_cast<int16_t>(regs[n]); }

// Models 16..22 need firmware 340 or later; the three newer series need 312 or later. For example,
// model 66 with firmware 311 gets the standard layout.
bool extendedLayout(int model, int firmware) {
  const bool newSeries = (model >= 64 && model <= 70) || (model >= 80 && model <= 86) || (model >= 96 && model <= 102);
  return (model >= 16 && model <= 22 && firmware >= 340) || (newSeries && firmware >= 312);
}

}  // namespace

double SignalValue(const uint16_t* regs, int signal) {
  switch (signal) {
    case kSignalSpeedFeedback: return word(regs, kSpeed);
    case kSignalSpeedCommand: return word(regs, kReference);
    case kSignalTorqueCommand: return word(regs, kTorqueCommand);
    case kSignalCurrent: return word(regs, kTorqueCommand) * 0.001 * kRatedCurrentMa;
    case kSignalPositionError:
      // The deviation is 32-bit with its low word first, read as signed.
      return static_cast<int32_t>(static_cast<uint32_t>(regs[kPositionDeviation + 1]) << 16 | regs[kPositionDeviation]);
    // The bus sags a little under load.
    case kSignalBusVoltage: return regs[kBusVoltage] - std::abs(word(regs, kTorqueCommand)) * 0.05;
    default: return 0;
  }
}

void Recorder::start(uint16_t* regs) {
  const int firmware = regs[kFirmware];
  legacy_ = firmware < 200;
  extended_ = !legacy_ && extendedLayout(regs[kModel], firmware);
  samples_ = extended_ ? 2000 : 400;
  signals_[0] = regs[kScopeCh1];
  signals_[1] = regs[kScopeCh2];
  // A rate of 0 counts as 1, so 0.1 ms; a rate of 10 gives 1 ms per sample.
  period_ = std::max<int>(regs[kScopeRate], 1) * kBaseSeconds;
  elapsed_ = 0;
  for (int c = 0; c < 2; ++c) {
    last_[c] = SignalValue(regs, signals_[c]);
    taken_[c].clear();
    taken_[c].reserve(size_t(samples_));
  }
  recording_ = true;
}

// Samples fall between two ticks of the motor: each is taken on the straight line between the
// values at the two ticks.
void Recorder::advance(uint16_t* regs, double dt) {
  if (!recording_ || dt <= 0) return;
  double now[2];
  for (int c = 0; c < 2; ++c) now[c] = SignalValue(regs, signals_[c]);
  const double end = elapsed_ + dt;
  while (int(taken_[0].size()) < samples_) {
    const double at = double(taken_[0].size()) * period_;
    if (at > end) break;
    // Sample i falls due at i x period. With elapsed 0.0005 s, dt 0.0005 s and period 0.001 s,
    // sample 1 gets f = 1, which is this tick's value.
    const double f = std::clamp((at - elapsed_) / dt, 0.0, 1.0);
    for (int c = 0; c < 2; ++c)
      taken_[c].push_back(static_cast<int32_t>(std::lround(last_[c] + f * (now[c] - last_[c]))));
  }
  elapsed_ = end;
  for (int c = 0; c < 2; ++c) last_[c] = now[c];
  if (int(taken_[0].size()) == samples_) finish(regs);
}

void Recorder::finish(uint16_t* regs) {
  recording_ = false;
  for (int i = 0; i < samples_; ++i) {
    for (int c = 0; c < 2; ++c) {
      const auto v = static_cast<uint32_t>(taken_[c][size_t(i)]);
      if (legacy_) {
        regs[kSampleArea + c * 400 + i] = static_cast<uint16_t>(v & 0xFFFF);
      } else {
        // Each channel fills 2 x samples words, so the standard layout puts channel 2 at 1600 +
        // 800 = 2400.
        const int at = (extended_ ? kSampleAreaExt : kSampleArea) + c * 2 * samples_ + 2 * i;
        regs[at] = static_cast<uint16_t>(v & 0xFFFF);
        regs[at + 1] = static_cast<uint16_t>(v >> 16);
      }
    }
  }
  if (!neverFinishes_) regs[kScopeFlag] = kDone;
}

}  // namespace drivesim
