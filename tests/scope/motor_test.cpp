// The simulated drive's motor, stepped in time without a line: jogs, moves and the demo, the speed
// loop's bandwidth and torque limit, and the status block it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/drivesim/motor.h"

namespace {

using drivesim::Motor;

class MotorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    regs.assign(50000, 0);
    set(462, 1000);  // debug speed, rpm
    set(463, 200);   // ms to reach it
    set(464, 100);   // ms to stop from it
    set(600, 500);   // 50 Hz
  }
  void set(int reg, int value) { regs[reg] = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF); }
  void command(int reg, int value) {
    set(reg, value);
    motor.written(regs.data(), reg);
  }
  // Runs for `seconds` in 10 ms steps, as the drive's ticks do.
  void run(double seconds) {
    for (int k = 0; k < std::lround(seconds / 0.01); ++k) motor.advance(regs.data(), 0.01);
  }
  // Runs until the motor stands still (at most `limit` seconds); the time it took.
  double runToStandstill(double limit = 30) {
    double t = 0;
    for (; t < limit && !(motor.idle() && regs[1300] == 0); t += 0.01) motor.advance(regs.data(), 0.01);
    return t;
  }
  int speed() const { return static_cast<int16_t>(regs[1301]); }
  int32_t pair(int reg) const { return static_cast<int32_t>(static_cast<uint32_t>(regs[reg + 1]) << 16 | regs[reg]); }

  std::vector<uint16_t> regs;
  Motor motor;
};

TEST_F(MotorTest, AJogRampsToItsSpeedAndBackToStandstillOnTheStop) {
  for (int direction : {+1, -1}) {
    SCOPED_TRACE(direction);
    command(1210, direction > 0 ? 3 : 4);
    run(0.1);
    EXPECT_NEAR(motor.referenceRpm(), direction * 500, 1) << "half way up the 200 ms ramp";
    run(0.5);
    EXPECT_NEAR(speed(), direction * 1000, 5);
    EXPECT_EQ(static_cast<int16_t>(regs[1302]), direction * 1000);
    EXPECT_EQ(regs[1300], 1);
    command(1210, 0);
    run(0.05);
    EXPECT_NEAR(motor.referenceRpm(), direction * 500, 1) << "half way down the 100 ms ramp";
    EXPECT_LT(runToStandstill(), 0.2);
    EXPECT_EQ(speed(), 0);
    EXPECT_EQ(regs[1300], 0);
  }
}

// The loop is of first order: the speed reaches 63 % of a small step after 1 / (2 pi f).
TEST_F(MotorTest, TheSpeedLoopsBandwidthFollowsItsGain) {
  for (int gain : {50, 500}) {  // 5 Hz and 50 Hz
    SCOPED_TRACE(gain);
    Motor fresh;
    motor = fresh;
    set(600, gain);
    set(602, 1);  // a position loop too slow to matter
    set(462, 100);
    set(463, 1);
    command(1210, 3);
    double t = 0;
    for (; motor.speedRpm() < 63.2 && t < 2; t += 0.0005) motor.advance(regs.data(), 0.0005);
    EXPECT_NEAR(t, 1 / (2 * M_PI * gain * 0.1), 0.25 / (2 * M_PI * gain * 0.1));
    command(1210, 0);
    runToStandstill();
  }
}

TEST_F(MotorTest, TorqueIsLimitedAndInertiaSetsTheAcceleration) {
  set(600, 5000);  // a loop far faster than the rotor can follow
  set(463, 1);
  set(462, 3000);
  set(23, 50);   // 0.5 N m
  set(24, 200);  // 2e-4 kg m2
  command(1210, 3);
  run(0.02);
  EXPECT_NEAR(motor.torqueNm(), 0.5, 1e-9);
  // (0.5 N m - friction) / 2e-4 kg m2 for 20 ms: about 48 rad/s.
  const double expected = (0.5 - 0.02) / 2e-4 * 0.02 * 60 / (2 * M_PI);
  EXPECT_NEAR(motor.speedRpm(), expected, 5);
  command(1210, 0);
  runToStandstill();
}

TEST_F(MotorTest, AMoveTravelsThePositionCommandAndEndsByItself) {
  const struct {
    int cmd;
    int32_t distance;
    int32_t end;
  } cases[] = {{1, 25000, 25000}, {2, 25000, 0}, {2, -100000, 100000}, {1, -3, 99997}, {1, 0, 99997}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    set(460, c.distance & 0xFFFF);
    set(461, static_cast<uint32_t>(c.distance) >> 16);
    command(1210, c.cmd);
    EXPECT_LT(runToStandstill(), 20);
    EXPECT_EQ(pair(1307), c.end) << "the command position";
    EXPECT_NEAR(pair(1311), c.end, 2) << "the encoder";
    EXPECT_EQ(regs[1210], c.cmd) << "the command stays; the motor stops by itself";
  }
}

TEST_F(MotorTest, TheDemoRepeatsMovesWithItsDelayUntilSwitchedOffOrDone) {
  set(460, 5000);
  set(1212, 300);  // ms between moves
  set(467, 3);
  command(1213, 1);
  std::vector<int32_t> ends;
  std::vector<double> starts, stops;
  bool moving = false;
  for (double t = 0; t < 20 && !motor.idle(); t += 0.01) {
    motor.advance(regs.data(), 0.01);
    const bool now = motor.referenceRpm() != 0;
    if (now && !moving) starts.push_back(t);
    if (moving && !now) {
      ends.push_back(pair(1307));
      stops.push_back(t);
    }
    moving = now;
  }
  EXPECT_EQ(ends, (std::vector<int32_t>{5000, 0, 5000})) << "back and forth, three moves";
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_NEAR(starts[1] - stops[0], 0.3, 0.02);
  EXPECT_NEAR(starts[2] - stops[1], 0.3, 0.02);
  EXPECT_TRUE(motor.idle());

  // One way from the negative start direction, endless until switched off.
  set(465, 1);
  set(466, 1);
  set(467, 0);
  command(1213, 1);
  run(4);
  EXPECT_LE(pair(1307), 5000 - 2 * 5000);
  command(1213, 0);
  EXPECT_LT(runToStandstill(), 1);
}

TEST_F(MotorTest, TheNoiseIsSmallAndRepeatsFromItsSeed) {
  Motor other;
  std::vector<uint16_t> otherRegs = regs;
  command(1210, 3);
  otherRegs[1210] = 3;
  other.written(otherRegs.data(), 1210);
  int differing = 0;
  for (int k = 0; k < 100; ++k) {
    motor.advance(regs.data(), 0.01);
    other.advance(otherRegs.data(), 0.01);
    EXPECT_EQ(regs[1301], otherRegs[1301]);
    if (k <= 60) continue;
    if (speed() != 1000) ++differing;
    EXPECT_NEAR(speed(), 1000, 3);
  }
  EXPECT_GT(differing, 0) << "a real motor's speed is never exactly steady";
}

}  // namespace

// The drive's ticks come as the line and the machine allow, seldom a whole number of the
// motor's steps: a steady jog needs only the friction's torque whatever their lengths.
TEST_F(MotorTest, ASteadyJogsTorqueIsTheFrictionsWhateverTheTickLengths) {
  const double ticks[][3] = {{0.01, 0.01, 0.01}, {0.0113, 0.0113, 0.0113}, {0.0003, 0.0121, 0.0047}};
  int steady = 0;
  for (const auto& pattern : ticks) {
    SCOPED_TRACE(pattern[1]);
    Motor fresh;
    motor = fresh;
    command(1210, 3);
    std::vector<int> torques;
    for (int k = 0; k < 300; ++k) {
      motor.advance(regs.data(), pattern[k % 3]);
      if (k >= 200) torques.push_back(static_cast<int16_t>(regs[1303]));
    }
    const auto [lo, hi] = std::minmax_element(torques.begin(), torques.end());
    EXPECT_EQ(*lo, *hi) << "the torque of a steady jog does not chatter";
    EXPECT_GT(*lo, 0) << "forward, against friction";
    if (&pattern == &ticks[0]) steady = *lo;
    EXPECT_EQ(*lo, steady) << "the same torque whatever the ticks";
  }
}
