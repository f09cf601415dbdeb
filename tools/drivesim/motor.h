// The simulated drive's motor: what the motion test commands and the status block shows.
//
// A speed loop of first order, whose bandwidth is the first speed-loop gain (register 600, in
// 0.1 Hz), drives a rotor with inertia and friction through a torque limit; a position loop (602)
// in front of it holds the rotor on the command position. A reference generator
// in front of it runs the motion command (register 1210): 3 and 4 jog forward and backward at the
// debug speed (462) with the acceleration and deceleration times (463, 464, the time from
// standstill to that speed) until 0 stops them; 1 and 2 move the debug position command (460/461,
// pulses) forward and backward and end by themselves; the demo flag (1213) repeats moves with the
// demo delay (1212, ms) between them, back and forth from the start direction (466) or one way
// (465 = 1), as many as the number of motions (467; 0 for no end). The measured speed carries a
// little noise from a fixed seed, so runs repeat exactly.
//
// Plain state, advanced in time steps by the drive's serving thread under its lock.
#pragma once

#include <cstdint>
#include <random>

namespace drivesim {

class Motor {
 public:
  static constexpr double kPulsesPerRev = 10000.0;

  // A register was written: registers 1210 and 1213 start or stop a motion.
  void written(uint16_t* regs, int reg);
  // Lets `dt` seconds pass and writes the status block.
  void advance(uint16_t* regs, double dt);

  double speedRpm() const { return speed_ * 60.0 / (2 * 3.141592653589793); }
  double referenceRpm() const { return reference_; }
  double torqueNm() const { return torque_; }
  bool idle() const { return mode_ == Mode::Idle && reference_ == 0; }

 private:
  enum class Mode { Idle, Jog, Move, DemoPause };
  void step(const uint16_t* regs, double dt);
  void stepReference(const uint16_t* regs, double dt);
  void startMove(const uint16_t* regs, int direction);
  void writeStatus(uint16_t* regs);

  Mode mode_ = Mode::Idle;
  int direction_ = 0;          // +1 or -1 while jogging or moving
  double reference_ = 0;       // speed reference, rpm
  double moveLeft_ = 0;        // pulses the reference still has to travel
  bool demo_ = false;
  int demoMoves_ = 0;          // moves the demo has begun
  double pauseLeft_ = 0;       // seconds of the demo's delay still to wait
  double speed_ = 0;           // rad/s
  double torque_ = 0;          // N m
  double position_ = 0;        // pulses
  double commandPosition_ = 0; // pulses
  double measured_ = 0;        // rpm, with noise
  std::mt19937 noise_{20261214};
};

}  // namespace drivesim
