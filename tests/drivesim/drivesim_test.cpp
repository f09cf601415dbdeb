// The simulated drive, checked with libmodbus's own master so that its behaviour does not
// depend on ours.
#include <gtest/gtest.h>
#include <modbus.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "drive/regmap.h"
#include "tools/drivesim/control.h"
#include "tools/drivesim/drivesim.h"

// Handed to posix_spawn below so the spawned drive program gets this process's environment.
extern char** environ;

namespace {

using drivesim::DriveSim;
using drivesim::FaultKind;

// Every reply is waited for up to a second, so that a loaded machine fails no request; only the
// requests a silence fault is aimed at wait it out.
class Master {
 public:
  // RTU at 38400 baud, no parity, 8 data bits, 1 stop bit, on the simulator's pseudo-terminal. The
  // one-second response timeout is also what a silenced or unaddressed request waits out.
  // connected records only whether modbus_connect returned 0.
  explicit Master(const std::string& path, int station = 1) {
    ctx = modbus_new_rtu(path.c_str(), 38400, 'N', 8, 1);
    modbus_set_slave(ctx, station);
    modbus_set_response_timeout(ctx, 1, 0);
    connected = modbus_connect(ctx) == 0;
  }
  // Close and free run even when the connect failed, since the context was still allocated.
  ~Master() {
    modbus_close(ctx);
    modbus_free(ctx);
  }
  // Reads in requests of at most 100 registers, under the Modbus limit of 125 per read, so
  // read(first, 4000) sends 40 requests. Any request that returns other than its count makes the
  // whole result empty, which the tests treat as no answer.
  std::vector<uint16_t> read(int first, int count) {
    std::vector<uint16_t> values(count);
    for (int done = 0; done < count; done += 100) {
      int n = std::min(100, count - done);
      if (modbus_read_registers(ctx, first + done, n, values.data() + done) != n) return {};
    }
    return values;
  }
  // The single form sends function 0x06 and the vector form 0x10; each is true only when libmodbus
  // reports every register written.
  bool write(int reg, uint16_t value) { return modbus_write_register(ctx, reg, value) == 1; }
  bool write(int first, const std::vector<uint16_t>& values) {
    return modbus_write_registers(ctx, first, static_cast<int>(values.size()), values.data()) ==
           static_cast<int>(values.size());
  }
  // Whether each of `n` one-register reads got its answer.
  std::vector<bool> answers(int n) {
    // Each probe is one read of register 2, so a test can see which replies a fault swallowed,
    // e.g. {true, false, false, true}.
    std::vector<bool> got;
    for (int i = 0; i < n; ++i) got.push_back(!read(2, 1).empty());
    return got;
  }
  modbus_t* ctx;
  bool connected;
};

// The simulator is built from the options and started at once; when ok is false the tests print
// sim.error().
struct Started {
  explicit Started(drivesim::Options options = {}) : sim(std::move(options)) {
    ok = sim.start();
  }
  DriveSim sim;
  bool ok;
};

TEST(DriveSim, StartsWithModelFirmwareAndParameterDefaults) {
  drivesim::Options options;
  options.modelCode = 35;
  options.firmware = 312;
  // Defaults fill registers 0 onwards, but registers 1 and 2 read back as model code and firmware,
  // hence {7, 35, 312, 44, 55} and not the zeros given.
  options.parameterDefaults = {7, 0, 0, 44, 55};
  Started s(options);
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  ASSERT_TRUE(m.connected);
  EXPECT_EQ(m.read(0, 5), (std::vector<uint16_t>{7, 35, 312, 44, 55}));

  // A changed parameter comes back with the factory reset command.
  ASSERT_TRUE(m.write(3, 999));
  // The reset puts register 3 back to its default 44 and the command register itself reads 0
  // afterwards.
  ASSERT_TRUE(m.write(REG_CMD_FACTORY_RESET, 1));
  EXPECT_EQ(m.read(3, 1), (std::vector<uint16_t>{44}));
  EXPECT_EQ(m.read(REG_CMD_FACTORY_RESET, 1), (std::vector<uint16_t>{0}));
}

TEST(DriveSim, AnswersOnlyItsOwnStation) {
  drivesim::Options options;
  options.station = 5;
  Started s(options);
  ASSERT_TRUE(s.ok) << s.sim.error();
  {
    // A drive at station 5 ignores a request for station 1, so libmodbus waits its second and
    // leaves ETIMEDOUT in errno.
    Master other(s.sim.ptyPath(), 1);
    EXPECT_TRUE(other.read(0, 1).empty());
    EXPECT_EQ(errno, ETIMEDOUT);
  }
  Master own(s.sim.ptyPath(), 5);
  // 300 is the default firmware held in register 2.
  EXPECT_EQ(own.read(2, 1), (std::vector<uint16_t>{300}));
}

// Which sample area the recorder fills depends on model code and firmware.
TEST(DriveSim, RecorderFillsTheLayoutOfModelAndFirmware) {
  enum Layout { Legacy, Standard, Extended };
  struct Case {
    uint16_t model, firmware;
    Layout layout;
  };
  // Each case pairs model and firmware with the layout the simulator must pick; e.g. model 18 is
  // Legacy at 199, Standard at 300, Extended at 340, and model 64 changes from Standard to
  // Extended between 311 and 312.
  const Case cases[] = {{18, 199, Legacy},   {18, 300, Standard}, {18, 340, Extended}, {22, 339, Standard},
                        {64, 312, Extended}, {64, 311, Standard}, {96, 400, Extended}, {40, 400, Standard}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.model << " firmware " << c.firmware);
    drivesim::Options options;
    options.modelCode = c.model;
    options.firmware = c.firmware;
    Started s(options);
    ASSERT_TRUE(s.ok) << s.sim.error();
    Master m(s.sim.ptyPath());
    ASSERT_TRUE(m.write(REG_MOTION_CMD, 3));  // a jog, so that the speeds move
    ASSERT_TRUE(m.write(REG_SCOPE_CH1_SEL, 0));  // speed feedback
    ASSERT_TRUE(m.write(REG_SCOPE_CH2_SEL, 5));  // bus voltage
    ASSERT_TRUE(m.write(REG_SCOPE_RATE, 2));
    const auto started = std::chrono::steady_clock::now();
    // The clock starts just before the start flag is written so that the bound below measures the
    // recording alone.
    ASSERT_TRUE(m.write(REG_SCOPE_FLAG, 1));
    // The recording takes its samples' time (400 or 2000 at 0.2 ms), then the flag reads 2.
    std::vector<uint16_t> flag;
    // Polls every 5 ms until the flag reads 2 or 20 s pass; a failed read gives an empty vector,
    // which also keeps the loop polling.
    while ((flag = m.read(REG_SCOPE_FLAG, 1)) != std::vector<uint16_t>{2} &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(flag, (std::vector<uint16_t>{2}));
    // 2000 samples × 0.2 ms = 400 ms for Extended, 400 × 0.2 ms = 80 ms otherwise, with 1 ms taken
    // off for clock granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(c.layout == Extended ? 400 : 80) - std::chrono::milliseconds(1));

    auto any = [](const std::vector<uint16_t>& v) {
      for (auto w : v)
        if (w) return true;
      return false;
    };
    // Every area is read after each recording, including those the layout does not use, so a write
    // into the wrong area shows as a nonzero word there.
    auto legacyCh2 = m.read(2000, 400);
    auto standardCh2 = m.read(2400, 800);
    auto extendedCh1 = m.read(REG_SCOPE_DATA_EXT, 4000);
    auto extendedCh2 = m.read(REG_SCOPE_DATA_EXT + 4000, 4000);
    auto ch1 = m.read(REG_SCOPE_DATA, 400);
    // The layout shows in which areas hold any nonzero word: the 800-word channel 2 only for
    // Standard, both 4000-word channels only for Extended, channel 1 for Legacy and Standard.
    EXPECT_EQ(any(standardCh2), c.layout == Standard);
    EXPECT_EQ(any(extendedCh1) && any(extendedCh2), c.layout == Extended);
    EXPECT_EQ(any(ch1), c.layout != Extended);
    if (c.layout == Legacy) {
      // For Legacy the channel 2 area at 2000 must differ from channel 1, so speed and bus voltage
      // are not copies of one trace.
      EXPECT_NE(ch1, legacyCh2) << "the two channels record different signals";
    }
  }
}

// The step register reads busy for the polls asked for, then done with both traces stored; the
// samples are those of the gains written before the start.
TEST(DriveSim, CurrentStepReadsBusyThenDoneWithTheTracesOfTheGainsWritten) {
  drivesim::Options options;
  // With two busy polls the step register reads 1, 1 and then 0, as the three reads below check.
  options.stepBusyPolls = 2;
  Started s(options);
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  ASSERT_TRUE(m.write(REG_CUR_LOOP_KP, 2000));
  ASSERT_TRUE(m.write(REG_CUR_LOOP_TI, 10));
  ASSERT_TRUE(m.write(REG_CURRENT_STEP, 1));
  // Gains written while the step runs belong to the next one.
  ASSERT_TRUE(m.write(REG_CUR_LOOP_KP, 1));
  // 1600 holds the commanded-current trace and 2000 the measured one; both stay empty while the
  // step is busy.
  EXPECT_EQ(m.read(1600, 1), (std::vector<uint16_t>{0})) << "no samples before the step is done";
  EXPECT_EQ(m.read(REG_CURRENT_STEP, 1), (std::vector<uint16_t>{1}));
  EXPECT_EQ(m.read(REG_CURRENT_STEP, 1), (std::vector<uint16_t>{1}));
  EXPECT_EQ(m.read(REG_CURRENT_STEP, 1), (std::vector<uint16_t>{0}));
  const auto command = m.read(1600, 400), measured = m.read(2000, 400);
  ASSERT_EQ(command.size(), 400u);
  int16_t expectedCommand[400], expectedMeasured[400];
  // The expected traces use the gains 2000 and 10 written before the start, not the 1 written
  // after it, and a generator seeded 1215; the exact match holds only when the simulator draws its
  // noise from that same seed.
  std::mt19937 noise(1215);
  drivesim::StepTest::respond(2000, 10, expectedCommand, expectedMeasured, noise);
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(static_cast<int16_t>(command[i]), expectedCommand[i]) << i;
    ASSERT_EQ(static_cast<int16_t>(measured[i]), expectedMeasured[i]) << i;
  }
  // The command steps at sample 50: 0 before, the full 2000 from index 50.
  EXPECT_EQ(command[49], 0);
  EXPECT_EQ(command[50], 2000);

  // A register pinned busy never reports the step done.
  s.sim.pinRegister(REG_CURRENT_STEP, 1);
  // With the register pinned at 1, a started step never reads 0, for five polls in a row.
  ASSERT_TRUE(m.write(REG_CURRENT_STEP, 1));
  for (int poll = 0; poll < 5; ++poll) EXPECT_EQ(m.read(REG_CURRENT_STEP, 1), (std::vector<uint16_t>{1}));
}

TEST(DriveSim, CurrentStepTakesAboutHalfASecond) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  const auto started = std::chrono::steady_clock::now();
  // The first read right after the start must still be busy; then polls every 20 ms, capped at 20
  // s, until it reads 0, at least 500 ms after the start.
  ASSERT_TRUE(m.write(REG_CURRENT_STEP, 1));
  EXPECT_EQ(m.read(REG_CURRENT_STEP, 1), (std::vector<uint16_t>{1}));
  std::vector<uint16_t> flag;
  while ((flag = m.read(REG_CURRENT_STEP, 1)) == std::vector<uint16_t>{1} &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(flag, (std::vector<uint16_t>{0}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
}

// What the two gains do to the measured current of a 2000 mA step at sample 50.
TEST(DriveSim, CurrentStepResponseFollowsTheLoopGains) {
  struct Case {
    const char* what;
    uint16_t gain, integralTime;
    double minRiseAt60, maxRiseAt60;  // share of the step reached 1 ms after it
    double minPeak, maxPeak;          // highest share reached
    double minFinal, maxFinal;        // mean share over the last 5 ms
    int minCrossings, maxCrossings;   // swings from 5 % above the command to 5 % below or back
  };
  const Case cases[] = {
      {"well tuned: the integral cancels the winding's time constant", 2000, 10, 0.8, 1.0, 0.97, 1.03, 0.98, 1.02, 0, 0},
      {"a low gain rises slowly", 200, 10, 0.1, 0.4, 0.9, 1.03, 0.9, 1.02, 0, 0},
      {"a short integral time overshoots", 2000, 1, 0.8, 1.5, 1.1, 1.6, 0.97, 1.03, 0, 5},
      {"proportional only falls short", 2000, 0, 0.75, 0.95, 0.85, 0.95, 0.88, 0.93, 0, 0},
      {"a gain too high for the control rate rings", 50000, 10, 0.0, 3.0, 1.3, 5.0, -1.0, 3.0, 20, 1000},
      {"no gain drives no current", 0, 10, -0.01, 0.01, -0.01, 0.01, -0.01, 0.01, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t command[400], measured[400];
    std::mt19937 noise(1);
    drivesim::StepTest::respond(c.gain, c.integralTime, command, measured, noise);
    // The step height comes from the last command sample, 2000, and every share is measured
    // against it.
    const double step = command[399];
    ASSERT_EQ(step, 2000);
    double peak = -1e9, final = 0;
    int crossings = 0, side = 0;
    // Walks samples 50 to 399. side remembers the last band left, above 1.05 (+1) or below 0.95
    // (−1); values in between leave it alone, so shares 1.10, 1.00, 0.90 count one crossing. final
    // averages samples 350 to 399, each adding share/50.
    for (int i = 50; i < 400; ++i) {
      const double share = measured[i] / step;
      peak = std::max(peak, share);
      const int now = share > 1.05 ? 1 : share < 0.95 ? -1 : 0;
      if (now && side && now != side) ++crossings;
      if (now) side = now;
      if (i >= 350) final += share / 50;
    }
    // Sample 60 is 10 samples after the step, the 1 ms of the case's rise bound, so a sample is
    // 0.1 ms.
    EXPECT_GE(measured[60] / step, c.minRiseAt60);
    EXPECT_LE(measured[60] / step, c.maxRiseAt60);
    EXPECT_GE(peak, c.minPeak);
    EXPECT_LE(peak, c.maxPeak);
    EXPECT_GE(final, c.minFinal);
    EXPECT_LE(final, c.maxFinal);
    EXPECT_GE(crossings, c.minCrossings);
    EXPECT_LE(crossings, c.maxCrossings);
    // Before the step only noise may show: under 20 mA, 1 % of the 2000 mA step.
    for (int i = 0; i < 50; ++i) EXPECT_LT(std::abs(measured[i]), 20) << "no current before the step, " << i;
  }
}

TEST(DriveSim, FaultHistoryIsClearedByItsCommand) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  // The history spans 100 registers; the clear command must zero every one, not just the first.
  auto before = m.read(REG_FAULT_HISTORY, 100);
  ASSERT_EQ(before.size(), 100u);
  EXPECT_NE(before[0], 0) << "the drive starts with faults on record";
  ASSERT_TRUE(m.write(REG_CMD_CLR_FAULT_HISTORY, 1));
  EXPECT_EQ(m.read(REG_FAULT_HISTORY, 100), std::vector<uint16_t>(100, 0));
}

TEST(DriveSim, StatusBlockMovesWhileAMotionRuns) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  ASSERT_TRUE(m.write(REG_MOTION_CMD, 3));  // a jog, which runs until stopped
  int16_t speed = 0;
  // Reads up to 2000 times until the speed turns positive; at(0) on a failed read throws, which
  // the test reports as a failure.
  for (int i = 0; i < 2000 && speed <= 0; ++i) speed = static_cast<int16_t>(m.read(REG_MOTOR_SPEED, 1).at(0));
  EXPECT_GT(speed, 0);
  auto status = m.read(REG_DRIVE_STATE, REG_DRIVE_STATE_COUNT);
  EXPECT_EQ(status.at(0), 1) << "running";
  ASSERT_TRUE(m.write(REG_MOTION_CMD, 0));
  // After the stop command, up to 5000 reads for the ramp down to 0.
  for (int i = 0; i < 5000 && speed != 0; ++i) speed = static_cast<int16_t>(m.read(REG_MOTOR_SPEED, 1).at(0));
  EXPECT_EQ(speed, 0);
}

TEST(DriveSim, FreeRegistersMoveOnlyWhenAskedTo) {
  drivesim::Options options;
  // Only with the moving option do the free registers change; the inputs are set to 0x1F0 so bits
  // 0 and 1 start clear.
  options.moving = true;
  Started s(options);
  ASSERT_TRUE(s.ok) << s.sim.error();
  s.sim.setInputs(0x1F0);
  Master m(s.sim.ptyPath());
  // A 32-bit counter, low word at 1327 and high at 1328, e.g. {1500, 0} gives 1500; 0 when the
  // read fails.
  auto runTime = [&] {
    const auto w = m.read(1327, 2);
    return w.empty() ? 0u : w[0] | uint32_t(w[1]) << 16;
  };
  // Read until both toggling inputs have been seen in both states: the counter climbs meanwhile
  // and the bus voltage stays within its swing.
  uint16_t seenOn = 0, seenOff = 0;
  // The counter must never go down between reads; the loop also gives up after 60 s.
  uint32_t lastTime = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((seenOn != 0x3 || seenOff != 0x3) && std::chrono::steady_clock::now() < end) {
    const auto status = m.read(REG_DRIVE_STATE, REG_DRIVE_STATE_COUNT);
    ASSERT_FALSE(status.empty());
    // Each value is picked from the status block at its register minus REG_DRIVE_STATE; the bus
    // voltage must stay within 3100 ± 15.
    const uint16_t inputs = status[1319 - REG_DRIVE_STATE];
    EXPECT_EQ(inputs & ~0x3, 0x1F0) << "only inputs 0 and 1 toggle";
    seenOn |= inputs & 0x3;
    seenOff |= ~inputs & 0x3;
    const uint16_t bus = status[1324 - REG_DRIVE_STATE];
    EXPECT_GE(bus, 3085);
    EXPECT_LE(bus, 3115);
    const uint32_t now = status[1327 - REG_DRIVE_STATE] | uint32_t(status[1328 - REG_DRIVE_STATE]) << 16;
    EXPECT_GE(now, lastTime);
    lastTime = now;
  }
  EXPECT_EQ(seenOn, 0x3);
  EXPECT_EQ(seenOff, 0x3);
  EXPECT_GE(lastTime, 1500u) << "both inputs toggled within 1.5 s of counted time";

  // Switched off, everything holds still.
  ASSERT_TRUE(drivesim::RunControlCommand(s.sim, "moving off").ok);
  // After "moving off", 600 ms must pass with counter and inputs unchanged.
  const uint32_t held = runTime();
  const auto inputs = m.read(1319, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(runTime(), held);
  EXPECT_EQ(m.read(1319, 1), inputs);

  // A drive started without it keeps its counter at 0.
  Started still;
  // A second drive without the option must show 0, 0 in its counter after 100 ms.
  ASSERT_TRUE(still.ok);
  Master m2(still.sim.ptyPath());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(m2.read(1327, 2), (std::vector<uint16_t>{0, 0}));
}

TEST(DriveSim, ExceptionAndSilenceFaultsReachTheMaster) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  // libmodbus turns the simulator's exception reply into EMBXSFAIL. The silence fault then covers
  // two reads; the third is answered with 300.
  s.sim.inject({FaultKind::ExceptionReply});
  EXPECT_TRUE(m.read(0, 1).empty());
  EXPECT_EQ(errno, EMBXSFAIL);
  s.sim.inject({FaultKind::Silence, 2});
  EXPECT_TRUE(m.read(0, 1).empty());
  EXPECT_TRUE(m.read(0, 1).empty());
  EXPECT_EQ(m.read(2, 1), (std::vector<uint16_t>{300})) << "the drive answers again after the fault";
}

// A write refused with an exception reply is not made: the registers keep what they held, and a
// command written so does not run. Unrefused, the same writes are made.
TEST(DriveSim, AWriteRefusedWithAnExceptionIsNotMade) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  ASSERT_TRUE(m.connected);
  // 600 and 601 are set directly, without a request. The exception fault covers three replies: the
  // single write, the multiple write and the clearing command.
  s.sim.setRegs(600, {7, 8});
  const uint16_t record = s.sim.reg(REG_FAULT_HISTORY);
  ASSERT_NE(record, 0) << "the drive starts with faults on record";
  s.sim.inject({FaultKind::ExceptionReply, 3});
  EXPECT_FALSE(m.write(600, 99));
  EXPECT_FALSE(m.write(600, std::vector<uint16_t>{99, 98}));
  EXPECT_FALSE(m.write(REG_CMD_CLR_FAULT_HISTORY, 1));
  EXPECT_EQ(s.sim.reg(600), 7);
  EXPECT_EQ(s.sim.reg(601), 8);
  EXPECT_EQ(s.sim.reg(REG_FAULT_HISTORY), record) << "the clearing command ran";

  // The three faulted replies are spent, so the same writes now go through and the history is
  // cleared.
  ASSERT_TRUE(m.write(600, std::vector<uint16_t>{99, 98}));
  EXPECT_EQ(m.read(600, 2), (std::vector<uint16_t>{99, 98}));
  ASSERT_TRUE(m.write(REG_CMD_CLR_FAULT_HISTORY, 1));
  EXPECT_EQ(s.sim.reg(REG_FAULT_HISTORY), 0);
}

// The drive's line opened raw, as a master that looks at every byte and when it comes.
class RawLine {
 public:
  // Opened without becoming the controlling terminal. Raw mode turns off echo, line buffering and
  // newline translation, since frames hold arbitrary bytes such as the 0x0A of the request's CRC.
  explicit RawLine(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    termios tio{};
    if (fd_ >= 0 && ::tcgetattr(fd_, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(fd_, TCSANOW, &tio);
    }
  }
  ~RawLine() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open() const { return fd_ >= 0; }
  bool send(const std::vector<uint8_t>& bytes) {
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // Every byte that has come by `ms` after `since`.
  std::vector<uint8_t> cameBy(std::chrono::steady_clock::time_point since, int ms) {
    // Bytes collect in got_ across calls, so the call at twice the delay returns those of the
    // half-delay call too. The poll waits the remaining milliseconds plus 1, so a remainder
    // truncated to 0 still blocks instead of spinning.
    const auto end = since + std::chrono::milliseconds(ms);
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
      pollfd p{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
      if (::poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
      uint8_t chunk[64];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n > 0) got_.insert(got_.end(), chunk, chunk + n);
    }
    return got_;
  }

 private:
  int fd_;
  std::vector<uint8_t> got_;
};

// The faults that spread a reply over time: a reply split across a pause, and stray bytes after
// a whole reply. What has come half-way through the pause and well after it.
TEST(DriveSim, SplitRepliesAndStrayBytesComeWhenTheirDelaySays) {
  struct Case {
    const char* what;
    FaultKind kind;
    size_t byHalfDelay, afterDelay;  // bytes come by then
  };
  // Split reply: 3 bytes by half the delay, all 7 of the reply (5 bytes and the CRC) after it.
  // Stray bytes: the whole 7-byte reply at once, then 7 more after the delay, 14 in all.
  const Case cases[] = {
      {"split reply", FaultKind::SplitReply, 3, 7},
      {"stray bytes", FaultKind::StrayBytes, 7, 14},
  };
  constexpr int kDelayMs = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Started s;
    ASSERT_TRUE(s.ok) << s.sim.error();
    s.sim.setReg(0, 0x1234);
    RawLine line(s.sim.ptyPath());
    ASSERT_TRUE(line.open());
    s.sim.inject({c.kind, 1, kDelayMs});
    const auto sent = std::chrono::steady_clock::now();
    // Station 1 reads one register from 0; the reply must start 01 03 02 12 34, one byte count and
    // the 0x1234 set above.
    ASSERT_TRUE(line.send({0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    EXPECT_EQ(line.cameBy(sent, kDelayMs / 2).size(), c.byHalfDelay);
    const auto all = line.cameBy(sent, 2 * kDelayMs);
    ASSERT_EQ(all.size(), c.afterDelay);
    const std::vector<uint8_t> reply = {0x01, 0x03, 0x02, 0x12, 0x34};
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), all.begin())) << "the reply comes first, whole";
    if (all.size() > 7) {
      // Byte 7 is the first stray byte; it must not be 0x01, so a master cannot take it for the
      // start of a station 1 frame.
      EXPECT_NE(all[7], 0x01) << "stray bytes start with no station's address";
    }
  }
}

// Every request is logged with what it asked for and when it came, in order.
TEST(DriveSim, LogsEachRequestWithItsTime) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  ASSERT_TRUE(m.connected);
  auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(m.read(10, 3).size(), 3u);
  ASSERT_TRUE(m.write(20, 0xBEEF));
  ASSERT_TRUE(m.write(30, std::vector<uint16_t>{1, 2, 65535}));
  auto after = std::chrono::steady_clock::now();

  // Reads log no values; writes log what was written, 0x06 with one value and 0x10 with all three.
  auto log = s.sim.requestLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].function, 0x03);
  EXPECT_EQ(log[0].first, 10);
  EXPECT_EQ(log[0].count, 3);
  EXPECT_TRUE(log[0].values.empty());
  EXPECT_EQ(log[1].function, 0x06);
  EXPECT_EQ(log[1].first, 20);
  EXPECT_EQ(log[1].count, 1);
  EXPECT_EQ(log[1].values, (std::vector<uint16_t>{0xBEEF}));
  EXPECT_EQ(log[2].function, 0x10);
  EXPECT_EQ(log[2].first, 30);
  EXPECT_EQ(log[2].count, 3);
  EXPECT_EQ(log[2].values, (std::vector<uint16_t>{1, 2, 65535}));
  EXPECT_LE(before, log[0].at);
  EXPECT_LE(log[0].at, log[1].at);
  EXPECT_LE(log[1].at, log[2].at);
  EXPECT_LE(log[2].at, after);
  // The drive notes a reply's time once its last byte is written, which may be after the master
  // has read it; it is surely noted before the drive serves the next request.
  for (size_t k = 0; k + 1 < log.size(); ++k) {
    // replied follows at, and precedes the next request's arrival, since the drive serves one
    // request at a time.
    EXPECT_LE(log[k].at, log[k].replied) << "the reply leaves after its request came";
    EXPECT_LE(log[k].replied, log[k + 1].at);
  }

  s.sim.clearRequestLog();
  EXPECT_TRUE(s.sim.requestLog().empty());
  ASSERT_EQ(m.read(40, 1).size(), 1u);
  ASSERT_EQ(s.sim.requestLog().size(), 1u);
  EXPECT_EQ(s.sim.requestLog()[0].first, 40);
}

// A fault skips `after` replies and then affects `times`; where two overlap, the first injected
// applies, and each counts its replies from the moment it was injected.
TEST(DriveSim, FaultsAreAimedAtRepliesCountedFromNow) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  // The fault skips one reply and silences the next two, so of four reads the first and fourth are
  // answered.
  s.sim.inject({FaultKind::Silence, 2, 0, 1, 1, 1});
  EXPECT_EQ(m.answers(4), (std::vector<bool>{true, false, false, true}));
  const auto answered = s.sim.requestLog();
  ASSERT_EQ(answered.size(), 4u);
  // A default time_point in replied marks a request that got no reply.
  EXPECT_NE(answered[0].replied, std::chrono::steady_clock::time_point{});
  EXPECT_EQ(answered[1].replied, std::chrono::steady_clock::time_point{}) << "no reply, no time it left";

  s.sim.inject({FaultKind::ExceptionReply, 2});
  // Five reads: the first two get exception replies, the first injected fault winning over this
  // silence on the second; the third is answered, the fourth silenced by the next fault, the fifth
  // answered. The log then holds 4 + 5 = 9 entries, since unanswered requests are logged too.
  s.sim.inject({FaultKind::Silence, 1, 0, 1, 1, 1});  // overlaps the second exception
  s.sim.inject({FaultKind::Silence, 1, 0, 1, 1, 3});
  EXPECT_EQ(m.answers(5), (std::vector<bool>{false, false, true, false, true}));
  auto log = s.sim.requestLog();
  ASSERT_EQ(log.size(), 9u);

  s.sim.inject({FaultKind::Silence, 3, 0, 1, 1, 1});
  // Clearing drops the pending silence before any reply is counted, so all three reads are
  // answered.
  s.sim.clearFaults();
  EXPECT_EQ(m.answers(3), (std::vector<bool>{true, true, true}));
}

TEST(DriveControl, ParsesFaults) {
  struct Case {
    const char* text;
    bool ok;
    FaultKind kind;
    int times, after, delayMs;
  };
  // A fault is a name, ":N" times, "@N" replies skipped and key=value options; times defaults to
  // 1, after and delay to 0. Zero times, a negative skip, a missing or non-numeric count, a
  // non-numeric delay and an unknown key are all refused with a message.
  const Case cases[] = {
      {"silence", true, FaultKind::Silence, 1, 0, 0},
      {"bad-crc:3@2", true, FaultKind::BadCrc, 3, 2, 0},
      {"garbage@4:2", true, FaultKind::Garbage, 2, 4, 0},
      {" late-bytes:2 delay=300", true, FaultKind::LateBytes, 2, 0, 300},
      {"alter-byte byte=4 xor=0x40", true, FaultKind::AlterByte, 1, 0, 0},
      {"device-gone@0", true, FaultKind::DeviceGone, 1, 0, 0},
      {"split-reply delay=150", true, FaultKind::SplitReply, 1, 0, 150},
      {"stray-bytes@2", true, FaultKind::StrayBytes, 1, 2, 0},
      {"", false, {}, 0, 0, 0},
      {"sunspots", false, {}, 0, 0, 0},
      {"silence:0", false, {}, 0, 0, 0},
      {"silence@-1", false, {}, 0, 0, 0},
      {"silence:x", false, {}, 0, 0, 0},
      {"silence:", false, {}, 0, 0, 0},
      {"late-bytes delay=soon", false, {}, 0, 0, 0},
      {"silence colour=red", false, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    drivesim::Fault fault;
    std::string error;
    ASSERT_EQ(drivesim::ParseFault(c.text, fault, error), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(fault.kind, c.kind);
    EXPECT_EQ(fault.times, c.times);
    EXPECT_EQ(fault.after, c.after);
    EXPECT_EQ(fault.delayMs, c.delayMs);
  }
  drivesim::Fault altered;
  std::string error;
  // The byte index and the xor mask are parsed too; 0x40 is read as hex, 64.
  ASSERT_TRUE(drivesim::ParseFault("alter-byte byte=4 xor=0x40", altered, error));
  EXPECT_EQ(altered.byteIndex, 4);
  EXPECT_EQ(altered.xorMask, 0x40);
}

TEST(DriveControl, CommandsSetAndReadRegistersAndFaultsWhileRunning) {
  Started s;
  ASSERT_TRUE(s.ok) << s.sim.error();
  Master m(s.sim.ptyPath());
  struct Case {
    const char* command;
    bool ok;
    const char* answer;  // checked when not null
  };
  // set writes consecutive registers from its first, taking decimal, hex or negative values, -1
  // stored as 65535 and 0x10 as 16. 49999 is the last register, so get 49999 works but anything
  // reaching 50000 is refused; 65536 does not fit a register.
  const Case cases[] = {
      {"set 100 1234 0x10 -1", true, "ok"},
      {"get 100 3", true, "1234 16 65535"},
      {"get 49999", true, "0"},
      {"set 49999 1 2", false, nullptr},
      {"set 50000 1", false, nullptr},
      {"set 100 65536", false, nullptr},
      {"set 100", false, nullptr},
      {"get 49999 2", false, nullptr},
      {"get -1", false, nullptr},
      {"jump 3", false, nullptr},
      {"fault nonsense", false, nullptr},
      {"clear-faults extra", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto answer = drivesim::RunControlCommand(s.sim, c.command);
    EXPECT_EQ(answer.ok, c.ok) << answer.text;
    if (c.answer) {
      EXPECT_EQ(answer.text, c.answer);
    }
    if (!c.ok) {
      EXPECT_FALSE(answer.text.empty());
    }
  }
  EXPECT_EQ(m.read(100, 3), (std::vector<uint16_t>{1234, 16, 65535}));

  // silence@1 skips one reply and silences the next; the silence:5 then injected is removed by
  // clear-faults before any read.
  ASSERT_TRUE(drivesim::RunControlCommand(s.sim, "fault silence@1").ok);
  EXPECT_EQ(m.answers(3), (std::vector<bool>{true, false, true}));
  ASSERT_TRUE(drivesim::RunControlCommand(s.sim, "fault silence:5").ok);
  ASSERT_TRUE(drivesim::RunControlCommand(s.sim, "clear-faults").ok);
  EXPECT_EQ(m.answers(1), (std::vector<bool>{true}));

  ASSERT_TRUE(drivesim::RunControlCommand(s.sim, "clear-log").ok);
  ASSERT_TRUE(m.write(7, 0x0102));
  ASSERT_TRUE(m.write(8, std::vector<uint16_t>{5, 6}));
  ASSERT_EQ(m.read(9, 2).size(), 2u);
  auto log = drivesim::RunControlCommand(s.sim, "log");
  ASSERT_TRUE(log.ok);
  // SECONDS FUNCTION FIRST COUNT [VALUES...], one line per request.
  std::vector<std::string> lines;
  // Each line starts with the seconds; dropping up to the first space leaves function in two hex
  // digits, first register, count and written values in decimal, e.g. 0x0102 as 258.
  std::istringstream in(log.text);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
  EXPECT_EQ(lines, (std::vector<std::string>{"06 7 1 258", "10 8 2 5 6", "03 9 2"}));
}

// The command-line drive takes the same commands on its standard input and its control FIFO.
class DriveProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is named by process id and holds the FIFO whose path is passed with --control.
    dir = std::filesystem::temp_directory_path() / ("drivesim-control-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    fifo = (dir / "control").string();
    int in[2], out[2];
    // The pipes feed the program's input and carry its output. O_CLOEXEC keeps the test's own ends
    // out of the child; dup2 gives the child copies that stay open. The child's ends are closed
    // here so closing toStdin gives the program an end of input.
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string program = DRIVESIM_PROGRAM;
    std::vector<char*> argv = {program.data(), const_cast<char*>("--control"), fifo.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toStdin = in[1];
    fromStdout = out[0];
    // The program's first output line is its pseudo-terminal path.
    ptyPath = line();
    ASSERT_FALSE(ptyPath.empty()) << "the drive printed no path";
  }
  void TearDown() override {
    // SIGTERM must end the program with exit status 0.
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    ::close(toStdin);
    ::close(fromStdout);
    std::filesystem::remove_all(dir);
  }
  // One line of the drive's output; empty when none came within 20 s.
  std::string line() {
    // One byte at a time, polling every 100 ms so the 20 s deadline is checked; end of output or a
    // read error gives an empty string, and so does text with no newline by the deadline.
    std::string text;
    char c;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd fd{fromStdout, POLLIN, 0};
      if (::poll(&fd, 1, 100) <= 0) continue;
      if (::read(fromStdout, &c, 1) != 1) break;
      if (c == '\n') return text;
      text += c;
    }
    return "";
  }
  static void send(int fd, const std::string& command) {
    std::string text = command + "\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void sendToFifo(const std::string& command) {
    // Opening the FIFO for writing blocks until the program has it open for reading. Each call
    // opens, writes one line and closes, so each command comes from a new writer.
    int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    send(fd, command);
    ::close(fd);
  }
  std::filesystem::path dir;
  std::string fifo, ptyPath;
  pid_t pid = -1;
  int toStdin = -1, fromStdout = -1;
};

TEST_F(DriveProgram, TakesCommandsOnItsInputAndItsFifo) {
  Master m(ptyPath);
  ASSERT_TRUE(m.connected);
  // By default the drive reports model code 18 and firmware 300.
  EXPECT_EQ(m.read(1, 2), (std::vector<uint16_t>{18, 300}));
  // 1100 registers are read in 11 requests of 100.
  EXPECT_NE(m.read(0, 1100), std::vector<uint16_t>(1100, 0)) << "the parameter set starts at the program's defaults";

  sendToFifo("set 100 1234");
  EXPECT_EQ(line(), "ok");
  EXPECT_EQ(m.read(100, 1), (std::vector<uint16_t>{1234}));
  // A second writer after the first has gone is heard as well.
  sendToFifo("get 100");
  EXPECT_EQ(line(), "1234");

  send(toStdin, "fault silence@1");
  EXPECT_EQ(line(), "ok");
  EXPECT_EQ(m.answers(3), (std::vector<bool>{true, false, true}));
  send(toStdin, "no such command");
  // An unknown command is answered on standard output with "error: unknown command: " and the text
  // sent.
  EXPECT_EQ(line(), "error: unknown command: no such command");
  // End of standard input leaves the FIFO working.
  ::close(toStdin);
  toStdin = -1;
  sendToFifo("clear-log");
  EXPECT_EQ(line(), "ok");
}

}  // namespace
