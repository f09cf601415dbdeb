// The simulated drive's current step test: written 1 to register 1215, the drive steps its current
// command and records the command and the measured current, 400 samples each at 0.1 ms, as
// signed 16-bit milliamperes at registers 1600 and 2000. The register reads 1 while the step runs
// (about half a second, the time a drive takes to settle, step and store) and 0 once the samples
// are there.
//
// The measured current comes from a PI current loop on a resistive-inductive winding, run at the
// drive's control rate with its voltage limit: the proportional gain is register 628 (0.01 V/A
// per unit) and the integral time constant register 629 (0.5 ms per unit, 0 for none), so a
// well-tuned loop rises cleanly, a low gain slowly, a short integral time overshoots and a gain
// too high for the control rate and its one period of computing delay rings.
//
// Plain state, advanced by the drive's serving thread under its lock.
#pragma once

#include <cstdint>
#include <random>

namespace drivesim {

class StepTest {
 public:
  // busySeconds: how long the register reads 1. busyPolls > 0 counts reads of the register
  // instead of time: the register reads 1 for that many reads and 0 from the next on.
  void configure(double busySeconds, int busyPolls) {
    busySeconds_ = busySeconds;
    busyPolls_ = busyPolls;
  }
  // Register 1215 was written.
  void written(uint16_t* regs);
  // `dt` seconds have passed.
  void advance(uint16_t* regs, double dt);
  // A request is about to read registers first..first+count-1.
  void beforeRead(uint16_t* regs, int first, int count);

  // The response the loop gives with these gains: command and measured current, 400 each.
  static void respond(uint16_t gain, uint16_t integralTime, int16_t* command, int16_t* measured, std::mt19937& noise);

 private:
  void finish(uint16_t* regs);

  bool busy_ = false;
  double elapsed_ = 0;
  int pollsLeft_ = 0;
  double busySeconds_ = 0.5;
  int busyPolls_ = 0;
  uint16_t gain_ = 0, integralTime_ = 0;  // as written when the step began
  std::mt19937 noise_{1215};
};

}  // namespace drivesim
