// The simulated drive's recorder: two channels of signals of the motor, recorded at the sample
// period the master set and written into the sample area of the drive's layout.
//
// 1 written to the flag register (1219) starts a recording of the signals chosen in 1216 and
// 1217 at 1218 x 0.1 ms per sample; the flag stays 1 for the recording's length and then reads 2.
// A recorder set never to finish keeps the flag at 1 (a drive whose recording hangs).
//
// The layout follows the model code and firmware in registers 1 and 2: legacy (firmware below
// 200): 400 16-bit samples per channel at 1600 and 2000; extended (newer firmware on some
// series): 2000 32-bit samples per channel from 30000; standard otherwise: 400 32-bit samples
// per channel at 1600 and 2400.
#pragma once

#include <cstdint>
#include <vector>

namespace drivesim {

// The recorder's signal numbers.
enum RecordedSignal {
  kSignalSpeedFeedback = 0,  // rpm
  kSignalSpeedCommand = 1,   // rpm
  kSignalTorqueCommand = 2,  // 0.1 % of rated torque
  kSignalCurrent = 3,        // mA
  kSignalPositionError = 4,  // pulses
  kSignalBusVoltage = 5,     // 0.1 V
};

// A signal's value now, from the status block the motor has just written.
double SignalValue(const uint16_t* regs, int signal);

class Recorder {
 public:
  // The flag register was written 1: starts a recording.
  void start(uint16_t* regs);
  // Lets `dt` seconds pass (after the motor has moved): takes the samples due, and when the
  // last is taken writes the sample area and reports the recording done.
  void advance(uint16_t* regs, double dt);
  void setNeverFinishes(bool never) { neverFinishes_ = never; }

 private:
  void finish(uint16_t* regs);

  bool recording_ = false;
  bool neverFinishes_ = false;
  int samples_ = 0;
  bool legacy_ = false;
  bool extended_ = false;
  int signals_[2] = {0, 0};
  double period_ = 0;   // seconds per sample
  double elapsed_ = 0;  // seconds since the start
  double last_[2] = {0, 0};
  std::vector<int32_t> taken_[2];
};

}  // namespace drivesim
